/*
 * Follows one caller of a built board through the host's user files, each lookup supplying the key
 * for the next, and compares the door area found at the end with the one in USERS.SYS. A separate
 * test encodes a user entry into a prefilled record to show which bytes are left alone.
 */
#include "shared/host_users.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/host_config.h"
#include "shared/user_file.h"
#include "shared/user_info_file.h"
#include "tools/built_board.h"

namespace tw {
namespace {

// The way the manager reaches a caller's door record: the name index gives the
// record in USERS, which names the record in USERS.INF; the door area there is
// what the host hands the door in USERS.SYS.
TEST(HostUsersTest, LeadFromTheNameIndexToTheCallersDoorRecord) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  HostConfig hc;
  ASSERT_TRUE(ReadHostConfig(b.fs, hc).ok());

  // Names are stored padded with spaces to 25 characters, so the search must pad too. A longer
  // caller name would make the subtraction wrap.
  const std::string padded = b.layout.callerName + std::string(25 - b.layout.callerName.size(), ' ');
  // Zero stands for not found. If the name occurred more than once, the last entry would win.
  uint16_t userRecord = 0;
  for (const NameIndexEntry& e : ReadNameIndex(b.fs, NameIndexFileName(hc.userIndexDir, padded[0]))) {
    if (e.name == padded) userRecord = e.userRecord;
  }
  ASSERT_EQ(userRecord, b.layout.callerRecord);

  HostUserFile users;
  ASSERT_TRUE(users.Open(b.fs, hc.homePath));
  ASSERT_GE(users.RecordCount(), static_cast<uint64_t>(userRecord));
  // The index counts user records from one, Read counts from zero.
  std::optional<HostUserEntry> user = users.Read(userRecord - 1u);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->name, padded);
  EXPECT_EQ(user->securityLevel, 20);
  // The record count is itself one past the last record, so this read must yield nothing.
  EXPECT_FALSE(users.Read(users.RecordCount()));

  UserInfoFile info;
  ASSERT_TRUE(UserInfoFile::Open(b.fs, hc.userInfoFile, info).ok());
  EXPECT_EQ(info.ReadName(user->infoRecord), padded);
  std::optional<DoorArea> area = info.ReadDoorArea(user->infoRecord);
  ASSERT_TRUE(area);

  HostUserData sys;
  ASSERT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, sys).ok());
  EXPECT_EQ(area->fixed.bytes, sys.tpa.bytes);
  for (int c = 0; c < sys.header.conferenceAreas; ++c) {
    EXPECT_EQ(area->ConferenceFlags(static_cast<size_t>(c)), sys.ConferenceFlags(c)) << c;
  }
  // USERS.SYS names where the area lies.
  EXPECT_EQ(static_cast<uint64_t>(sys.header.applicationDataOffset),
            info.layout().DoorAreaStart(user->infoRecord, std::filesystem::file_size(b.layout.hostUserInfo)));
}

TEST(HostUsersTest, EncodingARecordKeepsTheHostsOtherBytes) {
  uint8_t record[kHostUserRecordSize];
  std::fill(std::begin(record), std::end(record), 0x5A);
  // The second member, nameArea, is left empty here. Decoding fills it with the 25 characters of
  // the name and the byte behind them, which still holds the 0x5A fill.
  HostUserEntry e{"JOHN SMITH", "", 30, 12};
  e.EncodeInto(record);
  HostUserEntry back = HostUserEntry::Decode(record);
  EXPECT_EQ(back.name, "JOHN SMITH               ");
  EXPECT_EQ(back.nameArea, back.name + "\x5A");
  EXPECT_EQ(back.securityLevel, 30);
  EXPECT_EQ(back.infoRecord, 12u);
  // These bytes belong to no field of the entry; a field written too wide or at a wrong offset
  // could overwrite them.
  EXPECT_EQ(record[106], 0x5A);
  EXPECT_EQ(record[108], 0x5A);
  EXPECT_EQ(record[384], 0x5A);
  EXPECT_EQ(record[389], 0x5A);
}

}  // namespace
}  // namespace tw
