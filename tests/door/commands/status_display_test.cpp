/*
 * Checks the caller's statistics screen, shown by the V command. Two cases fill the user record
 * and the configuration in opposite ways, one bare and one with nearly everything set, and compare
 * the complete output. The user file is read before and after, since showing the status must not
 * change it.
 */
#include "door/commands/status_display.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/command_loop.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

TEST(ShowStatus, PrintsTheCallersStatisticsAndSettings) {
  struct Case {
    const char* name;
    std::function<void(DoorFixture&)> setUp;
    const char* shown;
  } cases[] = {
      {"a new caller on defaults, nothing on offer", [](DoorFixture&) {},
       "\r\n\r\n    Last QWK On: None\r\n"
       "Number of Qwk's: 0\r\nNumber of Rep's: 0\r\n    Compression: ZIP\r\n       Protocol: None\r\n"
       "   Max QWK Size: Unlimited\r\n"
       "  Msgs per Conf: Default   (200) for your Baud Rate.\r\n"
       "   Msgs per Pkt: Default   (32767) for your Baud Rate.\r\n"
       "  New File Scan: Unavailable\r\n  Bulletin Scan: Unavailable\r\n Pkts w/ 0 Msgs: No\r\n\r\n"},
      {"a network sysop with a packet this year and limits of his own",
       [](DoorFixture& f) {
         UserTpaRecord& t = f.call.user.tpa;
         t.SetNetSysop(true);
         // Converted from local time through the fixture's clock, and expected back as 03/07/26
         // and 09:05.
         t.SetLastPacketTime(static_cast<uint32_t>(f.clock.FromLocal({2026, 3, 7, 9, 5, 0})));
         t.SetPacketsReceived(12);
         t.SetRepliesSent(3);
         // An index into the archiver table below, so 1 shows ARJ; the new caller's 0 shows ZIP.
         t.SetCompressionMethod(1);
         // The letter is looked up among the configured protocols and shown with its name. A
         // caller without one gets None.
         t.SetDefaultProtocol('X');
         // The largest 16-bit value, which must be printed as unsigned.
         t.SetPacketSizeLimit(65535);
         t.SetMsgsPerConf(25);
         t.SetMsgsPerPacket(400);
         // One scan is on and the other off, so exchanging them would show. Both also need the
         // selection maps below, without which they read Unavailable. On is padded to the width of
         // Off.
         t.SetNewFilesScan(true);
         t.SetBulletinScan(false);
         t.SetEmptyPackets(true);
         f.call.config.fileSelection = {0x01};
         f.call.config.bulletinSelection = {0x01};
         f.call.config.conferences[0].fileMapLength = 1;
         f.call.config.conferences[0].bulletinMapLength = 1;
       },
       "\r\n\r\n         Status: Network Sysop\r\n    Last QWK On: 03/07/26\r\n             At: 09:05\r\n"
       "Number of Qwk's: 12\r\nNumber of Rep's: 3\r\n    Compression: ARJ\r\n       Protocol: (X) Xmodem\r\n"
       "   Max QWK Size: 65535 K\r\n  Msgs per Conf: 25\r\n   Msgs per Pkt: 400\r\n"
       "  New File Scan: On \r\n  Bulletin Scan: Off\r\n Pkts w/ 0 Msgs: Yes\r\n\r\n"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    f.call.config.general.archivers[0].name = "ZIP";
    f.call.config.general.archivers[1].name = "ARJ";
    f.call.config.protocols = {{"A", "Zmodem", "sz #F#", "rz", "N"}, {"X", "Xmodem", "sx #F#", "rx #F#", "N"}};
    c.setUp(f);
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    const std::string stored = f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS");

    EXPECT_TRUE(RunCommand(f.call, 'V', ' '));

    EXPECT_EQ(line.output(), c.shown) << c.name;
    EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS"), stored) << c.name;  // V writes nothing
  }
}

}  // namespace
}  // namespace tw
