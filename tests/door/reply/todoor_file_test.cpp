#include "door/reply/todoor_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_support/reply_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using Kind = ToDoorLine::Kind;

// A line whose first word is not AREA, in upper or lower case, is kOther, and so is AREA with a
// NUL joined to it. A line that does begin with AREA but lacks a plain number or an accepted
// letter is kMalformed. Leading zeros are allowed, 007 giving 7, and a number of twenty digits
// stops at kAreaNumberCeiling. The NUL row passes its length, 9, because a string made from the
// literal alone would end at the NUL.
TEST(ParseToDoorLine, AreaLinesOtherLinesAndMalformedOnes) {
  const struct {
    std::string line;
    Kind kind;
    long conference = 0;
    char letter = '\0';
  } cases[] = {
      {"AREA 5 a", Kind::kArea, 5, 'a'},
      {"AREA 5 p", Kind::kArea, 5, 'p'},
      {"AREA 5 g", Kind::kArea, 5, 'g'},
      {"AREA 0 D", Kind::kArea, 0, 'D'},
      {"area 12 a", Kind::kArea, 12, 'a'},
      {" \tAREA  7\ta \r", Kind::kArea, 7, 'a'},
      {"AREA 7 awFX", Kind::kArea, 7, 'a'},  // letters TOREADER.EXT uses are passed over
      {"AREA 007 g", Kind::kArea, 7, 'g'},
      {"AREA 99999999999999999999 D", Kind::kArea, kAreaNumberCeiling, 'D'},
      // letters are case-sensitive
      {"AREA 5 A", Kind::kMalformed},
      {"AREA 5 d", Kind::kMalformed},
      {"AREA 5 ap", Kind::kMalformed},
      {"AREA 5", Kind::kMalformed},
      {"AREA", Kind::kMalformed},
      {"AREA x a", Kind::kMalformed},
      {"AREA -1 a", Kind::kMalformed},
      {"AREA 5a a", Kind::kMalformed},
      {"AREA 5 a more", Kind::kMalformed},
      {"RESET 5 100", Kind::kOther},
      {"ALIAS Bob", Kind::kOther},
      {"AREAS 5 a", Kind::kOther},
      {"", Kind::kOther},
      {"   ", Kind::kOther},
      {std::string("AREA\0 5 a", 9), Kind::kOther},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("\"" + c.line + "\"");
    ToDoorLine got = ParseToDoorLine(c.line);
    EXPECT_EQ(got.kind, c.kind);
    // Only area lines have a number and a letter to compare; for the other kinds the table holds
    // mere defaults.
    if (c.kind == Kind::kArea) {
      EXPECT_EQ(got.conference, c.conference);
      EXPECT_EQ(got.letter, c.letter);
    }
  }
}

// The caller may use conferences 0 to 2, 2 is forced, each is selected with priority.
struct AreaBoard {
  AreaBoard() {
    b.f.call.user.ClearWorkBit(WorkField::kUsable, 3);  // the caller may not use conference 3
    b.f.call.config.conferences[2].SetFlag(kConfForce, true);
    // Conference 3 gets the same flags although the caller may not use it, so a drop that took
    // effect there would show as a lost kConfSelected.
    for (int c = 0; c < 4; ++c) b.f.call.user.SetConferenceFlags(c, kConfPriority | kConfSelected);
  }
  // The file has to be in the work directory first, since ApplyToDoorFile is given only its name.
  void Apply(const std::string& text) {
    b.f.tmp.WriteFile("c/TWORK/TODOOR.EXT", text);
    ApplyToDoorFile(b.f.call, "TODOOR.EXT");
  }
  uint8_t Flags(int c) const { return b.f.call.user.ConferenceFlags(c); }

  ReplyBoard b;
  static constexpr uint8_t P = kConfPriority, S = kConfSelected, Y = kConfOnlyToYou, A = kConfToAll;
};

class ToDoorFileTest : public ::testing::Test, public AreaBoard {};

// Each letter as its control message: the same bits, the same line; a
// forced conference and one the caller may not use as for control messages.
TEST_F(ToDoorFileTest, EachLetterAsItsControlMessage) {
  const struct {
    const char* line;
    int conference;
    // D removes kConfSelected alone, p adds Y, and g adds Y and A. Lines without effect leave P |
    // S; "AREA 4 D" looks at conference 1 because the board has no conference 4 to read.
    uint8_t flagsAfter;
    const char* printed;
  } cases[] = {
      {"AREA 1 a", 1, P | S, "CONF1           Added...\r\n"},
      {"AREA 1 p", 1, P | S | Y, "CONF1           Added for Yours...\r\n"},
      {"AREA 1 g", 1, P | S | Y | A, "CONF1           Added for Yours and All...\r\n"},
      {"AREA 1 D", 1, P, "CONF1           Dropped...\r\n"},
      {"AREA 2 D", 2, P | S, "CONF2           Forced, Not Changed...\r\n"},
      {"AREA 2 p", 2, P | S, "CONF2           Forced, Not Changed...\r\n"},
      {"AREA 2 a", 2, P | S, "CONF2           Added...\r\n"},
      {"AREA 3 D", 3, P | S, ""},  // may not use it: passed over without a word
      {"AREA 4 D", 1, P | S, ""},  // no such conference
      {"RESET 1 100", 1, P | S, ""},
      {"AREA 1 x", 1, P | S, "TODOOR.EXT Line 1 Not Understood...\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // A new board for each row, as flags and output left by one row would spoil the comparison of
    // the next.
    AreaBoard t;
    t.Apply(std::string(c.line) + "\r\n");
    EXPECT_EQ(t.Flags(c.conference), c.flagsAfter);
    EXPECT_EQ(t.b.line.output(), c.printed);
  }
}

TEST_F(ToDoorFileTest, AWholeFileLastLineForAConferenceCounts) {
  Apply("ALIAS John\r\nAREA 1 D\r\nAREA 0 g\r\nAREA 1 p\r\ngarbage \x01\xff\r\nAREA 1\r\nAREA 0 p\nAREA 2 D");
  EXPECT_EQ(Flags(0), P | S | Y);
  EXPECT_EQ(Flags(1), P | S | Y);
  EXPECT_EQ(Flags(2), P | S);
  EXPECT_EQ(b.line.output(),
            "TODOOR.EXT Line 6 Not Understood...\r\n"
            "CONF0           Added for Yours...\r\n"
            "CONF1           Added for Yours...\r\n"
            "CONF2           Forced, Not Changed...\r\n");
  EXPECT_EQ(b.LogLines().back(), "TODOOR.EXT: 1 Lines Not Understood");
}

TEST_F(ToDoorFileTest, AHundredThousandLinesAndOverlongOnes) {
  std::string text;
  const char letters[] = {'a', 'p', 'g', 'D'};
  for (int i = 0; i < 100000; ++i) {
    const std::string conference = std::to_string(i % 3);
    // Every thousandth line gets the letter q and is malformed: 100 lines, numbered 1000, 2000 and
    // so on to 100000.
    text += "AREA " + conference + " " + (i % 1000 == 999 ? 'q' : letters[i % 4]) + "\r\n";
  }
  // A line past the limit is malformed as a whole: its tail is no line of its own.
  text += "AREA 1 a" + std::string(300, ' ') + "AREA 0 D\r\n";
  text += std::string(300, ' ') + "AREA 0 D\r\n";
  Apply(text);
  // The last good lines: 99996 AREA 0 a, 99997 AREA 1 p, 99998 AREA 2 g (forced).
  EXPECT_EQ(Flags(0), P | S);
  // 99997 % 3 is 1 and 99997 % 4 is 1, hence conference 1 with p. The overlong "AREA 1 a" comes
  // later and would have replaced it had its first part been applied.
  EXPECT_EQ(Flags(1), P | S | Y);
  EXPECT_EQ(Flags(2), P | S);
  const std::string out = b.line.output();
  EXPECT_THAT(out, HasSubstr("TODOOR.EXT Line 1000 Not Understood...\r\n"));
  EXPECT_THAT(out, HasSubstr("TODOOR.EXT Line 10000 Not Understood...\r\n"));
  EXPECT_THAT(out, Not(HasSubstr("Line 11000")));
  // Ten lines are named, 1000 to 10000, and the rest become one count: 101 - 10 = 91. The 101 are
  // the 100 q lines and one of the two overlong ones.
  EXPECT_THAT(out, HasSubstr("91 More Lines of TODOOR.EXT Not Understood...\r\n"
                             "CONF0           Added...\r\n"
                             "CONF1           Added for Yours...\r\n"
                             "CONF2           Forced, Not Changed...\r\n"));
  EXPECT_EQ(b.LogLines().back(), "TODOOR.EXT: 101 Lines Not Understood");
}

}  // namespace
}  // namespace tw
