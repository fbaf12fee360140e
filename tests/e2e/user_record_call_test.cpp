// A caller's door record edited in USERS.INF, as the manager edits it; the
// host builds the next call's USERS.SYS from it; the door's D follows it.
#include <gtest/gtest.h>

#include <string>

#include "board/host_call.h"
#include "e2e/door_run.h"
#include "shared/host_config.h"
#include "sysman/user_record.h"

namespace tw {
namespace {

constexpr char kPrompt[] = "min. left) Tarnwick Command?";
constexpr char kPause[] = "Press (Enter) to Continue?";
constexpr char kQuestion[] = "[Y]es, [N]o, [G]oodbye When Done? ";

// The scan's line of a conference: its number right-aligned in 5, two blanks, its name.
bool Scanned(const std::string& out, int number, const std::string& name) {
  char head[16];
  std::snprintf(head, sizeof head, "%5d  ", number);
  return out.find(head + name) != std::string::npos;
}

TEST(UserRecordNextCall, TheDoorFollowsTheEditedRecord) {
  BoardOptions o = RemoteCallerBoard();
  o.graphics = false;
  o.selection = {"A", "S", "-", "-", "S"};
  DoorRun run(o);
  DosFileSystem fs;
  fs.MapDrive('C', run.layout.driveC);
  fs.SetCurrentFromHost(run.layout.nodeDir);

  // The sysop's edit: at most 3 messages per conference, conference 4 dropped, 3 selected.
  {
    HostConfig host;
    ASSERT_FALSE(ReadHostConfig(fs, host));
    HostUserFile users;
    UserInfoFile info;
    ASSERT_TRUE(users.Open(fs, host.homePath));
    ASSERT_FALSE(UserInfoFile::Open(fs, host.userInfoFile, info));
    std::optional<UserRecordView> v = LoadUserRecord(users, info, static_cast<uint64_t>(run.layout.callerRecord) - 1);
    ASSERT_TRUE(v && v->hasDoorData);
    FixedViewFields f = FixedViewFieldsFrom(v->working.fixed);
    f.msgsPerConf = "3";
    StoreFixedView(f, v->working.fixed);
    v->working.SetConferenceFlags(4, StoreConferenceLetters("    ", v->working.ConferenceFlags(4)));
    v->working.SetConferenceFlags(3, StoreConferenceLetters("S   ", v->working.ConferenceFlags(3)));
    FakeClock clock;
    ASSERT_TRUE(SaveUserRecord(info, *v, clock, 0).saved);
  }
  ASSERT_FALSE(HostPrepareNextCall(fs, run.layout.nodeDosDir));

  PtySession& door = run.Start();
  ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
  ASSERT_TRUE(run.Type("\r", kPrompt));
  ASSERT_TRUE(run.Type("d\r", kQuestion, 15000)) << door.SinceMark();
  const std::string scan = door.SinceMark();
  EXPECT_NE(scan.find("Messages per Conference: 3"), std::string::npos) << scan;
  EXPECT_TRUE(Scanned(scan, 0, run.layout.conferences[0].name)) << scan;
  EXPECT_TRUE(Scanned(scan, 3, run.layout.conferences[3].name)) << scan;
  EXPECT_FALSE(Scanned(scan, 4, run.layout.conferences[4].name)) << scan;
  ASSERT_TRUE(run.Type("n\r", kPause));
  ASSERT_TRUE(run.Type("\r", kPrompt));
  ASSERT_TRUE(run.Type("g\r", "Thanks for Calling, "));
  EXPECT_EQ(door.Wait(), 0);

  // The host folds the call back: USERS.INF now holds what the door stored.
  ASSERT_FALSE(HostFoldCallBack(fs, run.layout.nodeDosDir));
  HostUserData stored;
  ASSERT_TRUE(run.ReadStoredUser(stored));
  HostConfig host;
  ASSERT_FALSE(ReadHostConfig(fs, host));
  UserInfoFile info;
  ASSERT_FALSE(UserInfoFile::Open(fs, host.userInfoFile, info));
  HostUserFile users;
  ASSERT_TRUE(users.Open(fs, host.homePath));
  std::optional<DoorArea> area =
      info.ReadDoorArea(users.Read(static_cast<uint64_t>(run.layout.callerRecord) - 1)->infoRecord);
  ASSERT_TRUE(area);
  EXPECT_EQ(area->fixed.bytes, stored.tpa.bytes);
  EXPECT_EQ(area->fixed.MsgsPerConf(), 3);
}

}  // namespace
}  // namespace tw
