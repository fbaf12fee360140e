/*
 * Checks the F and B commands, which switch the new-files scan and the bulletin scan. Each case
 * offers or withholds what the command needs, runs it through RunCommand, and compares the reply,
 * the flag, the user file and an old packet. These must move together: either the flag flips, is
 * saved and the packet goes, or a refusal leaves all three as they were.
 */
#include "door/commands/scan_toggles.h"

#include <gtest/gtest.h>

#include "door/command_loop.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

// Conference 1 selects file directory 1 and bulletin 1 when asked for.
void OfferFilesAndBulletins(DoorFixture& f, bool files, bool bulletins) {
  DoorConfig& c = f.call.config;
  if (files) {
    // Directory 1 is the second bit here, whereas bulletin 1 below is the first bit of its map.
    // The length of 1 makes the conference's part of the map that single byte.
    c.fileSelection = {0x02};
    c.conferences[1].fileMapLength = 1;
  }
  if (bulletins) {
    c.bulletinSelection = {0x01};
    c.conferences[1].bulletinMapLength = 1;
  }
}

TEST(ScanToggles, FlipTheFlagSaveAndDropTheWaitingPacketOrSayTheyAreNotAvailable) {
  struct Case {
    const char* name;
    char command;
    bool available;
    bool onBefore;
    // The complete output, colours included. The F replies say File when switching on and Files
    // when switching off, and both are matched to the byte.
    const char* said;
  } cases[] = {
      {"F on", 'F', true, false, "\r\n\r\n\x1b[0;40;1;37mNew File Scan ON\r\n\x1b[0;40;37m"},
      {"F off", 'F', true, true, "\r\n\r\n\x1b[0;40;1;37mNew Files Scan OFF\r\n\x1b[0;40;37m"},
      {"F without file directories", 'F', false, true,
       "\r\n\x1b[0;40;1;31mSorry, Files are not available!\r\n\x1b[0;40;37m"},
      {"B on", 'B', true, false, "\r\n\r\n\x1b[0;40;1;37mBulletin Scan ON\r\n\x1b[0;40;37m"},
      {"B off", 'B', true, true, "\r\n\r\n\x1b[0;40;1;37mBulletin Scan OFF\r\n\x1b[0;40;37m"},
      {"B without bulletins", 'B', false, false,
       "\r\n\x1b[0;40;1;31mSorry, Bulletins are not available!\r\n\x1b[0;40;37m"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.call.state.ansi = true;
    // The other scan is always on offer, so only the command's own list decides.
    OfferFilesAndBulletins(f, c.command == 'B' || c.available, c.command == 'F' || c.available);
    UserTpaRecord& tpa = f.call.user.tpa;
    if (c.command == 'F') tpa.SetNewFilesScan(c.onBefore);
    if (c.command == 'B') tpa.SetBulletinScan(c.onBefore);
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    // A packet an earlier D left holds the old choice: a change drops it.
    const std::string packet = "c/PCB/NODE1/" + f.call.packets.qwkPacketName;
    f.tmp.WriteFile(packet, "an earlier packet");
    // Taken before the command runs, so a refused command can be shown to have left the file as it
    // was.
    const std::string stored = f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS");

    EXPECT_TRUE(RunCommand(f.call, c.command, ' ')) << c.name;

    EXPECT_EQ(line.output(), c.said) << c.name;
    bool now = c.command == 'F' ? tpa.NewFilesScan() : tpa.BulletinScan();
    // An unavailable scan keeps its flag, even one that was on.
    EXPECT_EQ(now, c.available ? !c.onBefore : c.onBefore) << c.name;
    EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS") != stored, c.available) << c.name;
    EXPECT_EQ(!f.tmp.Exists(packet), c.available) << c.name;
    HostUserData reread = f.call.user;
    ASSERT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", reread).ok());
    EXPECT_EQ(c.command == 'F' ? reread.tpa.NewFilesScan() : reread.tpa.BulletinScan(), now) << c.name;
  }
}

}  // namespace
}  // namespace tw
