/*
 * Checks the conference file in both directions: records built byte by byte are decoded, and
 * encoded records are compared with bytes laid out by hand. The file is a two-byte record size,
 * low byte first, followed by records of that size numbered from 0. ConferenceTable reads up to 32
 * records at a time and answers from that window until a request falls outside it or it is
 * released. Requests that the file cannot answer give an empty record instead of an error.
 */
#include "shared/conference_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

// Overwrites in place, so the offsets after it stay put as long as the text ends within s; a
// longer text would make s grow. Bytes behind a shorter text keep their old value.
void Put(std::string& s, size_t at, const std::string& text) { s.replace(at, text.size(), text); }

// Low byte first: 548 is 0x0224 and is stored as 24 02.
std::string SizeField(uint16_t r) { return std::string{static_cast<char>(r & 0xFF), static_cast<char>(r >> 8)}; }

// A conference file of `count` records of size r whose names are "C<n>".
std::string NamedFile(size_t count, uint16_t r = 548) {
  // The name is cut to the record size, so that records of 1 byte hold just "C" and the following
  // records stay at their places.
  std::string s = SizeField(r);
  for (size_t n = 0; n < count; ++n) {
    std::string rec(r, '\0');
    std::string name = "C" + std::to_string(n);
    rec.replace(0, std::min(name.size(), rec.size()), name.substr(0, rec.size()));
    s += rec;
  }
  return s;
}

TEST(ConferenceRecord, FieldsSitAtTheirOffsets) {
  std::string rec(548, '\0');
  Put(rec, 0, "Main Board");
  rec[14] = 1;
  rec[18] = 1;
  rec[19] = 0;
  // The length is given because the second byte is NUL, which would end a plain literal. Levels
  // are signed 16-bit values with the low byte first, so F6 FF below is -10.
  Put(rec, 20, std::string("\x14\x00", 2));  // join level 20
  Put(rec, 22, std::string("\xF6\xFF", 2));  // added level -10
  Put(rec, 27, "C:\\PCB\\MAIN\\MSGS");
  Put(rec, 123, "C:\\PCB\\NEWS");
  Put(rec, 156, "C:\\PCB\\UPLOAD");
  Put(rec, 358, std::string(124, 'B'));  // no NUL: ends at the next field
  Put(rec, 482, std::string(66, 'D'));   // no NUL: ends at the record's end
  ConferenceInfo info(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rec.data()), rec.size()));
  EXPECT_EQ(info.Name(), "Main Board");
  EXPECT_TRUE(info.IsPublic());
  EXPECT_TRUE(info.PrivateMessages());
  EXPECT_FALSE(info.Echo());
  EXPECT_EQ(info.JoinLevel(), 20);
  EXPECT_EQ(info.AddedLevel(), -10);
  EXPECT_EQ(info.MessageBase(), "C:\\PCB\\MAIN\\MSGS");
  EXPECT_EQ(info.NewsFile(), "C:\\PCB\\NEWS");
  EXPECT_EQ(info.UploadDir(), "C:\\PCB\\UPLOAD");
  EXPECT_EQ(info.BulletinList(), std::string(124, 'B'));
  EXPECT_EQ(info.DirectoryList(), std::string(66, 'D'));

  // A 14-character name fills its field; it must not run into the flags.
  Put(rec, 0, "ABCDEFGHIJKLMN");
  // Byte 14 still holds the public flag, so no NUL follows the name; only the field's length of 14
  // can end it.
  ConferenceInfo full(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(rec.data()), rec.size()));
  EXPECT_EQ(full.Name(), "ABCDEFGHIJKLMN");
}

TEST(ConferenceRecord, EncoderWritesTheSameLayout) {
  ConferenceRecordFields f;
  f.name = "Support";
  f.isPublic = true;
  f.echo = true;
  f.joinLevel = -1;
  f.addedLevel = 300;
  f.messageBase = "C:\\PCB\\SUPPORT\\MSGS";
  f.newsFile = "C:\\PCB\\SUPPORT\\NEWS";
  f.uploadDir = "C:\\PCB\\SUPPORT\\UP\\";
  f.bulletinList = "C:\\PCB\\SUPPORT\\BLT.LST";
  f.directoryList = "C:\\PCB\\SUPPORT\\DIR.LST";
  auto b = EncodeConferenceRecord(f);
  // Laid out from the offsets and not with the decoder, so a mistake shared by encoder and decoder
  // would still show.
  std::string want(548, '\0');
  Put(want, 0, "Support");
  want[14] = 1;
  want[19] = 1;
  Put(want, 20, std::string("\xFF\xFF", 2));
  // 300 is 0x012C, stored as 2C 01.
  Put(want, 22, std::string("\x2C\x01", 2));
  Put(want, 27, f.messageBase);
  Put(want, 123, f.newsFile);
  Put(want, 156, f.uploadDir);
  Put(want, 358, f.bulletinList);
  Put(want, 482, f.directoryList);
  // Comparing the whole record also proves that unset fields and the gaps between fields are zero.
  EXPECT_EQ(std::string(b.begin(), b.end()), want);

  std::vector<uint8_t> file = EncodeConferenceFile({f, ConferenceRecordFields{}});
  ASSERT_EQ(file.size(), 2u + 2 * 548);
  EXPECT_EQ(file[0], 548 & 0xFF);
  EXPECT_EQ(file[1], 548 >> 8);
  EXPECT_EQ(std::memcmp(file.data() + 2, b.data(), 548), 0);
}

// Maps a temporary directory as drive C. Each test writes the raw file first, if it wants one, and
// then builds its own table on it.
class ConferenceTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.MakeDir("c/PCB");
    fs_.MapDrive('C', tmp_.Path("c"));
    fs_.SetCurrentFromHost(tmp_.Path("c/PCB"));
  }
  void Write(const std::string& bytes) { tmp_.WriteFile("c/PCB/CNAMES.@@@", bytes); }

  TempDir tmp_;
  DosFileSystem fs_;
  const std::string kFile = "C:\\PCB\\CNAMES.@@@";
};

TEST_F(ConferenceTableTest, WindowOf32IsReadOncePerRun) {
  Write(NamedFile(100));
  ConferenceTable table(fs_, kFile);
  struct Step {
    int request;
    int readsAfter;
  };
  // A request outside the window starts a new one at exactly that number, not at a multiple of 32.
  // After 32 to 63, asking for 10 reads 10 to 41, so 41 costs nothing and 42 needs another read.
  const Step steps[] = {
      {0, 1},  {5, 1},  {31, 1},  // one read serves 0 to 31
      {32, 2}, {63, 2},           // 32 to 63
      {40, 2},                    // inside
      {10, 3}, {41, 3},           // back: the window starts at 10 and holds 10 to 41
      {42, 4}, {73, 4},           // 42 to 73
      {99, 5},                    // fewer records at the end of the file
  };
  for (const Step& s : steps) {
    EXPECT_EQ(table.GetConference(s.request).Name(), "C" + std::to_string(s.request));
    EXPECT_EQ(table.WindowReads(), s.readsAfter) << "after " << s.request;
  }
}

TEST_F(ConferenceTableTest, ReleaseClosesAndTheNextRequestReopens) {
  Write(NamedFile(10));
  ConferenceTable table(fs_, kFile);
  EXPECT_EQ(table.GetConference(3).Name(), "C3");
  // Changes the name of conference 3 on disk, at 2 + 3 * 548 = 1646, behind the table's back. The
  // old name must keep coming until the window is released.
  Write(NamedFile(10, 548).replace(2 + 3 * 548, 3, "NEW"));
  EXPECT_EQ(table.GetConference(3).Name(), "C3");  // still the window read before
  // This special number gives an empty record and drops the window, so the next request reads the
  // file again. The read count carries on across a release.
  EXPECT_EQ(table.GetConference(kReleaseConferences).Name(), "");
  EXPECT_EQ(table.GetConference(3).Name(), "NEW");
  EXPECT_EQ(table.WindowReads(), 2);
  table.Release();
  // FileFound speaks of the file as last opened, so it is false after a release until the next
  // request.
  EXPECT_FALSE(table.FileFound());
  EXPECT_EQ(table.GetConference(4).Name(), "C4");
  EXPECT_TRUE(table.FileFound());
}

TEST_F(ConferenceTableTest, ConferencePastTheEndIsEmpty) {
  Write(NamedFile(40));
  ConferenceTable table(fs_, kFile);
  EXPECT_EQ(table.GetConference(32).Name(), "C32");
  EXPECT_EQ(table.GetConference(39).Name(), "C39");
  // The window starting at 32 could reach 63, but the file ends at 39. Number 45 must be empty
  // without another conference's data showing.
  EXPECT_EQ(table.GetConference(45).Name(), "");  // inside the window, not in the file
  EXPECT_EQ(table.GetConference(0).Name(), "C0");
  // A window that starts past the end must not show what an earlier read left.
  ConferenceInfo past = table.GetConference(70);
  // Compares every byte, as leftovers from the full window read for conference 0 could sit in
  // fields other than the name.
  EXPECT_EQ(past.bytes(), ConferenceInfo().bytes());
  EXPECT_EQ(table.GetConference(-5).Name(), "");
}

TEST_F(ConferenceTableTest, OddRecordSizesAndDamagedFiles) {
  std::string longRecords = NamedFile(3, 600);
  // The 2 skips the size field and 600 skips conference 0; 27 is the message base inside the
  // record. The text at 560 lies past the 548 known bytes and must not disturb any field.
  Put(longRecords, 2 + 600 + 27, "MSGS1");
  Put(longRecords, 2 + 600 + 560, "beyond the layout");
  std::string shortRecords = NamedFile(3, 20);
  shortRecords[2 + 20 + 14] = 1;  // public flag of conference 1
  shortRecords[2 + 20 + 19] = 1;  // echo flag of conference 1 (last byte of the record)
  struct Case {
    const char* what;
    std::string bytes;
    bool present;
    std::string name1;  // name of conference 1
    bool public1;
    bool echo1;
    std::string base1;
  };
  // Damaged sizes still count as a file found; only the records come out empty. With size 65535,
  // conference 1 would start at 65537, far past the 2002 bytes there are.
  const Case cases[] = {
      {"records of 548", NamedFile(3), true, "C1", false, false, ""},
      {"longer records", longRecords, true, "C1", false, false, "MSGS1"},
      {"records of 20", shortRecords, true, "C1", true, true, ""},
      {"records of 1", NamedFile(3, 1), true, "C", false, false, ""},
      {"record size 0", SizeField(0) + std::string(2000, 'x'), true, "", false, false, ""},
      {"record size 65535", SizeField(0xFFFF) + std::string(2000, 'x'), true, "", false, false, ""},
      {"no record size", "", true, "", false, false, ""},
      {"half a record size", "\x24", true, "", false, false, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Write(k.bytes);
    ConferenceTable table(fs_, kFile);
    ConferenceInfo c = table.GetConference(1);
    EXPECT_EQ(table.FileFound(), k.present);
    EXPECT_EQ(c.Name(), k.name1);
    EXPECT_EQ(c.IsPublic(), k.public1);
    EXPECT_EQ(c.Echo(), k.echo1);
    EXPECT_EQ(c.MessageBase(), k.base1);
    EXPECT_EQ(c.JoinLevel(), 0);  // beyond a 20-byte record: zero
    // With records of 65535 bytes this one would start above 3.2 thousand million, more than a
    // signed 32-bit integer holds, and must still come back empty.
    EXPECT_EQ(table.GetConference(50000).Name(), "");
  }
}

TEST_F(ConferenceTableTest, MissingFileGivesEmptyRecords) {
  ConferenceTable table(fs_, kFile);
  EXPECT_EQ(table.GetConference(0).Name(), "");
  EXPECT_FALSE(table.FileFound());
  EXPECT_EQ(table.RecordSize(), 0u);
  // A failed open is not counted as a read.
  EXPECT_EQ(table.WindowReads(), 0);
}

TEST_F(ConferenceTableTest, WrittenFileReadsBack) {
  // 35 records are more than one window holds, so reading them back needs several reads.
  std::vector<ConferenceRecordFields> recs(35);
  for (size_t i = 0; i < recs.size(); ++i) {
    recs[i].name = "Conf " + std::to_string(i);
    recs[i].joinLevel = static_cast<int16_t>(i * 10);
    recs[i].directoryList = "C:\\PCB\\DIR" + std::to_string(i);
  }
  ASSERT_TRUE(WriteConferenceFile(fs_, kFile, recs));
  ConferenceTable table(fs_, kFile);
  // The order makes the window move both ways: 0 and 31 share one, 34 starts a new one near the
  // end, and 33 lies just before it. Level 340 also needs both bytes of its field.
  for (int n : {0, 31, 34, 33}) {
    ConferenceInfo c = table.GetConference(n);
    EXPECT_EQ(c.Name(), "Conf " + std::to_string(n));
    EXPECT_EQ(c.JoinLevel(), n * 10);
    EXPECT_EQ(c.DirectoryList(), "C:\\PCB\\DIR" + std::to_string(n));
  }
  EXPECT_EQ(table.RecordSize(), 548u);
}

}  // namespace
}  // namespace tw
