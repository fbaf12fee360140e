/*
 * Four forms edit the door's configuration in memory. A screen puts its help lines on the F1
 * stack, clears the background window, hands a KitForm pointers to strings and lets ReadForm run
 * until the sysop leaves. Names, paths and command lines are edited straight in the configuration,
 * while numbers, flags and the drive letter go through local strings and are converted back
 * afterwards. Those strings must stay at their addresses as long as a form is being read.
 * EndScreen then clears the window and puts the manager's title back.
 */
#include "sysman/general_editors.h"

#include <array>

#include "kit/kit_form.h"
#include "platform/key_decoder.h"
#include "platform/text.h"
#include "shared/format.h"
#include "sysman/display_file_editor.h"
#include "sysman/field_rules.h"
#include "sysman/manager_frame.h"

namespace tw {
namespace {

// The hints and the blanks that remove them share this row, so they have to move together.
constexpr int kHintRow = 22;
const std::string kPathMask(31, 'F');

// Every screen here: the background window cleared, its title, a form.
void StartScreen(ManagerSession& s, const char* title) {
  // The clearing goes first, since it would wipe a title already drawn on row 0.
  s.kit.ClearWindow(s.Colour(kColourBackground));
  s.kit.CentreInWindow(0, s.Colour(kColourTitle), title);
}

void EndScreen(ManagerSession& s) {
  // This wipes the title lines along with the form, so RedrawTitle has to follow it.
  s.kit.ClearWindow(s.Colour(kColourBackground));
  RedrawTitle(s);
}

void Label(ManagerSession& s, int row, int col, const char* text, int colour = kColourLabel) {
  s.kit.PrintInWindow(row, col, s.Colour(colour), text);
}

// Undoes what a field's entry hook set up. The longest hint, the one for NEWUSER, has 69
// characters, so 73 blanks centred on the same row cover it. Emptying F2 and F3 keeps them from
// opening an editor while the cursor is on another field.
void ClearHint(ManagerSession& s) {
  s.kit.CentreInWindow(kHintRow, s.Colour(kColourStatus), std::string(73, ' '));
  s.kit.SetHotKey(kKeyF2, {});
  s.kit.SetHotKey(kKeyF3, {});
}

// HelpScope stores the address of these lines, so they are a static built on the first call and
// outlive the screen that shows them. The other help functions do the same.
const std::vector<std::string>& PathsHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down, Tab   go from field to field",
      "Left, Right     move in the field; Home, End: its start, its end",
      "Backspace, Del  delete; Ins switches insert and overwrite",
      "F2, F3          on NEWUSER, NEWS, MENU: edit the file or its",
      "                graphics version (G) with your editor",
      "Esc             back to the menu, keeping what you typed",
  };
  return kLines;
}

const std::vector<std::string>& FormHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down, Tab   go from field to field",
      "Left, Right     move in the field; Home, End: its start, its end",
      "Backspace, Del  delete; Ins switches insert and overwrite",
      "Esc             back to the menu, keeping what you typed",
  };
  return kLines;
}

const std::vector<std::string>& CompressionHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down, Tab   go from field to field",
      "Left, Right     move in the field; Home, End: its start, its end",
      "Backspace, Del  delete; Ins switches insert and overwrite",
      "Esc             back to the menu, keeping what you typed",
      "Compress INTERNAL (the whole field): the door writes the ZIP",
      "                itself, on several cores; no program is run",
      "Commands get the packet's name last, run in the work directory",
  };
  return kLines;
}

const std::vector<std::string>& ProtocolHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down, Tab   go from field to field",
      "PgUp, PgDn      the previous or next page of four protocols",
      "Backspace, Del  delete; Ins switches insert and overwrite",
      "Esc             back to the menu; protocols without a letter",
      "                are dropped, the rest sorted by letter",
  };
  return kLines;
}

}  // namespace

// ---------------------------------------------------------------------------
// Paths and Filenames

void PathsAndFilenames(ManagerSession& s) {
  WindowKit& kit = s.kit;
  GeneralConfig& g = s.config.general;
  HelpScope help(s, PathsHelp());
  StartScreen(s, "General Configuration");
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));

  // One row of the screen, with a pointer into the configuration. The table serves twice: to
  // define the fields and, after the form, to trim the same strings.
  struct Directory {
    int row;
    const char* label;
    std::string* value;
  };
  const Directory directories[] = {
      {2, "Location of Help Files             :", &g.helpFilesDir},
      {3, "Location of Local Uploads          :", &g.localUploadsDir},
      {4, "Location of Local Downloads        :", &g.localDownloadsDir},
      {5, "Location of Offline Packet Storage :", &g.packetStorageDir},
  };
  for (const Directory& d : directories) {
    Label(s, d.row, 4, d.label);
    // These four directories carry ApplyPathRule; the file names further down are defined without
    // a rule.
    form.DefineField(d.row, 41, d.value, kPathMask, 'U', kFieldShow, ApplyPathRule);
  }

  struct DisplayFile {
    int row;
    const char* label;
    std::string* value;
    const char* name;
  };
  const DisplayFile files[] = {
      {7, "Name/Loc of NEWUSER File :", &g.newUserFile, "NEWUSER"},
      {8, "Name/Loc of NEWS File    :", &g.newsFile, "NEWS"},
      {9, "Name/Loc of MENU File    :", &g.menuFile, "MENU"},
  };
  for (const DisplayFile& f : files) {
    Label(s, f.row, 4, f.label);
    form.DefineField(f.row, 31, f.value, kPathMask, 'U', kFieldShow);
    // The hooks run inside ReadForm, after this loop has ended, so they copy the pointer to the
    // literal instead of referring to the loop variable.
    const char* name = f.name;
    // The first hook runs on entering the field and the second on leaving it, so F2 and F3 are
    // bound only while one of these fields is current.
    form.SetFieldHooks(
        [&s, &form, name] {
          s.kit.CentreInWindow(kHintRow, s.Colour(kColourHint),
                               Format("  Press F2 to edit the %s file or F3 to edit the %sG file  ", name, name));
          // The file name is asked for when the key is pressed, so the editor opens what stands in
          // the field then, not what stood there when the field was entered. The last argument
          // picks the plain file or, for F3, the graphics version.
          s.kit.SetHotKey(kKeyF2, [&s, &form] { EditDisplayFile(s, form.CurrentText(), false); });
          s.kit.SetHotKey(kKeyF3, [&s, &form] { EditDisplayFile(s, form.CurrentText(), true); });
        },
        [&s] { ClearHint(s); });
  }
  Label(s, 10, 4, "Name/Loc of TCAN File    :");
  form.DefineField(10, 31, &g.trashCanFile, kPathMask, 'U', kFieldShow);
  form.SetFieldHooks(
      [&s] {
        s.kit.CentreInWindow(kHintRow, s.Colour(kColourHint), "  Press F2 to edit TCAN file  ");
        s.kit.SetHotKey(kKeyF2, [&s] {
          s.kit.OpenWindow(0, 0, 24, 79, s.Border(kBorderDouble), s.Colour(kColourBackground),
                           s.Colour(kColourBackground));
          s.kit.CentreInWindow(0, s.Colour(kColourTitle), "Edit TrashCan File");
          s.kit.WaitKey();
          s.kit.CloseWindow();
        });
      },
      [&s] { ClearHint(s); });

  // The work drive as its letter; a blank is no drive, and the door could not start with it.
  Label(s, 12, 4, "Drive to use for Work Directory     :");
  // Drive 0 is A and drive 2 is C; a stored number of 26 or more has no letter and shows as a
  // blank.
  std::string drive = g.workDrive < 26 ? std::string(1, static_cast<char>('A' + g.workDrive)) : " ";
  // The rule returns 0 to accept the text and 1, after a beep, to refuse it.
  form.DefineField(12, 42, &drive, "A", 'U', kFieldShow, [&kit](std::string& text) {
    if (text[0] != ' ') return 0;
    kit.Beep();
    return 1;
  });

  form.ReadForm(kFormEscOnly);
  // The form leaves its texts padded with blanks to the field's width, which must not become part
  // of a path.
  for (const Directory& d : directories) *d.value = TrimTrailingBlanks(*d.value);
  for (const DisplayFile& f : files) *f.value = TrimTrailingBlanks(*f.value);
  g.trashCanFile = TrimTrailingBlanks(g.trashCanFile);
  // E is stored as 4. Anything but a letter leaves the stored drive as it was.
  if (drive[0] >= 'A' && drive[0] <= 'Z') g.workDrive = static_cast<uint16_t>(drive[0] - 'A');
  EndScreen(s);
}

// ---------------------------------------------------------------------------
// Flags and Baud Rates

void ReplaceZeroMessageLimits(GeneralConfig& g) {
  // Each speed column is judged on its own and a value other than 0 stays: with 0 for 300 baud and
  // 50 for 1200, the conference limits become 100 and 50.
  for (size_t c = 0; c < kSpeedColumns; ++c) {
    if (g.defaultMsgsPerConf[c] == 0) g.defaultMsgsPerConf[c] = 100;
    if (g.defaultMsgsPerPacket[c] == 0) g.defaultMsgsPerPacket[c] = 300;
    if (g.maxMsgsPerConf[c] == 0) g.maxMsgsPerConf[c] = 100;
    if (g.maxMsgsPerPacket[c] == 0) g.maxMsgsPerPacket[c] = 300;
  }
}

void FlagsAndBaudRates(ManagerSession& s) {
  WindowKit& kit = s.kit;
  GeneralConfig& g = s.config.general;
  HelpScope help(s, FormHelp());
  StartScreen(s, "Flags and Baud Rates");
  // This changes the configuration itself before a key is read, so merely opening the screen turns
  // a stored 0 into its replacement.
  ReplaceZeroMessageLimits(g);
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));

  // A yes/no question tied to one bit of the flags byte; the answer holds the text the form edits.
  struct FlagField {
    int row;
    const char* label;
    uint8_t bit;
    std::string answer;
  };
  std::array<FlagField, 3> flags = {{
      {2, "Allow Users to 'Upload and Goodbye' :", kGeneralUploadAndGoodbye, ""},
      {5, "Save Pointer Files for Net Users    :", kGeneralSaveNetPointers, ""},
      {6, "Save Pointer Files for Normal Users :", kGeneralSaveUserPointers, ""},
  }};
  // A set bit reads as Y. The way back, after the form, compares with the same letter.
  for (FlagField& f : flags) f.answer = (g.flags & f.bit) ? "Y" : "N";
  std::string credit = Format("%d", g.repsForUploadCredit);

  // The first flag is defined apart from the other two because the credit number on row 3 lies
  // between them; this way the fields are defined from top to bottom.
  Label(s, flags[0].row, 4, flags[0].label);
  form.DefineField(flags[0].row, 42, &flags[0].answer, "<YN>", 'U', kFieldShow);
  Label(s, 3, 4, "Number of Rep's for Upload Credit   :");
  form.DefineField(3, 42, &credit, "%%%%%", 0, kFieldShow, NumberUpTo(kit, kMaxU16));
  Label(s, 3, 48, "(0 = No Credit Given)", kColourNote);
  for (size_t i = 1; i < flags.size(); ++i) {
    Label(s, flags[i].row, 4, flags[i].label);
    form.DefineField(flags[i].row, 42, &flags[i].answer, "<YN>", 'U', kFieldShow);
  }

  Label(s, 16, 4, "                           Baud :  300    1200   2400   9600+", kColourNote);
  // Points at one limit array of the configuration, so that one pair of loops can fill and store
  // all four.
  struct Table {
    const char* label;
    std::array<uint16_t, kSpeedColumns>* values;
  };
  const std::array<Table, 4> tables = {{
      {"Default Messages per Conference :", &g.defaultMsgsPerConf},
      {"Default Messages per Packet     :", &g.defaultMsgsPerPacket},
      {"Maximum Messages per Conference :", &g.maxMsgsPerConf},
      {"Maximum Messages per Packet     :", &g.maxMsgsPerPacket},
  }};
  // Holds the edited text of table t and speed c at [t][c]. The size is fixed, so the addresses
  // given to the form stay good until the values are stored.
  std::array<std::array<std::string, kSpeedColumns>, 4> texts;
  for (size_t t = 0; t < tables.size(); ++t) Label(s, 17 + static_cast<int>(t), 4, tables[t].label);
  // Column by column: all four rows of 300, then of 1200, and so on.
  for (size_t c = 0; c < kSpeedColumns; ++c) {
    for (size_t t = 0; t < tables.size(); ++t) {
      // Fields stand seven columns apart under the baud headings: packet defaults (t 1) at 2400
      // baud (c 2) land on row 18, column 53.
      texts[t][c] = Format("%d", (*tables[t].values)[c]);
      form.DefineField(17 + static_cast<int>(t), 39 + 7 * static_cast<int>(c), &texts[t][c], "%%%%%", 0, kFieldShow,
                       NumberUpTo(kit, kMaxU16));
    }
  }

  form.ReadForm(kFormEscOnly);
  for (const FlagField& f : flags) {
    // Only the question's own bit is set or cleared, so other bits in the byte survive. With flags
    // 5 and bit 4, the answer N gives 1. The cast is needed because the operators work in int.
    g.flags = static_cast<uint8_t>(f.answer == "Y" ? (g.flags | f.bit) : (g.flags & ~f.bit));
  }
  g.repsForUploadCredit = StoreNumber(credit, g.repsForUploadCredit, kMaxU16);
  for (size_t t = 0; t < tables.size(); ++t) {
    for (size_t c = 0; c < kSpeedColumns; ++c) {
      uint16_t& value = (*tables[t].values)[c];
      value = StoreNumber(texts[t][c], value, kMaxU16);
    }
  }
  EndScreen(s);
}

// ---------------------------------------------------------------------------
// Compression Methods

void CompressionMethods(ManagerSession& s) {
  WindowKit& kit = s.kit;
  GeneralConfig& g = s.config.general;
  HelpScope help(s, CompressionHelp());
  StartScreen(s, "Compression Methods");
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  const std::string nameMask(25, '?'), commandMask(50, '?');
  for (int k = 0; k < static_cast<int>(kArchiverSlots); ++k) {
    // A method takes three rows and a blank one: method 2 (k 1) uses rows 10, 11 and 12.
    int r = 6 + 4 * k;
    ArchiverSlot& slot = g.archivers[static_cast<size_t>(k)];
    Label(s, r, 4, Format("Method #%d", k + 1).c_str(), kColourNote);
    Label(s, r, 20, "Name :");
    Label(s, r + 1, 4, "Compress Cmd Line    :");
    Label(s, r + 2, 4, "Un-Compress Cmd Line :");
    // The fields point into the slot itself, so what is typed needs no copying back.
    form.DefineField(r, 27, &slot.name, nameMask, 0, kFieldShow);
    form.DefineField(r + 1, 27, &slot.compressCommand, commandMask, 0, kFieldShow);
    form.DefineField(r + 2, 27, &slot.uncompressCommand, commandMask, 0, kFieldShow);
  }
  Label(s, 6, 59, "(Default)", kColourNote);
  form.ReadForm(kFormEscOnly);
  // The command lines stay as the form gives them, blank-padded.
  for (ArchiverSlot& slot : g.archivers) slot.name = TrimTrailingBlanks(slot.name);
  EndScreen(s);
}

// ---------------------------------------------------------------------------
// Protocol Configuration

void ProtocolConfiguration(ManagerSession& s) {
  WindowKit& kit = s.kit;
  HelpScope help(s, ProtocolHelp());
  std::vector<ProtocolEntry>& protocols = s.config.protocols;
  // The five pages address entries by position, so empty ones are added up to the full table. It
  // happens before the loop because a resize may move the entries whose strings a form points to.
  if (protocols.size() < kMaxProtocols) protocols.resize(kMaxProtocols);
  const std::string nameMask(25, '?'), commandMask(50, '?');
  int page = 0;
  // Each pass draws one page with a form of its own. The texts live in the configuration, so
  // turning the page keeps what was typed.
  for (;;) {
    StartScreen(s, "Transfer Protocols");
    kit.CentreInWindow(2, s.Colour(kColourNote), "Macros:  #F# - Filename of Packet  #P# - Com Port         ");
    kit.CentreInWindow(3, s.Colour(kColourNote), "    #S# - Computer/Modem Speed  #N# - Node Number");
    kit.CentreInWindow(4, s.Colour(kColourNote), "#C# - Modem/User 'Connect' Speed        ");
    kit.PrintAt(23, 6, s.Colour(kColourHelpLine),
                "   Use arrow keys to move bar, press ENTER to select, ESC to exit   ");
    Label(s, 0, 65, Format("Page %d of 5", page + 1).c_str(), kColourNote);
    KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
    for (int i = 0; i < 4; ++i) {
      // Page 2 (the third) with i 1 gives entry 9, shown as number 10 on rows 10 to 12.
      int entry = 4 * page + i;
      int r = 6 + 4 * i;
      ProtocolEntry& e = protocols[static_cast<size_t>(entry)];
      // An unused entry gets N, so the yes/no field starts with a valid answer.
      if (TrimTrailingBlanks(e.arq).empty()) e.arq = "N";
      Label(s, r, 1, Format("%2d", entry + 1).c_str(), kColourNote);
      Label(s, r, 4, "Letter: ");
      form.DefineField(r, 12, &e.letter, "U", 0, kFieldShow);
      Label(s, r, 20, "Name: ");
      form.DefineField(r, 26, &e.name, nameMask, 0, kFieldShow);
      Label(s, r, 53, "ARQ Req?: ");
      form.DefineField(r, 63, &e.arq, "<YN>", 'U', kFieldShow);
      Label(s, r + 1, 4, "Tranmit Command Line: ");
      form.DefineField(r + 1, 26, &e.transmitCommand, commandMask, 0, kFieldShow);
      Label(s, r + 2, 4, "Receive Command Line: ");
      form.DefineField(r + 2, 26, &e.receiveCommand, commandMask, 0, kFieldShow);
    }
    int code = form.ReadForm(kFormPages);
    if (code == kFormEscape) break;
    // Adding 4 steps back one page without going negative, as the remainder of a negative number
    // would in C++: page 0 goes to 4 and page 3 to 2.
    if (code == kKeyPgUp) page = (page + 4) % 5;
    // The last page, 4, wraps to 0.
    if (code == kKeyPgDn) page = (page + 1) % 5;
  }
  // Done once, after the last page is left. Dropping and sorting entries between pages would shift
  // them under the positions that the pages use.
  NormaliseProtocolTable(s.config);
  EndScreen(s);
}

}  // namespace tw
