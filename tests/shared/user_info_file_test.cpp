/*
 * Checks how the head of USERS.INF is decoded and how one caller's door area is read and saved in
 * place, including saves that must be refused. SmallFile fills its records with a byte value of
 * their own, and AreaStart works out file positions apart from the tested code. The layout tests
 * work on bytes in memory, the file tests on a temporary file opened through UserInfoFile. A save
 * gets the area as it was read and as it was edited, and the disk may have changed since, so tests
 * plant changes or locks between the read and the save.
 */
#include "shared/user_info_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/record_lock.h"
#include "shared/le.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// A USERS.INF of three callers: an application before the door's, the door's
// area after it, 2 conferences beyond the first 40, and 6 spare bytes at the
// end of each record that belong to nobody.
constexpr uint32_t kDoorOffset = 40;
// One byte for each of the 40 + 2 conferences.
constexpr size_t kConfPart = 42;
constexpr uint32_t kRecordSize = kDoorOffset + kUserTpaRecordSize + kConfPart + 6;

// The door's entry comes second, so the lookup has to go by name and cannot take the first entry.
UserInfoLayout SmallLayout() {
  UserInfoLayout l;
  l.header.extraConferences = 2;
  l.header.recordSize = kRecordSize;
  l.applications = {{"CALLBACK", 100, 16, 0, "VERIFY", 25}, {"TarnWick", 200, 20, 1, "QWK", kDoorOffset}};
  l.header.applicationCount = 2;
  return l;
}

std::string SmallFile(const UserInfoLayout& l = SmallLayout(), int records = 3) {
  std::vector<uint8_t> bytes = EncodeUserInfoHead(l.header, l.applications);
  for (int k = 1; k <= records; ++k) {
    // Records are filled with A1, A2 and A3, so an access that lands in the wrong record shows.
    // The name then covers the start, and the door area at offset 40 stays pure filler.
    std::vector<uint8_t> r(l.header.recordSize, static_cast<uint8_t>(0xA0 + k));  // every byte tells its record
    le::PutChars(r.data(), kUserInfoNameSize, "CALLER " + std::to_string(k));
    bytes.insert(bytes.end(), r.begin(), r.end());
  }
  return std::string(bytes.begin(), bytes.end());
}

// Records count from 1, hence record - 1; 0 is not a valid argument. The 64-bit factor keeps the
// product from being cut to 32 bits.
uint64_t AreaStart(uint32_t record) {
  return kUserInfoHeaderSize + 2 * kUserInfoAppEntrySize + (record - 1) * uint64_t{kRecordSize} + kDoorOffset;
}

TEST(UserInfoLayoutTest, FindsTheDoorsEntryAndItsArea) {
  const std::string file = SmallFile();
  UserInfoLayout l;
  ASSERT_TRUE(
      DecodeUserInfoLayout(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), file.size(), l).ok());
  ASSERT_EQ(l.applications.size(), 2u);
  EXPECT_EQ(l.applications[0].name, "CALLBACK");
  EXPECT_EQ(l.applications[1].keyword, "QWK");
  EXPECT_EQ(l.doorAreaOffset, kDoorOffset);  // "TarnWick": the name in any case
  EXPECT_EQ(l.ConferencePartSize(), kConfPart);
  EXPECT_EQ(l.RecordCount(file.size()), 3u);
  EXPECT_EQ(l.RecordCount(file.size() + kRecordSize - 1), 3u);  // a record being appended is not one yet

  struct Case {
    const char* label;
    uint32_t record;
    uint32_t recordSize;
    bool hasArea;
  };
  const Case cases[] = {
      {"first record", 1, kRecordSize, true},
      {"last record", 3, kRecordSize, true},
      {"record 0 would lie before the first", 0, kRecordSize, false},
      {"past the last", 4, kRecordSize, false},
      {"area exactly fills the record", 3, kDoorOffset + kUserTpaRecordSize + kConfPart, true},
      {"area one byte into the next caller", 1, kDoorOffset + kUserTpaRecordSize + kConfPart - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Just the record size changes. The file size passed below is three records of that size, so
    // the record count stays 3.
    UserInfoLayout sized = l;
    sized.header.recordSize = c.recordSize;
    std::optional<uint64_t> start = sized.DoorAreaStart(c.record, sized.DirectoryEnd() + 3 * uint64_t{c.recordSize});
    if (c.hasArea) {
      EXPECT_EQ(start, sized.RecordStart(c.record) + kDoorOffset);
    } else {
      EXPECT_EQ(start, std::nullopt);
    }
  }
  EXPECT_EQ(l.DoorAreaStart(2, file.size()), AreaStart(2));
}

TEST(UserInfoLayoutTest, RefusesDamagedHeads) {
  struct Case {
    const char* label;
    std::string bytes;
    const char* says;
  };
  // The file is cut to its 16-byte header and the application count is raised, so the head
  // promises a directory that is not there.
  std::string manyApps = SmallFile().substr(0, kUserInfoHeaderSize);
  manyApps[10] = '\xFF';
  std::string sizeZero = SmallFile();
  // Bytes 12 to 15 hold the record size. Counting records divides by it, so 0 has to be refused
  // while decoding.
  std::fill(sizeZero.begin() + 12, sizeZero.begin() + 16, '\0');
  const Case cases[] = {
      {"cut header", std::string(10, '\0'), "16-byte header"},
      {"directory past the end", manyApps, "past the end"},
      {"records of size 0", sizeZero, "record size 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UserInfoLayout l;
    Status s = DecodeUserInfoLayout(std::span(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                                    c.bytes.size(), l);
    ASSERT_FALSE(s.ok());
    EXPECT_THAT(s.failure().text, HasSubstr(c.says)) << s.failure().text;
  }

  TempDir tmp;
  // The same object goes through two failed opens and must still report that it is closed.
  UserInfoFile f;
  EXPECT_FALSE(UserInfoFile::OpenHost(tmp.Path("MISSING"), f).ok());
  tmp.WriteFile("USERS.INF", manyApps);
  EXPECT_FALSE(UserInfoFile::OpenHost(tmp.Path("USERS.INF"), f).ok());
  EXPECT_FALSE(f.IsOpen());
}

TEST(UserInfoLayoutTest, AFileWithoutTheDoorsEntryHasNoDoorData) {
  UserInfoLayout l = SmallLayout();
  l.applications[1].name = "TARNWIC";  // seven letters are not the door's name
  TempDir tmp;
  tmp.WriteFile("USERS.INF", SmallFile(l));
  UserInfoFile f;
  ASSERT_TRUE(UserInfoFile::OpenHost(tmp.Path("USERS.INF"), f).ok());
  // Names do not depend on the door's entry, so ReadName works while the door area calls report
  // nothing.
  EXPECT_FALSE(f.layout().doorAreaOffset);
  EXPECT_FALSE(f.HasDoorArea(1));
  EXPECT_FALSE(f.ReadDoorArea(1));
  EXPECT_EQ(f.ReadName(1), "CALLER 1                 ");
}

// Members are destroyed in reverse order, so file goes before tmp and the directory outlives the
// open file. Keep tmp first.
struct OpenSmallFile {
  TempDir tmp;
  UserInfoFile file;
  FakeClock clock;
  std::string Path() const { return tmp.Path("USERS.INF"); }
  std::string Bytes() const { return tmp.ReadFile("USERS.INF"); }
  OpenSmallFile() {
    tmp.WriteFile("USERS.INF", SmallFile());
    // EXPECT, because a fatal assertion cannot be used in a constructor.
    EXPECT_TRUE(UserInfoFile::OpenHost(Path(), file).ok());
  }
  // Another program writing into the file behind the manager's back.
  void Poke(uint64_t at, uint8_t value) const {
    // A second descriptor, so the write does not pass through file. A failing ASSERT leaves Poke
    // but not the test that called it.
    int fd = ::open(Path().c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::pwrite(fd, &value, 1, static_cast<off_t>(at)), 1);
    ::close(fd);
  }
};

TEST(UserInfoFileTest, ReadsACallersNameAndDoorArea) {
  OpenSmallFile f;
  EXPECT_EQ(f.file.RecordCount(), 3u);
  EXPECT_EQ(f.file.ReadName(2), "CALLER 2                 ");
  EXPECT_FALSE(f.file.ReadName(0));
  EXPECT_FALSE(f.file.ReadName(4));
  std::optional<DoorArea> area = f.file.ReadDoorArea(2);
  ASSERT_TRUE(area);
  // The neighbours hold A1 and A3, so a single byte read from the wrong record would fail this.
  EXPECT_EQ(area->fixed.bytes, std::vector<uint8_t>(kUserTpaRecordSize, 0xA2));
  EXPECT_EQ(area->conferences, std::vector<uint8_t>(kConfPart, 0xA2));
  EXPECT_EQ(area->Bytes().size(), kUserTpaRecordSize + kConfPart);
  EXPECT_EQ(DoorArea::FromBytes(area->Bytes()), *area);
}

// A save changes exactly the bytes the sysop changed, and nothing else of the file.
TEST(UserInfoFileTest, SavesOnlyTheChangedBytes) {
  OpenSmallFile f;
  const std::string before = f.Bytes();
  // The save writes where these two copies differ. That is how it can leave alone a byte that the
  // host changed after the read.
  DoorArea asRead = *f.file.ReadDoorArea(2);
  DoorArea edited = asRead;
  edited.fixed.SetMsgsPerConf(250);
  edited.SetConferenceFlags(41, kConfSelected);
  edited.SetConferenceFlags(42, kConfSelected);  // past the part: not written

  // The host folds a call back into another byte of the same area meanwhile.
  f.Poke(AreaStart(2) + tpa_field::kPacketsReceived, 0x55);

  DoorAreaSaveResult r = f.file.SaveDoorArea(2, asRead, edited, f.clock, 0);
  ASSERT_EQ(r.outcome, DoorAreaSave::kSaved);
  std::string expected = before;
  expected[AreaStart(2) + tpa_field::kPacketsReceived] = 0x55;
  // 250 replaces the filler A2 A2 with FA 00.
  le::PutU16(reinterpret_cast<uint8_t*>(expected.data()) + AreaStart(2) + tpa_field::kMsgsPerConf, 250);
  expected[AreaStart(2) + kUserTpaRecordSize + 41] = kConfSelected;
  EXPECT_EQ(f.Bytes(), expected);
  ASSERT_TRUE(r.onDisk);
  EXPECT_EQ(*r.onDisk, *f.file.ReadDoorArea(2));  // the host's byte included
  EXPECT_EQ(r.onDisk->fixed.GetU8(tpa_field::kPacketsReceived), 0x55);
}

TEST(UserInfoFileTest, WritesNothingWhenASaveCannotBeSafe) {
  struct Case {
    const char* label;
    uint32_t record;
    DoorAreaSave outcome;
  };
  const Case cases[] = {
      {"the host changed a byte the sysop changed", 2, DoorAreaSave::kChangedOnDisk},
      {"another program locks the area", 2, DoorAreaSave::kLocked},
      {"record 0", 0, DoorAreaSave::kNoDoorData},
      {"past the last record", 4, DoorAreaSave::kNoDoorData},
      {"nothing changed", 2, DoorAreaSave::kUnchanged},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    OpenSmallFile f;
    // Records 0 and 4 have no area to read, so their cases pass the area of record 2; the save
    // must refuse because of the record number.
    DoorArea asRead = *f.file.ReadDoorArea(2);
    DoorArea edited = asRead;
    if (c.outcome != DoorAreaSave::kUnchanged) edited.fixed.SetMsgsPerPacket(900);
    int other = -1;
    // 900 is 0x0384, so the edit changes both filler bytes. The high byte is then A2 as read, 03
    // as edited and 01 on disk, a conflict that the save must not settle by overwriting.
    if (c.outcome == DoorAreaSave::kChangedOnDisk) f.Poke(AreaStart(2) + tpa_field::kMsgsPerPacket + 1, 0x01);
    if (c.outcome == DoorAreaSave::kLocked) {
      // A second open of the file plays the other program. That needs locks owned by the open
      // file, since locks owned by the process do not conflict within it. The locked byte, 50 into
      // the area, is not one the edit touches, yet the save must still be refused.
      other = ::open(f.Path().c_str(), O_RDWR);
      ASSERT_FALSE(LockRegion(other, static_cast<int64_t>(AreaStart(2)) + 50, 1));
    }
    const std::string before = f.Bytes();
    DoorAreaSaveResult r = f.file.SaveDoorArea(c.record, asRead, edited, f.clock, 2);
    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(f.Bytes(), before);
    if (c.outcome == DoorAreaSave::kLocked) {
      EXPECT_GE(f.clock.Ticks(), LockRetryTicks(2));  // waited the retry time
    }
    if (c.outcome == DoorAreaSave::kChangedOnDisk) {
      ASSERT_TRUE(r.onDisk);
      EXPECT_EQ(r.onDisk->fixed.GetU8(tpa_field::kMsgsPerPacket + 1), 0x01);
    }
    if (other >= 0) {
      // The lock covers only that caller's area: the next caller saves.
      DoorArea next = *f.file.ReadDoorArea(3), nextEdited = next;
      nextEdited.fixed.SetMsgsPerPacket(900);
      EXPECT_EQ(f.file.SaveDoorArea(3, next, nextEdited, f.clock, 0).outcome, DoorAreaSave::kSaved);
      ::close(other);
    }
  }
}

TEST(UserInfoFileTest, AnAreaThatDoesNotFitItsRecordIsNeverReadOrWritten) {
  UserInfoLayout l = SmallLayout();
  l.applications[1].areaOffset = kRecordSize - kUserTpaRecordSize;  // the conference part would be the next caller's
  TempDir tmp;
  tmp.WriteFile("USERS.INF", SmallFile(l));
  UserInfoFile f;
  FakeClock clock;
  ASSERT_TRUE(UserInfoFile::OpenHost(tmp.Path("USERS.INF"), f).ok());
  EXPECT_FALSE(f.layout().DoorAreaFits());
  EXPECT_FALSE(f.ReadDoorArea(1));
  DoorArea area;
  // Built by hand, as ReadDoorArea returns nothing here. SetFlags makes the copies differ, so the
  // refusal cannot come from having nothing to save.
  area.fixed.bytes.assign(kUserTpaRecordSize, 0);
  area.conferences.assign(kConfPart, 0);
  DoorArea edited = area;
  edited.fixed.SetFlags(0xFF);
  const std::string before = tmp.ReadFile("USERS.INF");
  EXPECT_EQ(f.SaveDoorArea(1, area, edited, clock, 0).outcome, DoorAreaSave::kNoDoorData);
  EXPECT_EQ(tmp.ReadFile("USERS.INF"), before);
}

}  // namespace
}  // namespace tw
