// A caller's door record edited with the real sysman on a pty; the host
// builds the next call's USERS.SYS from USERS.INF; the door's D follows it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "board/host_call.h"
#include "e2e/door_run.h"
#include "shared/format.h"
#include "shared/host_config.h"
#include "shared/host_users.h"
#include "shared/user_info_file.h"
#include "test_support/watched_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;


TEST(UserRecordNextCall, TheDoorFollowsTheEditedRecord) {
  BoardOptions o = RemoteCallerBoard();
  o.graphics = false;
  o.selection = {"A", "S", "-", "-", "S"};
  DoorRun run(o);
  DosFileSystem fs = BoardFiles(run.layout);

  // The sysop's edit in sysman's user editor: the caller found by name, at
  // most 3 messages per conference, conference 3 selected and 4 dropped.
  {
    auto sysman = run.StartProgram("sysman", {}, kXterm);
    PtySession& s = *sysman;
    WatchedScreen w(s);
    ASSERT_TRUE(w.Shows("Main Menu")) << s.Output();
    s.Send("b");
    ASSERT_TRUE(w.Shows("Edit Tarnwick User Record"));
    s.Send(
        "\x1b"
        "f");  // Alt-F
    ASSERT_TRUE(w.Shows("User Name to Find ?"));
    s.Send(run.layout.callerName + "\r");
    ASSERT_TRUE(w.Shows(Format("Record %5d of", run.layout.callerRecord)));
    s.Send(Repeat(kXtermDown, 5) + "3    ");
    s.Send(kXtermF2);
    ASSERT_TRUE(w.Shows("Num    Conference"));
    s.Send(Repeat(kXtermDown, 3) + "S   " + kXtermDown + "    ");
    s.Send(kXtermPgDn);
    ASSERT_TRUE(w.Shows("Save Record to Disk ?"));
    s.Send("\r");
    ASSERT_TRUE(w.Shows(Format("Record %5d of", run.layout.callerRecord + 1)));
    SendEsc(s);
    ASSERT_TRUE(w.Shows("Main Menu"));
    SendEsc(s);
    ASSERT_EQ(s.Wait(), 0) << s.Output();
  }
  ASSERT_TRUE(HostPrepareNextCall(fs, run.layout.nodeDosDir).ok());

  PtySession& door = run.Start();
  ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
  ASSERT_TRUE(run.Type("\r", kPrompt));
  ASSERT_TRUE(run.Type("d\r", kReceiveQuestion, 15000)) << door.SinceMark();
  const std::string scan = door.SinceMark();
  EXPECT_THAT(scan, HasSubstr("Messages per Conference: 3")) << scan;
  EXPECT_TRUE(ScanListed(scan, 0, run.layout.conferences[0].name)) << scan;
  EXPECT_TRUE(ScanListed(scan, 3, run.layout.conferences[3].name)) << scan;
  EXPECT_FALSE(ScanListed(scan, 4, run.layout.conferences[4].name)) << scan;
  ASSERT_TRUE(run.Type("n\r", kPause));
  ASSERT_TRUE(run.Type("\r", kPrompt));
  ASSERT_TRUE(run.Type("g\r", "Thanks for Calling, "));
  EXPECT_EQ(door.Wait(), 0);

  // The host folds the call back: USERS.INF now holds what the door stored.
  ASSERT_TRUE(HostFoldCallBack(fs, run.layout.nodeDosDir).ok());
  HostUserData stored;
  ASSERT_TRUE(run.ReadStoredUser(stored));
  HostConfig host;
  ASSERT_TRUE(ReadHostConfig(fs, host).ok());
  UserInfoFile info;
  ASSERT_TRUE(UserInfoFile::Open(fs, host.userInfoFile, info).ok());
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
