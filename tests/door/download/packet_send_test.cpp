/*
 * Drives SendPacket over a call that already has a scanned packet waiting, and checks what each
 * outcome leaves behind in memory, in USERS.SYS, in the work directory and in the caller log.
 * ScannedCall sets up that state, and each test then picks a path: a remote line leads to a
 * protocol run as a child process, a local login to a copy into a directory. Success makes the
 * scanned pointers permanent and moves on to a new packet name, while failure brings back the
 * stored pointers and keeps the packet under its name. The last tests check the packet name and
 * transfer time arithmetic by themselves.
 */
#include "door/download/packet_send.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/call/work_dir.h"
#include "door/download/pointer_file.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// Lists the pointers in conference order. The length comes from the user header, so comparing with
// a four-element list also fails if the number of areas is not 4.
std::vector<int32_t> Pointers(const HostUserData& user) {
  std::vector<int32_t> out;
  for (int conf = 0; conf < user.header.conferenceAreas; ++conf) out.push_back(user.Pointer(conf));
  return out;
}

// The two lists differ at conferences 0, 1 and 3, so a mix-up of stored and scanned values shows.
// Conference 2 has 30 in both, as one where the scan found nothing new.
const std::vector<int32_t> kStoredPointers = {10, 20, 30, 40};
const std::vector<int32_t> kScannedPointers = {11, 25, 30, 47};

// A call after a scan and the archiver: USERS.SYS holds the pointers as the
// call began, memory and the pointer file the scanned ones, and the packet
// is in the work directory.
struct ScannedCall {
  ScannedCall() {
    for (int conf = 0; conf < 4; ++conf) f.call.user.SetPointer(conf, kStoredPointers[static_cast<size_t>(conf)]);
    // Must come before the second loop: the user file has to keep 10, 20, 30, 40 while memory
    // moves on, or a failed send would have no older pointers to return to.
    f.WriteUserFile();
    EnterWorkDir(f.call);
    for (int conf = 0; conf < 4; ++conf) f.call.user.SetPointer(conf, kScannedPointers[static_cast<size_t>(conf)]);
    // Conferences 1 and 3 belong to the waiting packet, while 0 counts as delivered earlier in the
    // call. A delivery must add 1 and 3 to the delivered set without losing 0.
    f.call.user.SetWorkBit(WorkField::kScanned, 1);
    f.call.user.SetWorkBit(WorkField::kScanned, 3);
    f.call.user.SetWorkBit(WorkField::kDelivered, 0);
    EXPECT_TRUE(WritePointerFile(f.call));
    f.call.config.protocols = {{"A", "Zmodem", "sz -b #F#", "rz", "N"}};
    f.call.user.tpa.SetDefaultProtocol('A');
    f.call.state.params.transferRate = 1320;
  }

  // The packet under the call's current packet name.
  DirEntry PutPacket(int64_t size = 66000) {
    // The bare name given to Stat below is found only because the constructor has already entered
    // the work directory. Calling this again after a delivery creates the file under the advanced
    // name.
    f.tmp.WriteFile("c/TWORK/" + f.call.packets.qwkPacketName, std::string(static_cast<size_t>(size), 'q'));
    return *f.fs.Stat(f.call.packets.qwkPacketName);
  }
  FakeCallerLine& Remote() {
    FakeCallerLine& line = f.UseRemoteLine();
    // Arbitrary but distinct descriptors, so a test can tell that the protocol got the caller's
    // line as its stdin.
    line.SetChildFds(5, 6);
    return line;
  }
  HostUserData Stored() {
    HostUserData stored = f.call.user;
    EXPECT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", stored).ok());
    return stored;
  }
  bool PacketInWorkDir(const std::string& name) { return f.tmp.Exists("c/TWORK/" + name); }
  std::string Screen() { return f.ScreenText(); }

  DoorFixture f;
};

TEST(SendPacket, DeliveredPacketMakesThePointersPermanent) {
  ScannedCall s;
  DoorFixture& f = s.f;
  FakeCallerLine& line = s.Remote();
  DirEntry packet = s.PutPacket();
  bool lineSuspended = false;
  // The suspension is sampled inside the child's action because it holds only while the child
  // runs; after SendPacket returns the line is open again.
  f.children.Script({0, "", [&](const ChildLaunch&) { lineSuspended = line.IsSuspended(); }});

  EXPECT_EQ(SendPacket(f.call, AfterDownload::kStay, packet), 1);

  ASSERT_EQ(f.children.runs().size(), 1u);
  EXPECT_EQ(f.children.runs()[0].argv, (std::vector<std::string>{"sz", "-b", "TARNWICK.QWK"}));
  EXPECT_EQ(f.children.runs()[0].stdinFd, 5);
  EXPECT_TRUE(lineSuspended);  // the protocol owns the line while it runs
  EXPECT_TRUE(line.IsOpen());  // and the door takes it back afterwards
  EXPECT_TRUE(f.call.state.portOpen);
  EXPECT_GE(line.stats.flushes, 1);

  const std::string out = line.output();
  EXPECT_THAT(out, HasSubstr("Protocol Type: Zmodem\r\n  Packet Size: 66000 Bytes\r\n"));
  EXPECT_THAT(out, HasSubstr("  Packet Time: 5.0 minutes\r\n  Packet Name: TARNWICK.QWK\r\n"
                             "(Ctrl-X) Aborts Transfer\r\n\r\n"));
  EXPECT_THAT(out, HasSubstr("\r\n\r\nDownload was Successful!\r\nUpdating Message Pointers...\r\n\r\n"));
  EXPECT_THAT(f.CallerLog(), HasSubstr("(D) TARNWICK.QWK  Completed using A"));

  HostUserData stored = s.Stored();
  EXPECT_EQ(Pointers(stored), kScannedPointers);
  EXPECT_EQ(stored.tpa.PacketsReceived(), 1);
  EXPECT_EQ(stored.tpa.LastPacketTime(), static_cast<uint32_t>(f.clock.Now()));
  // Delivery merges the scanned bits into the delivered ones: 0 was set before, 1 and 3 come from
  // this packet, and 2 stays clear because it was never scanned.
  EXPECT_TRUE(f.call.user.WorkBit(WorkField::kDelivered, 0));
  EXPECT_TRUE(f.call.user.WorkBit(WorkField::kDelivered, 1));
  EXPECT_TRUE(f.call.user.WorkBit(WorkField::kDelivered, 3));
  EXPECT_FALSE(f.call.user.WorkBit(WorkField::kDelivered, 2));
  EXPECT_FALSE(s.PacketInWorkDir("TARNWICK.QWK"));
  EXPECT_EQ(f.call.packets.qwkPacketName, "TARNWICK.QW0");

  // The next packets of the call get new names.
  EXPECT_EQ(SendPacket(f.call, AfterDownload::kStay, s.PutPacket()), 1);
  EXPECT_EQ(f.call.packets.qwkPacketName, "TARNWICK.QW1");
  EXPECT_EQ(f.children.runs()[1].argv.back(), "TARNWICK.QW0");
  EXPECT_EQ(s.Stored().tpa.PacketsReceived(), 2);
}

TEST(SendPacket, AbortedTransferDropsTheScannedPointers) {
  ScannedCall s;
  DoorFixture& f = s.f;
  FakeCallerLine& line = s.Remote();
  DirEntry packet = s.PutPacket();
  // Exit status 1 stands for a failed transfer. SendPacket still returns 1, since that value says
  // a transfer was attempted, not that it succeeded; the outcome is read from the pointers and the
  // log.
  f.children.Script({1, "", nullptr});

  EXPECT_EQ(SendPacket(f.call, AfterDownload::kStay, packet), 1);

  EXPECT_THAT(line.output(),
              HasSubstr("\r\n\r\nError Transfering Packet!!\a\a\r\nMessage Pointers NOT Updated...\r\n\r\n"));
  EXPECT_THAT(f.CallerLog(), HasSubstr("(D) TARNWICK.QWK  Aborted using A"));
  EXPECT_EQ(Pointers(f.call.user), kStoredPointers);
  EXPECT_EQ(f.call.user.tpa.PacketsReceived(), 0);
  // Conference 1 was in the packet but did not arrive, so it must not count as delivered, or a
  // later scan in this call would skip it.
  EXPECT_FALSE(f.call.user.WorkBit(WorkField::kDelivered, 1));
  EXPECT_TRUE(s.PacketInWorkDir("TARNWICK.QWK"));  // offered again, under the same name
  EXPECT_EQ(f.call.packets.qwkPacketName, "TARNWICK.QWK");
  EXPECT_TRUE(line.IsOpen());
}

TEST(SendPacket, RefusedBeforeTheTransfer) {
  struct Case {
    const char* name;
    int16_t minutesAllowed;  // the call began now: minutes left is this - 1
    uint16_t rate;
    bool protocols;
    const char* said;
  } cases[] = {
      {"6 minutes left for 5.0 minutes", 7, 1320, true, "Sorry, not enough time left for Transfer..."},
      {"rate 0 counts as the slowest", 60, 0, true, "Sorry, not enough time left for Transfer..."},
      {"no protocol", 60, 1320, false, "No Transfer Protocol Selected for Transfer!\r\n\r\n"},
  };
  for (const auto& c : cases) {
    // A refusal also resets the pointers in memory, so state carried over from one case would hide
    // a failure in the next.
    ScannedCall s;  // a fresh call for each case
    DoorFixture& f = s.f;
    FakeCallerLine& line = s.Remote();
    f.call.drop.SetU16(drop_field::kMinutesAllowed, static_cast<uint16_t>(c.minutesAllowed));
    f.call.state.params.transferRate = c.rate;
    if (!c.protocols) f.call.config.protocols.clear();
    line.QueueInput("\r");  // Enter at the protocol question, if it comes

    // 0 means that no transfer was started. The packet needs 66000 / 1320 = 50 tenths, or 5.0
    // minutes, yet 6 minutes left are refused, so some spare time is required beyond the transfer
    // itself.
    EXPECT_EQ(SendPacket(f.call, AfterDownload::kStay, s.PutPacket()), 0) << c.name;

    EXPECT_THAT(line.output(), HasSubstr(c.said)) << c.name;
    EXPECT_TRUE(f.children.runs().empty()) << c.name;
    EXPECT_EQ(line.stats.closes, 0) << c.name;
    EXPECT_EQ(Pointers(f.call.user), kStoredPointers) << c.name;
    EXPECT_TRUE(s.PacketInWorkDir("TARNWICK.QWK")) << c.name;
  }
}

TEST(SendPacket, SevenMinutesAreEnoughFor66000BytesAt1320) {
  ScannedCall s;
  DoorFixture& f = s.f;
  s.Remote();
  f.call.drop.SetU16(drop_field::kMinutesAllowed, 8);
  EXPECT_EQ(SendPacket(f.call, AfterDownload::kStay, s.PutPacket()), 1);
  EXPECT_EQ(f.children.runs().size(), 1u);
}

TEST(SendPacket, ACommandLineThatDoesNotFitIsNotRun) {
  ScannedCall s;
  DoorFixture& f = s.f;
  FakeCallerLine& line = s.Remote();
  // With #F# replaced by the 12 characters of TARNWICK.QWK the command is 120 + 1 + 12 = 133
  // characters long. It is treated as an aborted transfer, returning 1 with a log line, and not as
  // a refusal.
  f.call.config.protocols[0].transmitCommand = std::string(120, 's') + " #F#";
  EXPECT_EQ(SendPacket(f.call, AfterDownload::kStay, s.PutPacket()), 1);
  EXPECT_TRUE(f.children.runs().empty());
  EXPECT_EQ(line.stats.closes, 0);
  EXPECT_THAT(f.CallerLog(), HasSubstr("(D) TARNWICK.QWK  Aborted using A"));
  EXPECT_EQ(Pointers(f.call.user), kStoredPointers);
}

TEST(SendPacket, LocalCopyToTheDownloadsDirectory) {
  struct Case {
    const char* name;
    bool goodbye;
    const char* typed;  // nullptr: nothing may be asked
    const char* lands;  // host directory under c/
  } cases[] = {
      {"Enter takes the configured place", false, "\r", "DOWN"},
      {"a typed directory, one backslash dropped", false, "c:\\other\\\r", "OTHER"},
      {"goodbye asks nothing", true, nullptr, "DOWN"},
  };
  for (const auto& c : cases) {
    // Remote() is not called, so the login is local and SendPacket copies the packet instead of
    // running a protocol.
    ScannedCall s;
    DoorFixture& f = s.f;
    f.tmp.MakeDir("c/DOWN");
    f.tmp.MakeDir("c/OTHER");
    f.call.config.general.localDownloadsDir = "C:\\DOWN\\";
    DirEntry packet = s.PutPacket(1000);
    if (c.typed != nullptr) f.keyboard.PushText(c.typed);

    EXPECT_EQ(SendPacket(f.call, c.goodbye ? AfterDownload::kGoodbye : AfterDownload::kStay, packet), 1) << c.name;

    EXPECT_EQ(f.tmp.ReadFile(std::string("c/") + c.lands + "/TARNWICK.QWK"), std::string(1000, 'q')) << c.name;
    // Checked for goodbye too: the question is still printed with its default, but no key is read
    // and the configured directory is taken.
    EXPECT_THAT(s.Screen(), HasSubstr("Packet Size: 1000 Bytes\nWhere do you want the Packet\nEnter=[C:\\DOWN\\]?"))
        << c.name;
    EXPECT_THAT(s.Screen(), HasSubstr("Packet Copied Succsessfully...\nUpdating Message Pointers...")) << c.name;
    EXPECT_THAT(f.CallerLog(), HasSubstr("Packet Copied Succsessfully...")) << c.name;
    EXPECT_EQ(Pointers(s.Stored()), kScannedPointers) << c.name;
    EXPECT_FALSE(s.PacketInWorkDir("TARNWICK.QWK")) << c.name;
    EXPECT_EQ(f.call.packets.qwkPacketName, "TARNWICK.QW0") << c.name;
  }
}

// A failed copy returns 0, unlike a failed protocol run, and leaves the pointers, the packet and
// its name ready for another try.
TEST(SendPacket, LocalCopyRefusesWhatIsNoDirectoryOnAMappedDrive) {
  struct Case {
    const char* name;
    const char* location;
    const char* typed;
  } cases[] = {
      {"missing directory", "C:\\DOWN\\", "C:\\NOWHERE\r"},
      {"a host path", "C:\\DOWN\\", "/tmp\r"},
      {"an unmapped drive", "C:\\DOWN\\", "Q:\\\r"},
      {"a file", "C:\\DOWN\\", "C:\\DOWN\\NOTES.TXT\r"},
      {"the work directory itself", "C:\\DOWN\\", "C:\\TWORK\r"},
      {"climbing out of the drive", "C:\\DOWN\\", "C:\\..\\..\r"},
      {"no configured place", "", nullptr},
  };
  for (const auto& c : cases) {
    ScannedCall s;
    DoorFixture& f = s.f;
    f.tmp.MakeDir("c/DOWN");
    f.tmp.WriteFile("c/DOWN/NOTES.TXT", "notes");
    f.call.config.general.localDownloadsDir = c.location;
    DirEntry packet = s.PutPacket(1000);
    // Without a configured directory the copy fails before any question, so that case types
    // nothing.
    if (c.typed != nullptr) f.keyboard.PushText(c.typed);

    EXPECT_EQ(SendPacket(f.call, AfterDownload::kStay, packet), 0) << c.name;

    EXPECT_THAT(s.Screen(), HasSubstr("Error Copying Packet...")) << c.name;
    EXPECT_THAT(f.CallerLog(), HasSubstr("Error Copying Packet...")) << c.name;
    // Matters most for the work directory case, where source and target would be the same file and
    // opening the target for writing could empty the packet.
    EXPECT_EQ(f.tmp.ReadFile("c/TWORK/TARNWICK.QWK"), std::string(1000, 'q')) << c.name;  // the packet is intact
    // Guards the case that names an existing file, which must be turned down rather than
    // overwritten with the packet.
    EXPECT_EQ(f.tmp.ReadFile("c/DOWN/NOTES.TXT"), "notes") << c.name;
    EXPECT_EQ(Pointers(f.call.user), kStoredPointers) << c.name;
    EXPECT_EQ(f.call.packets.qwkPacketName, "TARNWICK.QWK") << c.name;
    EXPECT_TRUE(f.children.runs().empty()) << c.name;  // and no command interpreter
    if (c.typed == nullptr) {
      EXPECT_THAT(s.Screen(), HasSubstr("No Directory for Local Downloads is Configured...")) << c.name;
    }
  }
}

// Just the last character changes: K becomes 0, and a digit goes up by one. An empty name stays
// empty, so there must be no access to a last character without a check.
TEST(PacketName, AdvancesFromKThroughTheDigits) {
  struct Case {
    const char* before;
    const char* after;
  } cases[] = {{"TWK.QWK", "TWK.QW0"}, {"TWK.QW0", "TWK.QW1"}, {"TWK.QW8", "TWK.QW9"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(AdvancePacketName(c.before), c.after) << c.before;
}

TEST(PacketTime, IsTenthsOfAMinuteAtTheTransferRate) {
  // 66000 / 1320 is exactly 50 tenths. One byte more still gives 50, so the fraction is dropped,
  // and rate 0 divides as if it were 1, turning 660 bytes into 660 tenths.
  EXPECT_EQ(PacketTimeTenths(66000, 1320), 50);
  EXPECT_EQ(PacketTimeTenths(66001, 1320), 50);
  EXPECT_EQ(PacketTimeTenths(660, 0), 660);
}

}  // namespace
}  // namespace tw
