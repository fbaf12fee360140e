/*
 * A full-screen editor for callers, joining each record of the host's user file with the door's
 * data in the user info file. UserMaintenance opens both and then loops: it loads the current
 * record if needed, lets EditUserRecord show one view, offers to save changes and acts on the key
 * code that ended the view. The views change the copy in e.record.working, and SaveUserRecord is
 * called just from AskSave. Moves, jumps and searches do no loading themselves; they set e.current
 * and leave the rest to the loop. The search terms live in the session, not in Editor, so a repeat
 * still works after the editor has been left and entered again.
 */
#include "sysman/user_maintenance.h"

#include <optional>
#include <string>
#include <vector>

#include "kit/kit_form.h"
#include "platform/key_decoder.h"
#include "platform/text.h"
#include "shared/format.h"
#include "shared/host_users.h"
#include "shared/user_info_file.h"
#include "sysman/manager_frame.h"
#include "sysman/network_editor.h"
#include "sysman/user_record.h"
#include "sysman/user_search.h"

namespace tw {

namespace {

// The Alt-letters the editor acts on, as the kit gives them (Alt-P only ends
// the form and shows the record again).
constexpr int kCodeAltB = 0x3000, kCodeAltF = 0x2100, kCodeAltJ = 0x2400, kCodeAltL = 0x2600, kCodeAltR = 0x1300,
              kCodeAltS = 0x1F00, kCodeAltT = 0x1400;

constexpr int kScrollColumn = 79;  // the background window's right border
constexpr int kScrollTop = 4, kScrollBottom = 21;

const std::vector<std::string>& UserEditorHelp() {
  static const std::vector<std::string> lines = {
      "User File/TPA Maintenance",
      "",
      "PgDn / PgUp          next / previous caller (wrapping round)",
      "Ctrl-PgDn / Ctrl-PgUp  20 callers on / back (also Alt-PgDn / Alt-PgUp)",
      "Alt-T / Alt-B        first / last caller",
      "Alt-J                jump to a record number",
      "Alt-F                find a name (then a sound-alike search)",
      "Alt-S                find text in the names",
      "Alt-L                find a security level",
      "Alt-R                repeat the last search from the next caller",
      "F2                   next view: the conference pages",
      "Esc                  back to the main menu",
      "",
      "Changes are saved only when you answer Y to the save question.",
  };
  return lines;
}

// What the views and dialogs share while the editor is open. Record numbers count from 0 here and
// from 1 on the screen.
struct Editor {
  ManagerSession& s;
  HostUserFile users;
  UserInfoFile info;
  uint64_t current = 0;
  // The record count less one, so it has meaning just when the file has at least one record.
  uint64_t last = 0;
  // The number of the record held in record, empty before the first load. An empty optional
  // differs from every number, so the first round loads.
  std::optional<uint64_t> loaded;
  UserRecordView record;
  // 0 is the view of fixed settings; ConferencePageOf turns higher numbers into conference pages.
  int view = 0;

  explicit Editor(ManagerSession& session) : s(session) {}
  WindowKit& kit() { return s.kit; }
};

// Empty for a key that does not move by itself, so the main loop goes on to test for the jump and
// the searches.
std::optional<RecordMove> MoveOf(int code) {
  switch (code) {
    case kKeyPgUp:
      return RecordMove::kPrevious;
    case kKeyPgDn:
      return RecordMove::kNext;
    case kKeyCtrlPgUp:
      return RecordMove::kBack20;
    case kKeyCtrlPgDn:
      return RecordMove::kForward20;
    case kCodeAltT:
      return RecordMove::kTop;
    case kCodeAltB:
      return RecordMove::kBottom;
    default:
      return std::nullopt;
  }
}

// A record without door data has no fields: its keys come straight from the kit.
int WaitEditorKey(Editor& e) {
  // Returns the same codes a paged form would end with, Esc as kFormEscape included, so the main
  // loop need not know that there was no form. Other keys are swallowed.
  for (;;) {
    const uint16_t key = e.kit().WaitKey();
    if (key == kKeyEsc) return kFormEscape;
    if (EndsPagedForm(key)) return key;
  }
}

void DrawScrollBar(Editor& e) {
  // The bar takes the place of the window's right border, so without a box there is nowhere to
  // draw it.
  if (e.s.noBox) return;
  WindowKit& kit = e.kit();
  const uint8_t track = e.s.Colour(kColourScrollTrack);
  kit.PutCharAt(kScrollTop, kScrollColumn, track, 0x18);
  kit.PutCharAt(kScrollBottom, kScrollColumn, track, 0x19);
  for (int row = kScrollTop + 1; row < kScrollBottom; ++row) kit.PutCharAt(row, kScrollColumn, track, 0xB2);
  // The thumb uses the track's own character and differs in colour alone, so it has to be drawn
  // after the track.
  kit.PutCharAt(ScrollThumbRow(e.current, e.last), kScrollColumn, e.s.Colour(kColourScrollThumb), 0xB2);
}

void DrawRecordHead(Editor& e) {
  WindowKit& kit = e.kit();
  const uint8_t note = e.s.Colour(kColourNote);
  // Clears what the previous view left, so the head has to be drawn before a view adds its own
  // lines.
  kit.ClearWindow();
  kit.PrintInWindow(0, 57, note,
                    Format("Record %5ld of %5ld", static_cast<long>(e.current + 1), static_cast<long>(e.last + 1)));
  kit.CentreInWindow(0, e.s.Colour(kColourTitle), "Edit Tarnwick User Record");
  DrawScrollBar(e);
  kit.PrintInWindow(2, 3, note, "Name                :");
  kit.PrintInWindow(2, 26, note, e.record.name);
  kit.PrintInWindow(3, 3, note, "Security Level      :");
  kit.PrintInWindow(3, 26, note, Format("%-5u", e.record.securityLevel));
}

int FixedView(Editor& e) {
  WindowKit& kit = e.kit();
  ManagerSession& s = e.s;
  const uint8_t note = s.Colour(kColourNote), label = s.Colour(kColourLabel);
  // A reference into the working copy: what is stored in r at the end is what Changed and AskSave
  // later look at.
  UserTpaRecord& r = e.record.working.fixed;
  kit.PrintInWindow(4, 3, note, "Been in Tarnwick    :");
  kit.PrintInWindow(4, 26, note, r.UsedDoor() ? "Yes" : "No ");
  kit.CentreInWindow(22, s.Colour(kColourHelpLine),
                     "  ESC=Exit    PgDn=Forw    PgUp=Back    Ctrl-PgDn=Forw20    Ctrl-PgUp=Back20  ");
  static const char* const kKeys[] = {"Alt-F  Find User Name",        "Alt-S  Search for Text",
                                      "Alt-L  Locate Security Level", "Alt-R  Repeat Last Search",
                                      "Alt-J  Jump to Record Number", "Alt-T  Jump to Top Record",
                                      "Alt-B  Jump to Bottom Record", "Alt-P  Print Current Record"};
  for (int i = 0; i < 8; ++i) kit.PrintInWindow(4 + i, 49, note, kKeys[i]);
  kit.CentreInWindow(20, note, "Press  F2  to rotate between different views");
  kit.PrintInWindow(6, 3, label, "Net-Mail Status     :");
  kit.PrintInWindow(7, 3, label, "Offline Packets     :");
  kit.PrintInWindow(8, 3, label, "Receive Own Mail    :");
  kit.PrintInWindow(9, 3, label, "Expert Mode         :");
  kit.PrintInWindow(11, 3, label, "Transfer Protocol   :");
  kit.PrintInWindow(12, 3, label, "Max Messages/Conf   :");
  kit.PrintInWindow(13, 3, label, "Max Messages/Total  :");
  kit.PrintInWindow(14, 3, label, "Max Qwk Size in K   :");
  kit.PrintInWindow(14, 33, note, "0=Unlimited");
  kit.PrintInWindow(17, 10, note, "Date of Last QWK :");
  kit.PrintInWindow(18, 10, note, "Time of Last QWK :");
  kit.PrintInWindow(17, 30, note, LastQwkDateText(r.LastPacketTime(), kit.clock()));
  kit.PrintInWindow(18, 30, note, LastQwkTimeText(r.LastPacketTime(), kit.clock()));
  kit.PrintInWindow(17, 47, note, "Number of QWK's :");
  kit.PrintInWindow(18, 47, note, "Number of REP's :");
  kit.PrintInWindow(17, 66, note, Format("%-10d", r.PacketsReceived()));
  kit.PrintInWindow(18, 66, note, Format("%-10d", r.RepliesSent()));

  // The form edits text, so the settings are turned into strings here and written back by
  // StoreFixedView after the form. That happens whichever key ended it, Esc too; whether the
  // changes reach the disk is decided later by the save question.
  FixedViewFields f = FixedViewFieldsFrom(r);
  // Five places can spell more than 16 bits hold, 70000 for example, so the mask alone is not
  // enough for these three fields.
  const KitForm::Validate number = [](std::string& text) { return ValidateU16Field(text); };
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  form.DefineField(6, 26, &f.netMail, "<YN >", 'U', kFieldShow);
  form.DefineField(7, 26, &f.offlinePackets, "<YN >", 'U', kFieldShow);
  form.DefineField(8, 26, &f.ownMail, "<YN >", 'U', kFieldShow);
  form.DefineField(9, 26, &f.expert, "<YN >", 'U', kFieldShow);
  form.DefineField(11, 26, &f.protocol, "*", 'U', kFieldShow);
  form.DefineField(12, 26, &f.msgsPerConf, "%%%%%", 0, kFieldShow, number);
  form.DefineField(13, 26, &f.msgsPerPacket, "%%%%%", 0, kFieldShow, number);
  form.DefineField(14, 26, &f.packetSize, "%%%%%", 0, kFieldShow, number);
  const int code = form.ReadForm(kFormPages);
  StoreFixedView(f, r);
  return code;
}

int ConferenceView(Editor& e, int page) {
  WindowKit& kit = e.kit();
  ManagerSession& s = e.s;
  const uint8_t note = s.Colour(kColourNote);
  kit.PrintInWindow(5, 1, note, " Num    Conference    Network   Flags   Num    Conference    Network   Flags");
  const auto rule = [](int n) { return std::string(static_cast<size_t>(n), '\xC4'); };
  kit.PrintInWindow(6, 1, note,
                    rule(5) + " " + rule(14) + " " + rule(10) + " " + rule(5) + "  " + rule(5) + " " + rule(14) + " " +
                        rule(10) + " " + rule(5));
  DoorArea& area = e.record.working;
  // Bounded both by the session's conferences and by those the record has room for. A record
  // without conferences gives -1, so no row is drawn and nothing is stored.
  const int highest = std::min(s.HighestConference(), static_cast<int>(area.conferences.size()) - 1);
  const int first = page * kConferencesPerPage;
  // Sized in full beforehand because the form keeps pointers to the elements; growing the vector
  // row by row could move them.
  std::vector<std::string> letters(kConferencesPerPage);
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  int shown = 0;
  for (int j = 0; j < kConferencesPerPage && first + j <= highest; ++j, ++shown) {
    const int conf = first + j;
    // Fills 14 rows in the left half and then goes on in the right half, 39 columns over: j = 17
    // lands in row 10 with b = 39.
    const int row = 7 + j % 14, b = 39 * (j / 14);
    kit.PrintInWindow(row, b + 1, s.Colour(kColourLabel),
                      Format("%5d %-14s", conf, s.conferenceNames[static_cast<size_t>(conf)].c_str()));
    kit.PrintInWindow(
        row, b + 22, s.Colour(kColourField),
        Format("%-10s", NetworkName(s.config, s.config.ConferenceFor(static_cast<size_t>(conf)).network).c_str()));
    letters[static_cast<size_t>(j)] = ConferenceFlagLetters(area.ConferenceFlags(static_cast<size_t>(conf)));
    form.DefineField(row, b + 33, &letters[static_cast<size_t>(j)], "<SYAP ><SYAP ><SYAP ><SYAP >", 'U', kFieldShow);
  }
  const int code = form.ReadForm(kFormPages);
  // Stores just the rows that got a field. On a last page that is not full the remaining entries
  // of letters are empty and belong to no conference.
  for (int j = 0; j < shown; ++j) {
    const auto conf = static_cast<size_t>(first + j);
    area.SetConferenceFlags(conf, StoreConferenceLetters(letters[static_cast<size_t>(j)], area.ConferenceFlags(conf)));
  }
  return code;
}

// One view of the current record; the key that ended it.
int EditUserRecord(Editor& e) {
  DrawRecordHead(e);
  // There is nothing to edit, so no form is built. The view goes back to 0 because F2 makes the
  // main loop raise it even here, where there are no pages to turn.
  if (!e.record.hasDoorData) {
    e.kit().PrintInWindow(6, 3, e.s.Colour(kColourLabel), "This Caller has no Tarnwick Record.");
    e.view = 0;
    return WaitEditorKey(e);
  }
  if (e.view == 0) return FixedView(e);
  // Without a page for this view, returning F2 makes the main loop raise the view number and come
  // straight back without waiting for a key.
  std::optional<int> page = ConferencePageOf(e.view, e.record.working.fixed.NetSysop());
  if (!page) return kKeyF2;  // a net-mail caller's view 1: straight on to the first page
  return ConferenceView(e, *page);
}

// Asks whether to save a changed record; writes it on Y.
void AskSave(Editor& e) {
  WindowKit& kit = e.kit();
  ManagerSession& s = e.s;
  kit.OpenWindow(16, 2, 22, 78, s.Border(kBorderSingle), s.Colour(kColourBackground),
                 s.Colour(kColourBackground));
  kit.CentreInWindow(1, s.Colour(kColourLabel), "The Information for this Record has Changed.");
  kit.CentreInWindow(3, s.Colour(kColourLabel), "Save Record to Disk ?  ");
  // Enter alone saves, as Y is already in the field.
  std::string answer = "Y";
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  form.DefineField(3, 48, &answer, "<YN>", 'U', kFieldShow);
  const int code = form.ReadForm(kFormEnter);
  kit.CloseWindow();
  // Declining does not undo anything: the edits stay in e.record until another record is loaded
  // over them. If the sysop stays on this record, for instance after a search without a hit, they
  // are still there.
  if (code == kFormEscape || answer != "Y") return;
  UserRecordSave saved = SaveUserRecord(e.info, e.record, kit.clock(), s.host.lockRetryTime);
  if (!saved.saved && !saved.message.empty()) ShowMessage(s, {saved.message});
}

void JumpDialog(Editor& e) {
  WindowKit& kit = e.kit();
  ManagerSession& s = e.s;
  kit.OpenWindow(18, 19, 22, 58, s.Border(kBorderSingle), s.Colour(kColourMenu), s.Colour(kColourMenu));
  kit.PrintInWindow(1, 1, s.Colour(kColourLabel), "Jump to Which Record Number ?");
  std::string number = Format("%ld", static_cast<long>(e.current + 1));
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  form.DefineField(1, 31, &number, "%%%%%", 0, kFieldShow);
  if (form.ReadForm(kFormEnter) != kFormEscape) {
    // The field shows numbers from 1, while JumpTarget's result goes straight into the zero-based
    // e.current. An empty result leaves the current record as it is.
    if (std::optional<uint64_t> to = JumpTarget(number, e.last)) e.current = *to;
  }
  kit.CloseWindow();
}

// The name search's sound-alike part: each name that sounds like the text
// is offered until the sysop takes it.
void SoundAlikeSearch(Editor& e, const std::vector<NameIndexEntry>& index) {
  WindowKit& kit = e.kit();
  ManagerSession& s = e.s;
  const std::string text = TrimTrailingBlanks(s.userSearch.text);
  kit.OpenWindow(16, 3, 22, 75, s.Border(kBorderSingle), s.Colour(kColourMenu), s.Colour(kColourMenu));
  kit.CentreInWindow(1, s.Colour(kColourNote), text);
  kit.PrintInWindow(3, 6, s.Colour(kColourLabel), "Name Not Found... Continue with a 'Sound Alike' Search ?");
  std::string answer = "Y";
  KitForm ask(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  ask.DefineField(3, 63, &answer, "<YN>", 'U', kFieldShow);
  if (ask.ReadForm(kFormEnter) != kFormEscape && answer == "Y") {
    for (const NameIndexEntry& candidate : SoundAlikeNames(index, text, e.users.RecordCount())) {
      kit.ClearWindow();
      kit.CentreInWindow(1, s.Colour(kColourNote), TrimTrailingBlanks(candidate.name));
      kit.PrintInWindow(3, 9, s.Colour(kColourLabel), "Found a Sound Alike Name -- Continue With Search ?");
      // The question is whether to go on searching, so the preset N, like Esc, takes the name on
      // the screen. Answering Y to the last candidate ends the loop with the current record
      // unchanged.
      std::string more = "N";
      KitForm next(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
      next.DefineField(3, 60, &more, "<YN>", 'U', kFieldShow);
      if (next.ReadForm(kFormEnter) == kFormEscape || more != "Y") {
        // The index numbers user records from 1, e.current counts from 0.
        e.current = candidate.userRecord - 1u;
        break;
      }
    }
  }
  kit.CloseWindow();
}

void RunSearch(Editor& e, uint64_t start) {
  UserSearchState& search = e.s.userSearch;
  // A name is looked up in the index and not by walking the records, so start plays no part here:
  // repeating a name search looks up the same text again.
  if (search.kind == UserSearchKind::kName) {
    const std::vector<NameIndexEntry> index = NameIndexFor(e.s.fs, e.s.host.userIndexDir, search.text);
    if (std::optional<uint64_t> found = FindIndexedName(index, search.text, e.users.RecordCount())) {
      e.current = *found;
    } else {
      SoundAlikeSearch(e, index);
    }
    return;
  }
  // A repeat from the last record would start behind the file's end. The search does not wrap
  // round, so the current record stays.
  if (start > e.last) return;
  std::optional<uint64_t> found = search.kind == UserSearchKind::kLevel
                                      ? FindSecurityLevel(e.users, start, search.level)
                                      : FindNameText(e.users, start, search.text);
  // Without a hit the sysop simply stays on the current record.
  if (found) e.current = *found;
}

void SearchUsers(Editor& e, int code) {
  WindowKit& kit = e.kit();
  ManagerSession& s = e.s;
  UserSearchState& search = s.userSearch;
  if (code == kCodeAltR) {
    // Before the first search there is nothing to repeat.
    if (search.kind == UserSearchKind::kNone) return;
    kit.OpenWindow(1, 1, 2, 2, kBorderNone, s.Colour(kColourStatus), s.Colour(kColourStatus));
    kit.HideCursor();
    // Starts one past the current record, since the current one may be the last hit and would be
    // found again.
    RunSearch(e, e.current + 1);
    kit.CloseWindow();
    return;
  }
  kit.OpenWindow(18, 3, 22, 75, s.Border(kBorderSingle), s.Colour(kColourMenu), s.Colour(kColourMenu));
  KitForm form(kit, s.Colour(kColourField), s.Colour(kColourFieldText));
  // Level and text are edited as copies and put into the session after the form is accepted, so
  // Esc leaves the last search intact for Alt-R. They also offer the previous terms as a starting
  // point.
  std::string level = Format("%d", search.level);
  std::string text = search.text;
  if (code == kCodeAltL) {
    kit.PrintInWindow(1, 20, s.Colour(kColourLabel), "Security Level to Find ?  ");
    form.DefineField(1, 45, &level, "%%%%", 0, kFieldShow);
  } else {
    kit.PrintInWindow(1, code == kCodeAltF ? 12 : 11, s.Colour(kColourLabel),
                      code == kCodeAltF ? "User Name to Find ?" : "ASCII Data to Find ?");
    form.DefineField(1, 32, &text, std::string(25, '*'), 'U', kFieldShowReplace);
  }
  if (form.ReadForm(kFormEnter) == kFormEscape) {
    kit.CloseWindow();
    return;
  }
  if (code == kCodeAltL) {
    // Text that does not parse as a number searches for level 0.
    search.level = ParseU16Field(level).value_or(0);
    search.kind = UserSearchKind::kLevel;
  } else {
    search.text = text;
    search.kind = code == kCodeAltF ? UserSearchKind::kName : UserSearchKind::kText;
  }
  // A new search covers the file from its first record, not from the current one.
  RunSearch(e, 0);
  kit.CloseWindow();
}

}  // namespace

void UserMaintenance(ManagerSession& s) {
  WindowKit& kit = s.kit;
  HelpScope help(s, UserEditorHelp());
  Editor e(s);
  kit.ClearWindow();
  // Evaluated from left to right: the user file is opened just when the info file has an area for
  // the door. The count test protects the subtraction below, since an unsigned 0 - 1 would wrap to
  // a huge number. If something fails, the editor goes straight to closing and redrawing.
  const bool opened = UserInfoFile::Open(s.fs, s.host.userInfoFile, e.info).ok() && e.info.layout().doorAreaOffset &&
                      e.users.Open(s.fs, s.host.homePath) && e.users.RecordCount() > 0;
  if (opened) {
    e.last = e.users.RecordCount() - 1;
    for (;;) {
      // Loading is skipped while the number is the same, so edits survive F2 from view to view. It
      // also means that a move back to the same record, as in a file with one caller, keeps the
      // copy in memory.
      if (e.loaded != e.current) {
        std::optional<UserRecordView> v = LoadUserRecord(e.users, e.info, e.current);
        if (!v) {
          ShowMessage(s, {"The host's user file cannot be read."});
          break;
        }
        e.record = std::move(*v);
        e.loaded = e.current;
      }
      const int code = EditUserRecord(e);
      // F2 stays on the record, so the question waits until another key ends the view. It has to
      // come before e.current changes, because the next load replaces e.record, and before the
      // break, so that Esc asks as well.
      if (code != kKeyF2 && e.record.Changed()) AskSave(e);
      if (code == kFormEscape) break;
      // F2 moves on by one view; with other keys the next round starts at the fixed settings
      // again.
      e.view = code == kKeyF2 ? e.view + 1 : 0;
      if (std::optional<RecordMove> move = MoveOf(code)) {
        e.current = MoveRecord(*move, e.current, e.last);
      } else if (code == kCodeAltJ) {
        JumpDialog(e);
      } else if (code == kCodeAltF || code == kCodeAltS || code == kCodeAltL || code == kCodeAltR) {
        SearchUsers(e, code);
      }
    }
    if (!s.noBox) {
      // The scroll bar was drawn over the window's border, which clearing the window does not
      // restore, so the double line is put back row by row.
      for (int row = kScrollTop; row <= kScrollBottom; ++row)
        kit.PutCharAt(row, kScrollColumn, s.Colour(kColourBackground), 0xBA);
    }
  }
  e.users.Close();
  e.info.Close();
  kit.ClearWindow();
  RedrawTitle(s);
}

}  // namespace tw
