// The board tools playing the host around a call: what the door left in
// USERS.SYS folded back into the board's user files, and the next call on the
// node started from them.
#include "board/host_call.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/dos_file.h"
#include "shared/drop_file.h"
#include "shared/host_config.h"
#include "shared/user_file.h"
#include "tools/built_board.h"

namespace tw {
namespace {

HostUserData ReadNodeUsers(const BuiltBoard& b) {
  HostUserData data;
  EXPECT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  return data;
}

// What a call changes: a pointer, a host bit field, the caller's record, his
// door record and a conference's flags; the logoff blanks the drop file.
void PlayCall(BuiltBoard& b, bool storeWithUpdate) {
  HostUserData data = ReadNodeUsers(b);
  data.SetPointer(2, data.Pointer(2) + 7);
  data.SetHostBit(HostField::kScan, 3, !data.HostBit(HostField::kScan, 3));
  data.user.SetNumberOfCalls(static_cast<uint16_t>(data.user.NumberOfCalls() + 1));
  data.tpa.SetMsgsPerConf(9);
  data.SetConferenceFlags(4, 0x07);
  if (storeWithUpdate) {
    ASSERT_TRUE(WriteUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  } else {
    ASSERT_TRUE(CreateUserFile(b.fs, b.layout.nodeDosDir + "\\USERS.SYS", data));
  }
  HostDropFile drop;
  ASSERT_TRUE(ReadHostDropFile(b.fs, drop).ok());
  MarkCallerGone(drop, false);
  ASSERT_TRUE(WriteHostDropFile(b.fs, b.layout.nodeDosDir, drop));
}

TEST(HostCall, TheNextCallSeesWhatTheDoorStoredOnlyWhenItWasUpdated) {
  struct Case {
    const char* name;
    bool updated;
  };
  for (const Case& c : {Case{"updated by the door", true}, Case{"left alone", false}}) {
    SCOPED_TRACE(c.name);
    BuiltBoard b;
    const HostUserData before = ReadNodeUsers(b);
    PlayCall(b, c.updated);
    bool folded = !c.updated;
    Status s = HostFoldBack(b.fs, b.layout.nodeDosDir, folded);
    ASSERT_TRUE(s.ok()) << s.failure().text;
    EXPECT_EQ(folded, c.updated);

    ASSERT_TRUE(HostStartNextCall(b.fs, b.layout.nodeDosDir, TestBoardNow() + 3600).ok());
    const HostUserData next = ReadNodeUsers(b);
    EXPECT_EQ(next.header.updated, 0);
    EXPECT_EQ(next.Pointer(2), before.Pointer(2) + (c.updated ? 7 : 0));
    EXPECT_EQ(next.HostBit(HostField::kScan, 3), before.HostBit(HostField::kScan, 3) != c.updated);
    EXPECT_EQ(next.user.NumberOfCalls(), before.user.NumberOfCalls() + (c.updated ? 1 : 0));
    EXPECT_EQ(next.tpa.MsgsPerConf(), c.updated ? 9 : before.tpa.MsgsPerConf());
    EXPECT_EQ(next.ConferenceFlags(4), c.updated ? 0x07 : before.ConferenceFlags(4));

    // A drop file for a caller again: his name and record, the logon moved on.
    HostDropFile drop;
    ASSERT_TRUE(ReadHostDropFile(b.fs, drop).ok());
    EXPECT_EQ(drop.FullName().substr(0, b.layout.callerName.size()), b.layout.callerName);
    EXPECT_EQ(drop.RecordNumber(), b.layout.callerRecord);
    EXPECT_EQ(drop.LogonTimeText(), "13:00");
  }
}

TEST(HostCall, AGuestCallIsRefusedForTheSysopAndANetworkSysop) {
  struct Case {
    const char* name;
    bool sysop, netSysop, started;
  };
  for (const Case& c : {Case{"an ordinary caller", false, false, true}, Case{"the sysop", true, false, false},
                        Case{"a network sysop", false, true, false}}) {
    SCOPED_TRACE(c.name);
    BoardOptions o = SmallBoardOptions();
    o.sysop = c.sysop;
    o.caller.netSysop = c.netSysop;
    BuiltBoard b(o);
    HostDropFile gone;
    ASSERT_TRUE(ReadHostDropFile(b.fs, gone).ok());
    MarkCallerGone(gone, false);
    ASSERT_TRUE(WriteHostDropFile(b.fs, b.layout.nodeDosDir, gone));

    EXPECT_EQ(HostStartNextCall(b.fs, b.layout.nodeDosDir, TestBoardNow(), true).ok(), c.started);
    // Refused: the drop file still says the caller is gone, so no door starts a call on it.
    HostDropFile drop;
    ASSERT_TRUE(ReadHostDropFile(b.fs, drop).ok());
    EXPECT_EQ(drop.FullName().find_first_not_of(" ") != std::string::npos, c.started);
  }
}

TEST(HostCall, EveryNodeOfABoardTakesACallOfItsOwn) {
  BoardOptions o = SmallBoardOptions();
  o.multiNode = true;
  o.nodes = 3;
  o.node = 2;
  BuiltBoard b(o);
  for (int node = 1; node <= 3; ++node) {
    SCOPED_TRACE(node);
    DosFileSystem fs;
    fs.MapDrive('C', b.layout.driveC);
    fs.SetCurrentFromHost(b.layout.driveC + "/PCB/NODE" + std::to_string(node));
    HostConfig host;
    ASSERT_TRUE(ReadHostConfig(fs, host).ok());
    EXPECT_EQ(host.nodeNumber, node);
    EXPECT_EQ(host.callerLogName, "C:\\PCB\\CALLER" + std::to_string(node));
    ASSERT_TRUE(HostStartNextCall(fs, "C:\\PCB\\NODE" + std::to_string(node), TestBoardNow(), true).ok());
  }
  // The board's own PCBOARD.DAT is still the caller's node's.
  DosFileSystem home;
  home.MapDrive('C', b.layout.driveC);
  home.SetCurrentFromHost(b.layout.driveC + "/PCB");
  HostConfig host;
  ASSERT_TRUE(ReadHostConfig(home, host).ok());
  EXPECT_EQ(host.nodeNumber, 2);
}

TEST(HostCall, ANodeWithoutTheHostsStoreIsReported) {
  BuiltBoard b;
  std::remove((b.layout.driveC + "/PCB/HOST/NODE1/PCBOARD.SYS").c_str());
  Status s = HostStartNextCall(b.fs, b.layout.nodeDosDir, TestBoardNow());
  ASSERT_FALSE(s.ok());
  EXPECT_NE(s.failure().text.find("PCBOARD.SYS"), std::string::npos) << s.failure().text;
}

}  // namespace
}  // namespace tw
