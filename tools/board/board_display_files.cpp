// Display files: the door's menu, news and new-user screens, the help file
// of every command, the host's welcome, news and goodbye screens. Each comes
// in a plain form and a graphics form ("NAMEG") with box lines and more
// colour; both use the colour codes (@X0F) and @CLS@.
#include <string>
#include <vector>

#include "board/board_plan.h"
#include "platform/text.h"

namespace tw::board {

namespace {

// One row feeds two places: Menu() prints the letter and title, and Help() builds a help file from
// all three fields. A command added here therefore gets its menu entry and its help file without
// further code.
struct Command {
  char letter;
  const char* title;
  // Lines stand here without indentation or colour, because Help() adds two blanks to both forms
  // and the colour codes to the graphics form.
  std::vector<const char*> help;
};

// The order of the rows is the order on the menu, read left to right in pairs. The list is built
// on the first call and shared afterwards, so the references that Menu() and WriteDisplayFiles()
// take stay valid.
const std::vector<Command>& Commands() {
  static const std::vector<Command> kCommands = {
      {'D',
       "Download a mail packet",
       {"Scans the conferences you selected for new mail and packs it into",
        "one QWK packet for your off-line reader. The door shows each",
        "conference as it goes and asks before it sends anything.",
        "Type DG to log off by itself when the download is done."}},
      {'U',
       "Upload a reply packet",
       {"Sends your replies (the REP packet your reader made) to the board.",
        "Every reply is posted in its conference; duplicates are refused."}},
      {'S',
       "Select conferences",
       {"Choose the conferences that go into your packets: S for all mail,",
        "Y for mail to you only, A for mail to you and to ALL, P to put a", "conference first."}},
      {'F',
       "New-files scan on/off",
       {"When on, every packet carries a list of the files uploaded since", "your last scan."}},
      {'B', "Bulletin scan on/off", {"When on, every packet carries the bulletins changed since your", "last packet."}},
      {'V', "View your settings", {"Shows your limits, your archiver, your protocol and your scans."}},
      {'W',
       "Change your options",
       {"Set the most messages per conference and per packet, the largest",
        "packet, and whether your own messages come back to you."}},
      {'R',
       "Reset message pointers",
       {"Sets your last-read pointers back, to a date or a number, so that",
        "the next packet brings older mail again."}},
      {'C', "Compression method", {"Choose the archiver your packets are packed with."}},
      {'T', "Transfer protocol", {"Choose the protocol the door uses to send and receive packets."}},
      {'?', "Help on a command", {"Shows the menu, then the help for the letter you type."}},
      {'H', "Help on a command", {"The same as ?."}},
      {'M', "Graphics on/off", {"Switches colour and graphics on or off for the rest of this call."}},
      {'O', "Page the sysop", {"Calls the sysop to the keyboard, when the sysop is in."}},
      {'X', "Expert mode on/off", {"In expert mode the menu is not shown before every command."}},
      {'G', "Goodbye", {"Ends the call and hangs up."}},
      {'Q', "Quit to the BBS", {"Leaves the door and goes back to the board."}},
  };
  return kCommands;
}

// A display file in its two forms.
struct Screen {
  std::string name;  // DOS path of the plain form; the graphics form adds "G"
  std::vector<std::string> plain;
  std::vector<std::string> graphics;
};

// All three rules are 70 columns wide, the inner width of the menu's box. With a corner on either
// side the box takes 72 columns, so a change of width must also reach the 70 in Menu().
const std::string kRule(70, '-');
// This is the double horizontal line of the DOS character set, and 0xC4 below is the single one.
// They are single bytes, not UTF-8, so the length of the string equals its width on the screen.
const std::string kDoubleBar(70, '\xCD');
const std::string kSingleBar(70, '\xC4');

// Lines are held without line ends, which are added here as DOS wants them. Trailing blanks go, so
// the padding of the right-hand menu column never reaches the file; an empty line becomes a bare
// CR LF.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& l : lines) out += TrimTrailingBlanks(l) + "\r\n";
  return out;
}

// Text longer than the width comes back whole, not cut, and would push what follows to the right.
// Pad before adding colour codes, since the codes would count as width here though they take no
// room on the screen.
std::string Padded(std::string s, size_t width) {
  if (s.size() < width) s.resize(width, ' ');
  return s;
}

Screen Menu() {
  Screen s{std::string(kDoorDir) + "TWMENU", {}, {}};
  s.plain = {"@CLS@@X0F" + std::string(kBoardName) + " - Tarnwick Mail Door", "@X07" + kRule};
  // A hexadecimal escape swallows every hexadecimal digit after it, so a corner byte must be
  // followed by something like @ or the end of the literal. A letter from A to F placed directly
  // behind it would change the byte.
  s.graphics = {"@CLS@@X1F\xC9" + kDoubleBar + "\xBB",
                "@X1F\xBA@X1E" + Padded("  " + std::string(kBoardName) + " - Tarnwick Mail Door", 70) + "@X1F\xBA",
                "@X1F\xC8" + kDoubleBar + "\xBC@X07"};
  const auto& commands = Commands();
  for (size_t i = 0; i < commands.size(); i += 2) {
    std::string plain, colour;
    // The second test on j matters because the number of commands is odd: 17 commands make nine
    // rows, and the last row holds Q alone.
    for (size_t j = i; j < i + 2 && j < commands.size(); ++j) {
      std::string item = std::string(1, commands[j].letter) + "  " + commands[j].title;
      // Both forms give an entry 36 columns. Here it is 2 blanks and 34 characters: "D  Download a
      // mail packet" has 25 and gets 9 blanks. The colour form counts 2 blanks, the letter, 2
      // blanks and a title padded to 31, leaving the codes out of the sum.
      plain += "  " + Padded(item, 34);
      colour += "  @X0E" + std::string(1, commands[j].letter) + "@X07  " + Padded(commands[j].title, 31);
    }
    s.plain.push_back(plain);
    s.graphics.push_back(colour);
  }
  s.plain.push_back("@X07" + kRule);
  s.graphics.push_back("@X08" + kSingleBar + "@X07");
  return s;
}

Screen News() {
  Screen s{std::string(kDoorDir) + "TWNEWS", {}, {}};
  // The body mixes ordinary text with one line starting with a semicolon and one starting with a
  // percent sign and the path of TWHOURS, so the board exercises both kinds of special line.
  const std::vector<std::string> body = {"  The mail door now packs with ZIP; choose it with the C command.",
                                         "  Ymodem-G is offered on error-correcting connections only.",
                                         "; (this line starts with a semicolon and is shown with a blank)",
                                         "%" + std::string(kDoorDir) + "TWHOURS",
                                         "  Questions go to the Support conference."};
  s.plain = {"@X0FMail Door News", "@X07" + kRule};
  s.graphics = {"@X1E Mail Door News @X07", "@X09" + kSingleBar + "@X07"};
  for (const std::string& line : body) {
    s.plain.push_back(line);
    // The marker has to stay the first character of its line. A colour code in front of it would
    // turn the line into ordinary text, so these lines go into the graphics form unchanged.
    s.graphics.push_back(line[0] == '%' || line[0] == ';' ? line : "@X0B" + line + "@X07");
  }
  return s;
}

// There is no @CLS@ and no heading because the percent line in News() refers to this file, and
// clearing the screen would wipe the news above it. The times repeat the paging hours and event
// time that WriteHostConfigFiles puts into PCBOARD.DAT; change them together.
Screen Hours() {
  Screen s{std::string(kDoorDir) + "TWHOURS", {}, {}};
  s.plain = {"  The sysop can be paged from 08:00 to 22:00.", "  The board is down for its event at 04:00."};
  s.graphics = {"  @X0AThe sysop can be paged from @X0F08:00@X0A to @X0F22:00@X0A.@X07",
                "  @X0AThe board is down for its event at @X0F04:00@X0A.@X07"};
  return s;
}

Screen NewUser() {
  Screen s{std::string(kDoorDir) + "TWNEWUSR", {}, {}};
  const std::vector<std::string> body = {"Welcome to the mail door of " + std::string(kBoardName) + "!",
                                         "",
                                         "Here you can take the board's mail home in one packet, read it with",
                                         "an off-line reader and send your replies back the next time you call.",
                                         "",
                                         "First choose your conferences with S, then download with D.",
                                         "Type ? and a letter for help on any command."};
  s.plain = {"@CLS@"};
  // The graphics form has only a top and a bottom bar, no sides, so the text between them needs no
  // padding.
  s.graphics = {"@CLS@@X1F\xC9" + kDoubleBar + "\xBB@X07"};
  for (const std::string& line : body) {
    s.plain.push_back(line);
    s.graphics.push_back(line.empty() ? line : "@X0F" + line + "@X07");
  }
  s.graphics.push_back("@X1F\xC8" + kDoubleBar + "\xBC@X07");
  return s;
}

// The host's screens share this shape. The name is a full DOS path without the G, and body lines
// bring their own indentation, unlike those of Help().
Screen TextScreen(const std::string& name, const std::string& title, const std::vector<std::string>& body) {
  Screen s{name, {}, {}};
  s.plain = {"@CLS@@X0F" + title, "@X07" + kRule};
  s.graphics = {"@CLS@@X4F " + title + " @X07", "@X0C" + kDoubleBar + "@X07"};
  for (const std::string& line : body) {
    s.plain.push_back(line);
    s.graphics.push_back(line.empty() ? line : "@X0E" + line + "@X07");
  }
  return s;
}

Screen Help(const Command& c) {
  // The letter ends the file name, so D gives TWHLP-D for the plain form and TWHLP-DG for the
  // graphics form.
  std::string name = std::string(kHelpDir) + "TWHLP-" + c.letter;
  // The lines are copied into strings because two C strings cannot be joined with a plus sign. For
  // the same reason the letter is wrapped in a string below: adding a char to a literal would move
  // a pointer instead of appending.
  std::vector<std::string> body(c.help.begin(), c.help.end());
  Screen s{name, {}, {}};
  s.plain = {"@X0FHelp for " + std::string(1, c.letter) + ": " + c.title, "@X07" + kRule};
  s.graphics = {"@X1F Help for " + std::string(1, c.letter) + ": " + c.title + " @X07", "@X09" + kSingleBar + "@X07"};
  for (const std::string& line : body) {
    s.plain.push_back("  " + line);
    s.graphics.push_back("  @X0B" + line + "@X07");
  }
  return s;
}

// The plain form is written first, and a failure there leaves the graphics form unwritten.
Status WriteScreen(const BoardPlan& plan, const Screen& s) {
  if (Status e = WriteDosFile(plan.fs, s.name, Join(s.plain)); !e.ok()) return e;
  return WriteDosFile(plan.fs, s.name + "G", Join(s.graphics));
}

}  // namespace

// Every screen is built in memory before the first is written. The first error ends the work and
// is returned, and files written up to then stay on the disk.
Status WriteDisplayFiles(const BoardPlan& plan) {
  std::vector<Screen> screens = {Menu(), News(), Hours(), NewUser()};
  screens.push_back(
      TextScreen(std::string(kGeneralDir) + "WELCOME", "Welcome to " + std::string(kBoardName),
                 {"  " + std::string(kBoardCity) + " - " + kBoardPhone, "  Sysop: " + Capitalised(kSysopName), "",
                  "  Off-line mail, files and friendly people since 1991."}));
  screens.push_back(TextScreen(std::string(kGeneralDir) + "NEWS", "Board News",
                               {"  The new hard disk is in: the file areas have room again.",
                                "  The Programming conference is now echoed on " + std::string(kNetworkName) + ".",
                                "  Club meeting on the first Tuesday of the month."}));
  screens.push_back(TextScreen(std::string(kGeneralDir) + "BYE", "Thanks for calling!",
                               {"  Come back soon to " + std::string(kBoardName) + "."}));
  for (const Command& c : Commands()) screens.push_back(Help(c));
  for (const Screen& s : screens) {
    if (Status e = WriteScreen(plan, s); !e.ok()) return e;
  }
  // The trash-can file: names the host refuses for new callers.
  return WriteDosFile(plan.fs, std::string(kDoorDir) + "TWTCAN", "SYSOP\r\nALL\r\nTARNWICK\r\nGUEST\r\n");
}

}  // namespace tw::board
