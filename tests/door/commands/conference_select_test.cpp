/*
 * Runs the conference select screen from typed answers to saved record. SelectBoard sets up the
 * board, the caller and a fake line; a test adjusts it, calls Run with the answers, then checks
 * the raw bytes sent, the screen a terminal emulation makes of them, or the caller's flags and
 * pointers. NamedBoard adds fixed names and flags for the tests of typed answers. Entry and Row
 * rebuild the text of a screen row, so a change to the column layout has to be made there and in
 * the cursor positions the tests spell out.
 */
#include "door/commands/conference_select.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/call/line_charset.h"
#include "door/command_loop.h"
#include "test_support/door_fixture.h"
#include "test_support/scan_board.h"
#include "test_support/vt_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A board of `count` conferences the caller may all use, on a remote line
// whose terminal takes ANSI unless asked otherwise. Conferences named in
// `names` get those names; the rest are CONF<n>. No message base is written
// unless a test writes one.
class SelectBoard {
 public:
  explicit SelectBoard(int count, bool ansiTerminal = true, std::vector<std::string> names = {}) : board(f, count) {
    HostUserData& u = f.call.user;
    u.header.conferenceAreas = static_cast<uint16_t>(count);
    // One bit for each conference, rounded up to whole bytes: 20 conferences take (20 + 7) / 8 = 3
    // bytes.
    u.header.bitFieldSize = static_cast<uint16_t>((count + 7) / 8);
    // Has to follow the header fields it works from and come before the bits and pointers set in
    // the loop.
    u.ShapeFromHeader();
    f.call.config.conferences.resize(static_cast<size_t>(count));
    // With a single network the screen opens without the network question, so typed answers go
    // straight to the select prompt.
    f.call.config.header.networkCount = 1;
    f.call.config.networks[0] = {"INTERNAL", "IN", "", {}};
    for (int c = 0; c < count; ++c) {
      if (static_cast<size_t>(c) < names.size()) board.conferences[c].name = names[c];
      u.SetWorkBit(WorkField::kUsable, c);
      // Gives each conference a pointer of its own, so a row shows whose it is: conference 17
      // starts at 27.
      u.SetPointer(c, 10 + c);
    }
    board.WriteConferences();
    // Without this byte the screen is sent as plain lines with no cursor movement.
    if (ansiTerminal) f.call.drop.SetByte(drop_field::kAnsi, 1);
    line = &f.UseRemoteLine();
    // Saved last, so that USERS.SYS starts out with the bits and pointers set above.
    f.WriteUserFile();
  }

  // Runs S with the answers typed; "q\r" is added to leave the screen.
  void Run(const std::string& typed, bool leave = true) {
    // The whole input is queued before the screen starts, so a test must give the answers for all
    // questions up front. With leave false, the typed text itself has to end the screen.
    line->QueueInput(typed + (leave ? "q\r" : ""));
    SelectConferences(f.call);
  }

  // The caller's terminal after the screen, before the blank lines that leave
  // it. The cursor starts well down the screen, as after any command.
  void Show(VtScreen& vt) const {
    vt.Feed("earlier output\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
    std::string out = line->output();
    // These two line ends could scroll the terminal and shift the rows that the tests count from
    // the top.
    if (out.ends_with("\r\n\r\n")) out.resize(out.size() - 4);
    vt.Feed(out);
  }

  uint8_t Flags(int c) const { return f.call.user.ConferenceFlags(c); }

  // Must stay above board: members are built in the order they are declared, and board is built
  // from f.
  DoorFixture f;
  ScanBoard board;
  FakeCallerLine* line = nullptr;
};

std::string Entry(int number, const std::string& name, int pointer, const std::string& flags, const char* net = "IN") {
  char buf[64];
  // The fields and gaps add up to 37 cells, with the pointer from column 24 and the flags from
  // column 32. Three blanks part the two columns of a page, so the right-hand entry lies 40
  // further on, with its pointer at 64 and its flags at 72.
  std::snprintf(buf, sizeof buf, "%5d %2s %-13s %6d  %-6s", number, net, name.c_str(), pointer, flags.c_str());
  return buf;
}

// A row as the screens give it, without trailing blanks.
std::string Row(const std::string& text) {
  std::string row = text;
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

// Y and A include the bits below them: mail to the caller implies selected, and A implies both. P
// stands apart and can be set without S.
constexpr uint8_t S = kConfSelected, Y = kConfSelected | kConfOnlyToYou, A = Y | kConfToAll, P = kConfPriority;

// ---------------------------------------------------------------- the page

TEST(SelectConferences, PageShowsEntriesInTwoColumnsWithTheirFlags) {
  SelectBoard b(20);
  b.f.call.user.SetConferenceFlags(1, S);
  b.f.call.user.SetConferenceFlags(2, Y | P);
  b.f.call.user.SetConferenceFlags(3, A);
  // A forced conference shows FORCE in place of its letters, even though its S bit is set as well.
  b.f.call.config.conferences[4].SetFlag(kConfForce, true);
  b.f.call.user.SetConferenceFlags(4, S);
  b.f.call.user.SetPointer(16, 123456);
  b.Run("");

  VtScreen vt;
  b.Show(vt);
  EXPECT_EQ(vt.Row(1), "Page  1 of  1              Conference Select Screen            Sort: Numerical");
  EXPECT_EQ(vt.Row(2), " Num Net Conference    Lst Rd  Flags     Num Net Conference    Lst Rd  Flags");
  EXPECT_EQ(vt.Row(3), std::string(78, '-'));
  // Entries run down the left column first, 15 to a column, starting on row 4. Position 16 is
  // therefore beside position 1 on row 5.
  EXPECT_EQ(vt.Row(4), Row(Entry(0, "CONF0", 10, "") + "   " + Entry(15, "CONF15", 25, "")));
  EXPECT_EQ(vt.Row(5), Row(Entry(1, "CONF1", 11, "S") + "   " + Entry(16, "CONF16", 123456, "")));
  EXPECT_EQ(vt.Row(6), Row(Entry(2, "CONF2", 12, "SYP") + "   " + Entry(17, "CONF17", 27, "")));
  EXPECT_EQ(vt.Row(7), Row(Entry(3, "CONF3", 13, "SYA") + "   " + Entry(18, "CONF18", 28, "")));
  EXPECT_EQ(vt.Row(8), Row(Entry(4, "CONF4", 14, "FORCE") + "   " + Entry(19, "CONF19", 29, "")));
  EXPECT_EQ(vt.Row(9), Row(Entry(5, "CONF5", 15, "") + "   "));
  EXPECT_EQ(vt.Row(18).substr(0, 11), "   14 IN CO");
  EXPECT_EQ(vt.Row(19), std::string(78, '-'));
  EXPECT_EQ(vt.Row(20), "Flags: (S)elected, (Y)our Mail, (A)LL Included, (P)riority Conference");
  EXPECT_EQ(vt.Row(22), "Select Conference by Name or Number,");
  EXPECT_EQ(vt.Row(23), "(C)hange Sort, (S)elect All, (D)eselect All, (Q)uit: q");
  // The door's own screen shows the same page (two rows higher, after the blank lines that leave it).
  EXPECT_THAT(b.f.ScreenText(), HasSubstr(Row(Entry(2, "CONF2", 12, "SYP") + "   " + Entry(17, "CONF17", 27, ""))));
}

// A page holds two columns of 15, so 31 is the smallest count with a second page. In the minus
// case the first minus wraps from page 1 to 2, the second goes back to 1, Enter moves on to 2 and
// a last Enter leaves, which gives four headers.
TEST(SelectConferences, PagesOfThirtyAndWhereEnterAndMinusGo) {
  struct Case {
    const char* name;
    int count;
    const char* typed;  // the whole input; the screen must end by itself
    std::vector<std::string> headers;
  } cases[] = {
      {"30 conferences: Enter leaves", 30, "\r", {"Page  1 of  1"}},
      {"31: the second page, then Enter leaves", 31, "\r\r", {"Page  1 of  2", "Page  2 of  2"}},
      {"31: minus wraps to the last page",
       31,
       "-\r-\r\r\r",
       {"Page  1 of  2", "Page  2 of  2", "Page  1 of  2", "Page  2 of  2"}},
      {"31: Q leaves at once", 31, "Q\r", {"Page  1 of  2"}},
      {"no conference: one empty page", 0, "\r", {"Page  1 of  1"}},
  };
  for (const auto& c : cases) {
    // The empty list is made from two conferences the caller may not use, so the page is empty
    // through his rights and not for want of conferences.
    SelectBoard b(c.count == 0 ? 2 : c.count);
    if (c.count == 0) {
      b.f.call.user.ClearWorkField(WorkField::kUsable);
    }
    b.Run(c.typed, false);
    std::vector<std::string> headers;
    const std::string& out = b.line->output();
    // The header is sent on each draw and is 13 characters long up to the page count, so the list
    // gives the pages in the order they were drawn.
    for (size_t at = out.find("Page "); at != std::string::npos; at = out.find("Page ", at + 1))
      headers.push_back(out.substr(at, 13));
    EXPECT_EQ(headers, c.headers) << c.name;
    // Input left over would mean that the screen was left too early.
    EXPECT_FALSE(b.line->InputPending()) << c.name;
    EXPECT_THAT(out, Not(HasSubstr("Networks Available"))) << c.name;  // one network: no question
  }
  // The second page of 31 holds one entry, in its left column.
  SelectBoard b(31);
  b.Run("+\r");
  VtScreen vt;
  b.Show(vt);
  EXPECT_EQ(vt.Row(4), Row(Entry(30, "CONF30", 40, "") + "   "));
  EXPECT_EQ(vt.Row(5), "");
}

// ---------------------------------------------------------------- the answers

// MAIN 0 (S), SUPPORT 1 (Y+P), PROGRAMMING 2, PROJECTS 3 (FORCE), CHATTER 4
// (A), SALES 5 (not for this caller).
class NamedBoard : public SelectBoard {
 public:
  NamedBoard() : SelectBoard(6, true, {"MAIN", "SUPPORT", "PROGRAMMING", "PROJECTS", "CHATTER", "SALES"}) {
    // The base constructor has already saved USERS.SYS, so these flags are set in the record in
    // memory.
    HostUserData& u = f.call.user;
    u.SetConferenceFlags(0, S);
    u.SetConferenceFlags(1, Y | P);
    u.SetConferenceFlags(3, S);
    u.SetConferenceFlags(4, A);
    u.ClearWorkBit(WorkField::kUsable, 5);
    f.call.config.conferences[3].SetFlag(kConfForce, true);
  }
};

// S adds the selected bit to the five conferences shown and keeps their other bits; SALES is not
// shown and stays 0. D takes S, Y and A away but not P, which turns SUPPORT from Y | P into P, and
// FORCE keeps PROJECTS selected.
TEST(SelectConferences, AnswersOnThePrompt) {
  struct Case {
    const char* name;
    const char* typed;
    std::vector<uint8_t> flags;  // conferences 0 to 5 afterwards
    const char* chosen;          // the conference whose dialog came, or ""
  } cases[] = {
      {"S selects every shown one", "S\r", {S, Y | P, S, S, A, 0}, ""},
      {"S then D: FORCE stays, priority stays", "s\rd\r", {0, P, 0, S, 0, 0}, ""},
      {"C sorts by name and back", "C\rc\r", {S, Y | P, 0, S, A, 0}, ""},
      {"a prefix matching two takes the first shown", "pro\r\r", {S, Y | P, 0, S, A, 0}, "PROGRAMMING"},
      {"a prefix in any case", "cHaT\r\r\r", {S, Y | P, 0, S, A, 0}, "CHATTER"},
      {"a number", "1\r\r\r", {S, Y | P, 0, S, A, 0}, "SUPPORT"},
      {"a conference the caller may not use", "5\rSALES\r", {S, Y | P, 0, S, A, 0}, ""},
      {"numbers past any conference", "99999999999999\r65536\r", {S, Y | P, 0, S, A, 0}, ""},
      {"other answers", "#\rQUIT\r*\r", {S, Y | P, 0, S, A, 0}, ""},
  };
  // The large numbers must not wrap round to a real conference: 65536 cut to 16 bits would be 0,
  // which is MAIN.
  for (const auto& c : cases) {
    NamedBoard b;
    b.Run(c.typed);
    for (int n = 0; n < 6; ++n) EXPECT_EQ(b.Flags(n), c.flags[n]) << c.name << ", conference " << n;
    const std::string& out = b.line->output();
    size_t dialog = out.find(" Selected Conference: ");
    EXPECT_EQ(dialog != std::string::npos, *c.chosen != '\0') << c.name;
    if (*c.chosen) {
      // The dialog's title is 22 characters long with its blanks, so the name starts right after
      // it.
      EXPECT_EQ(out.substr(dialog + 22, std::string(c.chosen).size()), c.chosen) << c.name;
    }
  }
}

TEST(SelectConferences, ChangeOfSortRedrawsTheFirstPageInNameOrder) {
  NamedBoard b;
  b.Run("C\r");
  VtScreen vt;
  b.Show(vt);
  EXPECT_EQ(vt.Row(1), "Page  1 of  1              Conference Select Screen            Sort: Alpha");
  // Sorting moves the rows but each entry keeps its conference number. SALES is missing because
  // the caller may not use it, which leaves five rows.
  EXPECT_EQ(vt.Row(4), Row(Entry(4, "CHATTER", 14, "SYA") + "   "));
  EXPECT_EQ(vt.Row(5), Row(Entry(0, "MAIN", 10, "S") + "   "));
  EXPECT_EQ(vt.Row(6), Row(Entry(2, "PROGRAMMING", 12, "") + "   "));
  EXPECT_EQ(vt.Row(7), Row(Entry(3, "PROJECTS", 13, "FORCE") + "   "));
  EXPECT_EQ(vt.Row(8), Row(Entry(1, "SUPPORT", 11, "SYP") + "   "));
  EXPECT_EQ(vt.Row(9), "");
}

// A caller on a UTF-8 terminal sees the cells a code page 437 terminal shows,
// on the page, in a conference's dialog and after a change of sort.
TEST(SelectConferences, AUtf8TerminalShowsTheSameCells) {
  const std::vector<std::string> names = {"CAF\x82", "\xC4\xCD LINES \xCD\xC4", "PRI\xE1", "MAIN"};
  // The four inputs show the page alone, a dialog left unchanged, the page sorted by name, and a
  // dialog that rewrites the flags.
  for (const char* typed : {"", "1\r\r\r", "C\r", "2\rY\r\r"}) {
    std::string snapshots[2];
    for (bool utf8 : {false, true}) {
      SelectBoard b(4, true, names);
      b.f.call.state.ansi = true;
      if (utf8) {
        b.f.call.services.charsetSetting = "utf8";
        // Has to run after the setting is made and before the screen sends anything, since it
        // decides how the line's text is converted.
        ChooseLineCharset(b.f.call);
      }
      b.Run(typed);
      VtScreen vt(24, 80, true);
      // Starts the terminal as Show does. Show itself is not used, because the code page bytes
      // have to go through FeedCp437.
      vt.Feed("earlier output\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n\r\n");
      if (utf8) {
        // The letter has to go out as C3 A9; a bare 82 would be a code page byte that was sent
        // unconverted.
        EXPECT_THAT(b.line->output(), Not(HasSubstr("\x82"))) << typed;
        vt.Feed(b.line->output());
      } else {
        vt.FeedCp437(b.line->output());
      }
      // The flag is the index: 0 holds the code page screen and 1 the UTF-8 one.
      snapshots[utf8] = vt.Snapshot();
    }
    EXPECT_EQ(snapshots[1], snapshots[0]) << "typed " << typed;
    EXPECT_THAT(snapshots[0], HasSubstr("CAF\u00E9")) << typed;
  }
}

// "é" typed on a UTF-8 terminal is the 0x82 of a conference's name; on a code
// page 437 line the byte is not taken, as before.
TEST(SelectConferences, TypedUtf8FindsANameWithItsCodePage437Letter) {
  for (bool utf8 : {true, false}) {
    // The first two names differ in their last letter alone. On the UTF-8 line C3 A9 becomes 82
    // and finds conference 1; on the other line the 82 is dropped, the answer is "caf", and the
    // first name shown that starts so is CAFE.
    SelectBoard b(3, true, {"CAFE", "CAF\x82", "MAIN"});
    if (utf8) {
      b.f.call.services.charsetSetting = "utf8";
      ChooseLineCharset(b.f.call);
    }
    b.Run(utf8 ? "caf\xC3\xA9\r\r" : "caf\x82\r\r");
    const std::string& out = b.line->output();
    size_t dialog = out.find(" Selected Conference: ");
    ASSERT_NE(dialog, std::string::npos) << utf8;
    // Both expected texts are five bytes long: the accented letter takes two, and CAFE is compared
    // with the blank after it.
    EXPECT_EQ(out.substr(dialog + 22, 5), utf8 ? "CAF\xC3\xA9" : "CAFE ") << utf8;
  }
}

TEST(SelectConferences, MailQuestionLetters) {
  struct Case {
    const char* name;
    std::function<void(SelectBoard&)> setUp;
    uint8_t before;
    const char* typed;  // after choosing conference 1
    // The letters typed are not the constants of the same name. Typing A, for all mail, stores S;
    // Y stores Y; YA stores A. So A typed on Y | P gives S | P: the mail-to-you bit goes and the
    // priority stays.
    uint8_t after;
    // True where mail to the caller is not on offer, so that None and All are the only choices
    // named.
    bool shortQuestion;
    // The pointer is asked when the conference is selected after the answer, except after P, which
    // goes straight back to the prompt.
    bool pointerAsked;
  } cases[] = {
      {"N on an unselected one", nullptr, 0, "n\r", 0, false, false},
      {"A", nullptr, 0, "a\r\r", S, false, true},
      {"Y", nullptr, 0, "Y\r\r", Y, false, true},
      {"YA", nullptr, 0, "ya\r\r", A, false, true},
      {"Y with another second letter", nullptr, 0, "yx\r\r", Y, false, true},
      {"P on an unselected one", nullptr, 0, "p\r", 0, false, false},
      {"P on a selected one", nullptr, S, "P\r", S | P, false, false},
      {"N drops the priority too", nullptr, A | P, "N\r", 0, false, false},
      {"A keeps the priority", nullptr, Y | P, "A\r\r", S | P, false, true},
      {"anything else changes nothing", nullptr, Y, "x\r\r", Y, false, true},
      {"Enter changes nothing", nullptr, 0, "\r", 0, false, false},
      {"network sysop: None or All, Y means nothing", [](SelectBoard& b) { b.f.call.user.tpa.SetNetSysop(true); }, S,
       "Y\r\r", S, true, true},
      {"network sysop: his Y and A bits go when the screen opens",
       [](SelectBoard& b) { b.f.call.user.tpa.SetNetSysop(true); }, A | P, "\r\r", S | P, true, true},
      {"no mail-to-you choice in the conference",
       [](SelectBoard& b) { b.f.call.config.conferences[1].SetFlag(kConfNoYourMail, true); }, S, "y\r\r", S, true,
       true},
      {"FORCE: no mail question, the pointer asked",
       [](SelectBoard& b) { b.f.call.config.conferences[1].SetFlag(kConfForce, true); }, S, "\r", S, false, true},
  };
  for (const auto& c : cases) {
    SelectBoard b(4);
    b.f.call.user.SetConferenceFlags(1, c.before);
    // Runs after the flags are set, so a network sysop enters the screen still holding bits he may
    // not have, and the opening has to remove them.
    if (c.setUp) c.setUp(b);
    b.Run(std::string("1\r") + c.typed);
    EXPECT_EQ(b.Flags(1), c.after) << c.name;
    const std::string& out = b.line->output();
    // A forced conference gets neither form of the mail question, so it is left out of the check
    // for the long one.
    bool forced = b.f.call.config.conferences[1].ForceConference();
    EXPECT_EQ(Contains(out, "\x1b[23;38HSelect [N]one, or [A]ll? "), c.shortQuestion) << c.name;
    EXPECT_EQ(Contains(out, "\x1b[22;38HSelect [N]one, [A]ll, [Y]our, \x1b[23;38Hor [YA] for Yours and TO: ALL ? "),
              !c.shortQuestion && !forced)
        << c.name;
    EXPECT_EQ(Contains(out, "Input New Pointer"), c.pointerAsked) << c.name;
    EXPECT_FALSE(b.line->InputPending()) << c.name;
  }
}

// Leading blanks and a plus are skipped, then digits are read up to the first other character: "4
// 2" gives 4 and "12ab" gives 12. A minus, or no digits at all, keeps the old pointer, which is 11
// for conference 1.
TEST(SelectConferences, PointerAnswers) {
  struct Case {
    const char* typed;
    int32_t pointer;
  } cases[] = {
      {"50", 50},         {"0", 0},
      {"999999", 999999}, {" 7", 7},
      {"+8", 8},          {"12ab", 12},
      {"-5", 11},         {"abc", 11},
      {"", 11},           {"- 3", 11},
      {"42 ", 42},        {"4 2", 4},
      {"000042", 42},     {"9999999", 999999},  // the field takes six characters
  };
  for (const auto& c : cases) {
    SelectBoard b(4);
    b.f.call.user.SetConferenceFlags(1, S);
    // The A keeps the conference selected, so the pointer question comes and takes the text under
    // test.
    b.Run(std::string("1\rA\r") + c.typed + "\r");
    EXPECT_EQ(b.f.call.user.Pointer(1), c.pointer) << '"' << c.typed << '"';
    // Rewritten in place, changed or not: row 5, column 24.
    char rewrite[32];
    std::snprintf(rewrite, sizeof rewrite, "\x1b[5;24H%6d", c.pointer);
    EXPECT_THAT(b.line->output(), HasSubstr(rewrite)) << c.typed;
  }
}

TEST(SelectConferences, DialogRewritesTheEntryInPlace) {
  SelectBoard b(31);
  // Three messages in the base give the high message number 3 that the dialog shows.
  b.board.WriteBase(17, {TestMessage(1), TestMessage(2), TestMessage(3)});
  b.f.call.user.SetConferenceFlags(17, S);
  b.Run("17\rya\r2\r");
  VtScreen vt;
  b.Show(vt);
  // Conference 17 is display position 17: the right column's third row.
  EXPECT_EQ(vt.Row(6), Row(Entry(2, "CONF2", 12, "") + "   " + Entry(17, "CONF17", 2, "SYA"))) << vt.Text();
  EXPECT_EQ(b.f.call.user.Pointer(17), 2);
  EXPECT_EQ(b.Flags(17), A);
  const std::string& out = b.line->output();
  EXPECT_THAT(out, HasSubstr(" Selected Conference: CONF17          Currently: Selected for All Mail\r\n"
                             "             Network: INTERNAL\r\n"
                             " High Message Number: 3\r\n"
                             "   Last Read Pointer: 27"));
  // First the flag cells of the entry are rewritten, then the old state is cleared from rows 21
  // and 20 and the new one written. Its first part takes columns 50 to 74 of row 20, too far along
  // for the 16 characters of "and Mail TO: ALL", which go to row 21.
  EXPECT_THAT(out, HasSubstr("\x1b[6;72HSYA   \x1b[21;53H\x1b[K\x1b[20;50H\x1b[KSelected for Mail to You "
                             "\x1b[21;53Hand Mail TO: ALL  \x1b[20;78H"));
  EXPECT_THAT(out, HasSubstr("\x1b[6;64H     2"));
  // While the pointer is asked, the new state reads on across rows 20 and 21
  // and leaves the rows below it whole.
  VtScreen asking;
  // Cutting the output at the end of the pointer question gives the screen as it stood then; by
  // the end the dialog has been wiped.
  asking.Feed(out.substr(0, out.find("for no change? ")));
  EXPECT_EQ(asking.Row(20).substr(38), "Currently: Selected for Mail to You") << asking.Text();
  EXPECT_EQ(asking.Row(21).substr(0, 30), "             Network: INTERNAL") << asking.Text();
  EXPECT_EQ(asking.Row(21).substr(30), std::string(22, ' ') + "and Mail TO: ALL") << asking.Text();
  EXPECT_EQ(asking.Row(22).substr(0, 23), " High Message Number: 3") << asking.Text();
  // The detail rows are cleared before the prompt comes back.
  EXPECT_EQ(vt.Row(21), "");
  EXPECT_EQ(vt.Row(20), "Flags: (S)elected, (Y)our Mail, (A)LL Included, (P)riority Conference");

  // On the second page the entry is on its first row again.
  SelectBoard second(31);
  // Conference 30 is chosen from page 1, so the screen has to turn to page 2 first. There it is in
  // the left column, with its flags at column 32, and SY is padded to six cells to cover longer
  // old flags.
  second.Run("30\ry\r\r");
  EXPECT_THAT(second.line->output(), HasSubstr("\x1b[4;32HSY    "));
  EXPECT_THAT(second.line->output(), HasSubstr("Page  2 of  2"));
}

TEST(SelectConferences, MissingOrDamagedBaseShowsHighZeroAndCanBeChosen) {
  SelectBoard b(4);
  b.f.tmp.WriteFile("c/" + b.board.BaseFile(2), "short");  // shorter than the base header
  // Selects 1 for all mail with pointer 5, selects 2 and keeps its pointer, then chooses 2 again
  // and drops it. The unreadable bases must not stop or skip any of these answers.
  b.Run("1\ra\r5\r2\ra\r\r2\rn\r");
  EXPECT_EQ(b.Flags(1), S);  // no base at all
  EXPECT_EQ(b.f.call.user.Pointer(1), 5);
  EXPECT_EQ(b.Flags(2), 0);  // a damaged one: selected, then dropped
  const std::string& out = b.line->output();
  size_t first = out.find("High Message Number: 0");
  ASSERT_NE(first, std::string::npos);
  EXPECT_NE(out.find("High Message Number: 0", first + 1), std::string::npos);
}

TEST(SelectConferences, FixedConferenceChosenByANameWithPStillGetsThePointerQuestion) {
  NamedBoard b;  // PROJECTS, conference 3, is FORCE
  // PROJ is taken as a name and not as the letter P. As FORCE skips the mail question, 44 is the
  // very next answer and goes to the pointer.
  b.Run("PROJ\r44\r");
  EXPECT_THAT(b.line->output(), HasSubstr("Input New Pointer"));
  EXPECT_EQ(b.f.call.user.Pointer(3), 44);
}

TEST(SelectConferences, PlainTerminalGetsTheDialogAsLinesWithoutEscapes) {
  SelectBoard b(31, false);  // offset 128 is 0 and graphics mode is off
  b.board.WriteBase(2, {TestMessage(1), TestMessage(2)});
  // Conference 2 gets YA and pointer 7, and P does nothing on the unselected 3. Then Enter goes to
  // page 2, minus comes back, C sorts, S selects all and D deselects all.
  b.Run("2\rya\r7\r3\rp\r\r-\rC\rS\rD\r");
  const std::string& out = b.line->output();
  EXPECT_THAT(out, Not(HasSubstr("\x1b"))) << out;
  // The page as lines, the dialog and its questions as lines, the entry again after each change.
  EXPECT_THAT(out,
              HasSubstr("\r\n\r\n\r\nPage  1 of  2              Conference Select Screen            Sort: Numerical "
                        "\r\n Num Net"));
  EXPECT_THAT(out, HasSubstr("\r\n" + Entry(2, "CONF2", 12, "") + "   " + Entry(17, "CONF17", 27, "") + "\r\n"));
  // After the last rewritten entry the prompt line follows at once: the page is not sent again
  // after a dialog.
  EXPECT_THAT(out, HasSubstr("(Q)uit: 2\r\n Selected Conference: CONF2           Currently: Not Selected\r\n"
                             "             Network: INTERNAL\r\n High Message Number: 2\r\n   Last Read Pointer: 12\r\n"
                             "Select [N]one, [A]ll, [Y]our, \r\nor [YA] for Yours and TO: ALL ? ya\r\n" +
                             Entry(2, "CONF2", 12, "SYA") + "\r\nInput New Pointer\r\nor [Enter] for no change? 7\r\n" +
                             Entry(2, "CONF2", 7, "SYA") + "\r\nFlags: (S)elected,"));
  // An answer that changes nothing prints no entry.
  EXPECT_THAT(out, HasSubstr("ALL ? p\r\nFlags: (S)elected,"));
  EXPECT_EQ(b.Flags(2), 0);  // S then D at the end
  // Deselecting clears the flags but leaves the pointer that was typed earlier.
  EXPECT_EQ(b.f.call.user.Pointer(2), 7);
}

TEST(SelectConferences, LeavingSavesTheRecordAndTheNextPacketStartsAfresh) {
  SelectBoard b(4);
  const std::string packet = "c/TWORK/" + b.f.call.packets.qwkPacketName;
  b.f.tmp.WriteFile(packet, "a packet of an earlier D");
  b.f.call.user.SetWorkBit(WorkField::kDelivered, 2);
  // Gives conference 1 the flags of A and pointer 33. The P on conference 2, which is not
  // selected, changes nothing.
  b.Run("1\ryA\r33\r2\rp\r");
  EXPECT_FALSE(b.f.tmp.Exists(packet));
  EXPECT_FALSE(b.f.call.user.WorkBit(WorkField::kDelivered, 2));
  // USERS.SYS holds the flag byte and the pointer at their places.
  std::string stored = b.f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS");
  const HostUserData& u = b.f.call.user;
  // The pointers come after the first 40 bytes and the user record, four bytes each, so that of
  // conference 1 is 4 bytes in. The flag bytes are the last four of the file, one for each of the
  // 4 conferences.
  size_t pointers = 40 + u.header.userRecordSize;
  size_t confRecords = stored.size() - 4;
  EXPECT_EQ(static_cast<uint8_t>(stored[confRecords + 1]), A);
  EXPECT_EQ(static_cast<uint8_t>(stored[confRecords + 2]), 0);  // P on an unselected one: nothing
  // 33 is hex 21, stored low byte first. The length is given because the zero bytes would
  // otherwise end the string.
  EXPECT_EQ(stored.substr(pointers + 4, 4), std::string("\x21\0\0\0", 4));
  EXPECT_EQ(static_cast<uint8_t>(stored[39]), 1);
}

// ---------------------------------------------------------------- networks

TEST(SelectConferences, NetworkQuestion) {
  struct Case {
    const char* name;
    const char* typed;
    std::vector<int> shown;  // in display order
    bool bell;
  } cases[] = {
      {"Enter: all, by number", "\r", {0, 1, 2, 3, 4, 5}, false},
      {"the second network, sorted by name", "2\r", {4, 1}, false},
      {"by its code, in any case", "fd\r", {5, 2}, false},
      {"0, past the table, or no such code: the bell, and again", "0\r4\rzz\r3\r", {5, 2}, true},
  };
  for (const auto& c : cases) {
    SelectBoard b(6, true, {"ALPHA", "ZULU", "MIKE", "ECHO", "BRAVO", "KILO"});
    DoorConfig& cfg = b.f.call.config;
    // Three networks make the screen ask which one to show, and make 4 the first number past the
    // table.
    cfg.header.networkCount = 3;
    cfg.networks[0] = {"INTERNAL", "IN", "", {}};
    cfg.networks[1] = {"RIVERNET", "RN", "", {}};
    cfg.networks[2] = {"FIDONET", "FD", "", {}};
    // Conferences 1 and 4 are on RIVERNET, 2 and 5 on FIDONET. Choosing one network sorts by name,
    // so the second shows BRAVO (4) before ZULU (1).
    const uint8_t nets[] = {0, 1, 2, 0, 1, 2};
    for (int n = 0; n < 6; ++n) cfg.conferences[n].network = nets[n];
    b.f.call.user.ClearWorkBit(WorkField::kUsable, 0);  // only the conferences the caller may use
    b.Run(c.typed);
    const std::string& out = b.line->output();
    EXPECT_THAT(out, HasSubstr("Networks Available\r\n\r\n  1. IN INTERNAL\r\n  2. RN RIVERNET\r\n  3. FD FIDONET\r\n"))
        << c.name;
    EXPECT_EQ(Contains(out, "\a"), c.bell) << c.name;
    std::vector<int> shown;
    VtScreen vt;
    b.Show(vt);
    // Rows 4 to 18 are the 15 entry rows. With six conferences at most the right column stays
    // empty, so the first five cells of a row hold the only number to read.
    for (int r = 4; r <= 18; ++r) {
      std::string row = vt.Row(r);
      if (!row.empty()) shown.push_back(std::stoi(row.substr(0, 5)));
    }
    std::vector<int> want;
    for (int n : c.shown) {
      if (n != 0) want.push_back(n);  // conference 0 is not the caller's
    }
    EXPECT_EQ(shown, want) << c.name << "\n" << vt.Text();
  }
}

}  // namespace
}  // namespace tw
