#include "shared/dupe_index.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "shared/crc32.h"
#include "shared/day_number.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

// QWK text: "|" stands for the line end 0xE3.
std::vector<uint8_t> Text(std::string_view s) {
  std::vector<uint8_t> t(s.begin(), s.end());
  for (uint8_t& c : t) {
    if (c == '|') c = kQwkLineEnd;
  }
  return t;
}

TEST(DupeTextCutPointTest, StopsBeforeTheTagLineAndThePadding) {
  struct Case {
    const char* text;
    size_t cut;
  };
  const Case cases[] = {
      {"no line end at all   ", 21},      // hashed whole, padding included
      {"one|two|   ", 7},                 // the padding after the last line end is left out
      {"hello|---|Reader v1.0|    ", 5},  // a line of three hyphens
      {"hello|--- Reader v1.0|   ", 5},   // a line that starts with three hyphens
      {"hello|----- cut -----|tag|", 5},  // four or more hyphens too
      {"a|-- two hyphens|b|  ", 18},      // no tag line: the last line end
      {"a|b|---", 3},                     // the separator at the very end
      {"a|--|b", 4},                      // two hyphens: not a separator
      {"---|first line is text|", 22},    // a tag line needs a line end before it
      {"", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(DupeTextCutPoint(Text(c.text)), c.cut);
  }
}

TEST(DupeHashTest, IsTheBareCrcOfTheFieldsAndTheCutText) {
  const std::vector<uint8_t> text = Text("Thanks for the help.|See you.|---|Reader v1.0|   ");
  std::string fields;
  for (std::string f : {"ALL", "SYSOP", "RE: THE MEETING"}) fields += f + std::string(25 - f.size(), ' ');
  uint32_t expected = Crc32Update(0, fields.data(), fields.size());
  expected = Crc32Update(expected, text.data(), 29);  // "Thanks for the help.|See you."
  EXPECT_EQ(DupeHash("ALL", "SYSOP", "RE: THE MEETING", text), expected);
  EXPECT_EQ(DupeHash("ALL                      ", "SYSOP", "RE: THE MEETING", text), expected);       // as stored
  EXPECT_EQ(DupeHash("ALL", "SYSOP", "RE: THE MEETING                   and more", text), expected);  // cut to 25

  // The same reply re-sent by a reader with another tag line is the same message.
  EXPECT_EQ(DupeHash("ALL", "SYSOP", "RE: THE MEETING", Text("Thanks for the help.|See you.|--- Other 2.0|")),
            expected);
  EXPECT_NE(DupeHash("ALL", "SYSOP", "RE: THE MEETINGS", text), expected);
  EXPECT_NE(DupeHash("ALL", "SYSOPS", "RE: THE MEETING", text), expected);
  EXPECT_NE(DupeHash("ALL", "SYSOP", "RE: THE MEETING", Text("Thanks for the help!|See you.|---|x|")), expected);
}

TEST(MessageDateDayNumberTest, WindowsTheYearAndRefusesWhatIsNoDate) {
  struct Case {
    const char* date;
    std::optional<uint16_t> day;
  };
  const Case cases[] = {
      {"01-01-91", 33238},
      {"02-29-92", 33662},
      {"03-01-92", 33663},
      {"12-31-92", 33968},
      {"01-01-93", 33969},
      {"12-31-99", 36524},
      {"01-01-00", 36525},  // the next day, not a century earlier
      {"02-29-00", 36584},
      {"03-01-00", 36585},
      {"12-23-26", DayNumber(12, 23, 126)},
      {"06-05-79", 65535},  // the last day a 16-bit day number holds
      {"06-06-79", std::nullopt},
      {"1-2-26xx", DayNumber(1, 2, 126)},
      {"00-10-26", std::nullopt},
      {"13-10-26", std::nullopt},
      {"12-00-26", std::nullopt},
      {"12-32-26", std::nullopt},
      {"12-10-", std::nullopt},
      {"AB-CD-EF", std::nullopt},
      {"12-10--5", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(MessageDateDayNumber(c.date), c.day);
  }
}

TEST(FirstRetainedDupeEntryTest, KeepsEverythingAfterTheFirstYoungEnoughEntry) {
  const std::vector<DupeEntry> entries = {{100, 1}, {120, 2}, {140, 3}, {90, 4}, {150, 5}};
  EXPECT_EQ(FirstRetainedDupeEntry(entries, 160 - 30), 2u);  // day 90 stays behind day 140
  EXPECT_EQ(FirstRetainedDupeEntry(entries, 150), 4u);       // keep 0 on day 150
  EXPECT_EQ(FirstRetainedDupeEntry(entries, 151), 5u);       // all expire
  EXPECT_EQ(FirstRetainedDupeEntry({}, 0), 0u);
}

struct IndexDir {
  TempDir tmp;
  DosFileSystem fs;
  IndexDir() { fs.MapDrive('C', tmp.root()); }
};

TEST(DupeIndexFileTest, AMissingIndexIsEmptyAndTheFirstAppendCreatesIt) {
  IndexDir d;
  DupeIndexRead r = ReadDupeIndex(d.fs, "C:\\MAIN.MDX");
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.exists);
  EXPECT_TRUE(r.entries.empty());

  ASSERT_TRUE(AppendDupeEntry(d.fs, "C:\\main.mdx", {36525, 0x11223344}));
  ASSERT_TRUE(AppendDupeEntry(d.fs, "C:\\MAIN.MDX", {36526, 0xAABBCCDD}));
  EXPECT_EQ(d.tmp.ReadFile("MAIN.MDX"), std::string("\xAD\x8E\x44\x33\x22\x11\xAE\x8E\xDD\xCC\xBB\xAA", 12));
  r = ReadDupeIndex(d.fs, "C:\\MAIN.MDX");
  EXPECT_TRUE(r.ok && r.exists);
  EXPECT_EQ(r.entries, (std::vector<DupeEntry>{{36525, 0x11223344}, {36526, 0xAABBCCDD}}));
}

TEST(DupeIndexFileTest, APartialEntryAtTheEndIsSkippedThenOverwritten) {
  IndexDir d;
  d.tmp.WriteFile("MAIN.MDX", std::string("\x01\x00\x02\x00\x00\x00\x07\x07", 8));  // one entry and 2 bytes
  EXPECT_EQ(ReadDupeIndex(d.fs, "C:\\MAIN.MDX").entries, (std::vector<DupeEntry>{{1, 2}}));
  ASSERT_TRUE(AppendDupeEntry(d.fs, "C:\\MAIN.MDX", {3, 4}));
  EXPECT_EQ(d.tmp.ReadFile("MAIN.MDX").size(), 12u);
  EXPECT_EQ(ReadDupeIndex(d.fs, "C:\\MAIN.MDX").entries, (std::vector<DupeEntry>{{1, 2}, {3, 4}}));
}

// An index far past the old 10000-entry buffer reads whole and rewrites whole.
TEST(DupeIndexFileTest, ARewriteKeepsEveryEntryItIsGivenAndTheFilesMode) {
  IndexDir d;
  std::vector<DupeEntry> entries;
  for (uint32_t i = 0; i < 25000; ++i) entries.push_back({static_cast<uint16_t>(36000 + i / 100), i * 2654435761u});
  ASSERT_TRUE(RewriteDupeIndex(d.fs, "C:\\conf.mdx", entries).ok());
  EXPECT_TRUE(d.tmp.Exists("CONF.MDX"));  // created names are upper case
  ASSERT_EQ(::chmod(d.tmp.Path("CONF.MDX").c_str(), 0660), 0);
  EXPECT_EQ(ReadDupeIndex(d.fs, "C:\\CONF.MDX").entries, entries);

  entries.erase(entries.begin(), entries.begin() + 12000);  // the expired front dropped
  ASSERT_TRUE(RewriteDupeIndex(d.fs, "C:\\CONF.MDX", entries).ok());
  EXPECT_EQ(ReadDupeIndex(d.fs, "C:\\CONF.MDX").entries, entries);
  struct stat st {};
  ASSERT_EQ(::stat(d.tmp.Path("CONF.MDX").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0660u);

  EXPECT_FALSE(RewriteDupeIndex(d.fs, "Q:\\CONF.MDX", entries).ok());  // an unmapped drive
}

}  // namespace
}  // namespace tw
