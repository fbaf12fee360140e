#include "sysman/field_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tw {
namespace {

TEST(PathRule, TheFirstBlankAfterTheTextBecomesABackslash) {
  struct Case {
    std::string typed, stored;
  } cases[] = {
      {"C:\\PCB", "C:\\PCB\\"},
      {"C:\\PCB\\", "C:\\PCB\\"},
      {"", ""},
      {"C:\\MY DIR", "C:\\MY\\DIR"},
      {"A", "A\\"},
      {std::string(31, 'X'), std::string(31, 'X')},
      {" X", " X\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    std::string field = c.typed;
    field.resize(31, ' ');
    EXPECT_EQ(ApplyPathRule(field), 0);  // always accepted
    EXPECT_EQ(TrimTrailingBlanks(field), c.stored);
  }
}

TEST(NumberFields, StoredOnlyWhenTheyFitTheirField) {
  struct Case {
    const char* text;
    uint16_t old;
    long max;
    std::optional<uint16_t> blank;
    uint16_t stored;
  } cases[] = {
      {"  250", 9, kMaxU16, std::nullopt, 250},
      {"65535", 9, kMaxU16, std::nullopt, 65535},
      {"70000", 9, kMaxU16, std::nullopt, 9},  // not 4464: the old value stays
      {"     ", 9, kMaxU16, std::nullopt, 9},  // blank keeps the old number
      {"     ", 9, kMaxU16, 0, 0},             // where blank counts as 0
      {"300", 20, kMaxDays, 0, 20},            // days: not 44
      {"255", 20, kMaxDays, 0, 255},
      {"1 2", 9, kMaxU16, std::nullopt, 1},  // "%d" stops at the blank
      {"-5", 9, kMaxU16, std::nullopt, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(StoreNumber(c.text, c.old, c.max, c.blank), c.stored);
  }
  EXPECT_EQ(ScanNumber("  -12x"), -12);
  EXPECT_EQ(ScanNumber("x12"), std::nullopt);
  EXPECT_GT(ScanNumber("99999999999999").value_or(0), kMaxU16);  // stays too large instead of wrapping
}

TEST(FlagLetters, BothWays) {
  struct Case {
    uint16_t flags;
    const char* letters;
  } cases[] = {
      {0x00, "Y"},  // your mail allowed, nothing else
      {0x10, ""},      {0x04, "EY"},       {0x01 | 0x02 | 0x04 | 0x08 | 0x20, "EFNPYD"},
      {0x3F, "EFNPD"}, {0x20 | 0x10, "D"}, {0x08, "PY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.letters);
    ConferenceConfig conf;
    conf.flagsAndDays = static_cast<uint16_t>(c.flags | (30 << 6) | 0xC000);
    EXPECT_EQ(ConferenceFlagLetters(conf), c.letters);
    ConferenceConfig back;
    back.flagsAndDays = static_cast<uint16_t>((30 << 6) | 0xC000);
    StoreConferenceFlagLetters(std::string(c.letters) + "   ", back);
    EXPECT_EQ(back.flagsAndDays, conf.flagsAndDays);  // days and the top bits untouched
  }
  ConferenceConfig noY;
  StoreConferenceFlagLetters("EF", noY);
  EXPECT_EQ(noY.flagsAndDays & 0x10, 0x10);  // removing Y sets bit 0x10
  // Letters in any order, with blanks between.
  ConferenceConfig mixed;
  StoreConferenceFlagLetters("D Y E", mixed);
  EXPECT_EQ(ConferenceFlagLetters(mixed), "EYD");
}

TEST(FlagLetters, RangeActions) {
  struct Case {
    char action;
    const char* letters;
    uint16_t before, after;
  } cases[] = {
      {'A', "E", 0x21, 0x25},                           // E added, the rest stays
      {'A', "Y", 0x10, 0x00},                           // Y allowed
      {'D', "D", 0x27, 0x07},                           // only Check Dupes goes
      {'D', "Y", 0x00, 0x10},                           // Y no longer allowed
      {'D', "", 0x2F, 0x2F},  {'S', "FD", 0x0E, 0x31},  // exactly F and D, Y not allowed
      {'S', "Y", 0x3F, 0x00}, {'S', "", 0x00, 0x10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.action) + c.letters);
    ConferenceConfig conf;
    conf.flagsAndDays = c.before;
    ApplyRangeFlags(c.action, c.letters, conf);
    EXPECT_EQ(conf.flagsAndDays, c.after);
  }
}

// The manager's number fields: blanks, a sign and digits, the rest ignored;
// digits past nine stop counting, so a long number stays large.
TEST(NumberFields, ScanNumberReadsEveryShapeOfText) {
  struct Case {
    const char* text;
    std::optional<long> read;
  } cases[] = {
      {"42", 42},
      {" 42", 42},
      {"\t42", 42},
      {"42 ", 42},
      {"+42", 42},
      {"-42", -42},
      {"- 42", std::nullopt},
      {"42abc", 42},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"99999999999", 999999999},
      {"-99999999999", -999999999},
      {"123456789012", 123456789},
      {"4 2", 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ScanNumber(c.text), c.read);
  }
}

}  // namespace
}  // namespace tw
