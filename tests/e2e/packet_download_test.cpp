// The D command end to end: the real door on a pty as a remote caller, and
// the real ZMODEM receiver (rz) on the test's side of the line.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/door_run.h"
#include "shared/user_file.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

constexpr char kQuestion[] = "[Y]es, [N]o, [G]oodbye When Done? ";
class PacketDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveProgram("sz") || !HaveProgram("rz") || !HaveProgram("7zz")) GTEST_SKIP() << "needs lrzsz and 7zz";
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;  // plain texts, so the test can look for the questions whole
    run = std::make_unique<DoorRun>(o);
    // A small packet limit, so that one call takes two packets.
    board = BoardFiles(run->layout);
    HostUserData user;
    ASSERT_TRUE(ReadUserFile(board, run->layout.nodeDosDir, user).ok());
    user.tpa.SetMsgsPerPacket(10);
    packetsBefore = user.tpa.PacketsReceived();  // the board's caller has had packets before
    ASSERT_TRUE(WriteUserFile(board, run->layout.nodeDosDir, user).ok());
    storedBefore = ReadHostFile(run->layout.userFile);
    PtySession& door = run->Start();
    ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
    ASSERT_TRUE(run->Type("\r", kPrompt));
  }
  HostUserData Stored() {
    HostUserData user;
    EXPECT_TRUE(ReadUserFile(board, run->layout.nodeDosDir, user).ok());
    return user;
  }
  // Answers the pause that follows a command and waits for the prompt.
  void BackToPrompt() {
    ASSERT_TRUE(run->door->WaitFor(kPause, 15000)) << run->door->SinceMark();
    ASSERT_TRUE(run->Type("\r", kPrompt));
  }
  std::unique_ptr<DoorRun> run;
  DosFileSystem board;
  std::string storedBefore;
  int packetsBefore = 0;
};

TEST_F(PacketDownload, RefusedAbortedThenTwoPacketsOverZmodem) {
  PtySession& door = *run->door;
  // Refused: nothing changes.
  ASSERT_TRUE(run->Type("d\r", kQuestion, 15000)) << door.SinceMark();
  EXPECT_THAT(door.SinceMark(), HasSubstr("Scan Completed Early Due to Message Count..."));
  ASSERT_TRUE(run->Type("n\r", kPause));
  ASSERT_TRUE(run->Type("\r", kPrompt));
  EXPECT_EQ(ReadHostFile(run->layout.userFile), storedBefore);

  // Accepted, then aborted by the caller: the stored record stays as it was.
  ASSERT_TRUE(run->Type("d\r", kQuestion, 15000));
  ASSERT_TRUE(run->Type("y\r", kTransferReady, 30000)) << door.SinceMark();
  EXPECT_THAT(door.SinceMark(), HasSubstr("Packet Name: DEMOBBS.QWK")) << door.SinceMark();
  // Once the sender is talking, the caller cancels it.
  ASSERT_TRUE(door.WaitFor("B00000000000000", 15000)) << door.SinceMark();
  door.Mark();
  door.Send(std::string(10, '\x18'));
  ASSERT_TRUE(door.WaitFor("Message Pointers NOT Updated...", 30000)) << door.SinceMark();
  BackToPrompt();
  EXPECT_EQ(ReadHostFile(run->layout.userFile), storedBefore);

  // D again sends the same packet at once, without a new scan.
  ASSERT_TRUE(run->Type("d\r", kTransferReady, 15000));
  EXPECT_THAT(door.SinceMark(), Not(HasSubstr("Scanning Messages")));
  std::string first = run->tmp.Path("got1");
  door.Mark();
  EXPECT_EQ(ReceiveWithRz(door, first), 0);
  ASSERT_TRUE(door.WaitFor("Download was Successful!", 30000)) << door.SinceMark();
  BackToPrompt();

  ASSERT_TRUE(fs::exists(first + "/DEMOBBS.QWK"));
  std::string unpacked = Unpack(first + "/DEMOBBS.QWK", run->tmp.Path("qwk1"));
  ASSERT_FALSE(unpacked.empty());
  for (const char* name : {"MESSAGES.DAT", "CONTROL.DAT", "DOOR.ID", "PERSONAL.NDX", "DEMOBBS.PTR"}) {
    EXPECT_TRUE(fs::exists(unpacked + "/" + name)) << name;
  }
  std::string control = ReadHostFile(unpacked + "/CONTROL.DAT");
  EXPECT_EQ(control.substr(0, control.find("\r\n")), "Harbour Lights BBS");
  EXPECT_THAT(control, HasSubstr("Morgan Pike, Sysop\r\n0,DEMOBBS\r\n"));
  EXPECT_THAT(ReadHostFile(unpacked + "/DOOR.ID"),
              HasSubstr("CONTROLNAME = TARNWICK\r\nCONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n"));
  std::string messages = ReadHostFile(unpacked + "/MESSAGES.DAT");
  ASSERT_GT(messages.size(), 128u);
  EXPECT_EQ(messages.size() % 128, 0u);
  EXPECT_EQ(messages.substr(0, 38), "Produced by Tarnwick offline mail door");

  // The pointers of the packet's pointer file are now the stored ones.
  HostUserData stored = Stored();
  std::string ptr = ReadHostFile(unpacked + "/DEMOBBS.PTR");
  ASSERT_EQ(ptr.size(), 4u * stored.header.conferenceAreas);
  for (int c = 0; c < stored.header.conferenceAreas; ++c) {
    int32_t p;
    std::memcpy(&p, ptr.data() + 4 * c, 4);
    EXPECT_EQ(stored.Pointer(c), p) << c;
  }
  HostUserData before;
  before = stored;
  EXPECT_GT(stored.tpa.LastPacketTime(), 0u);
  EXPECT_EQ(stored.tpa.PacketsReceived(), packetsBefore + 1);  // the refused and the aborted one do not count

  // A second packet in the same call: the rest of the mail, named ...QW0.
  ASSERT_TRUE(run->Type("d\r", kQuestion, 15000)) << door.SinceMark();
  ASSERT_TRUE(run->Type("y\r", kTransferReady, 30000));
  std::string second = run->tmp.Path("got2");
  door.Mark();
  EXPECT_EQ(ReceiveWithRz(door, second), 0);
  ASSERT_TRUE(door.WaitFor("Download was Successful!", 30000)) << door.SinceMark();
  BackToPrompt();
  ASSERT_TRUE(fs::exists(second + "/DEMOBBS.QW0"));
  std::string unpacked2 = Unpack(second + "/DEMOBBS.QW0", run->tmp.Path("qwk2"));
  std::string newFiles = ReadHostFile(unpacked2 + "/NEWFILES.DAT");
  EXPECT_THAT(newFiles, Not(HasSubstr("T a r n w i c k  -  The Logical Choice!")));
  EXPECT_EQ(Stored().tpa.PacketsReceived(), packetsBefore + 2);

  ASSERT_TRUE(run->Type("g\r", "Thanks for Calling, "));
  EXPECT_EQ(door.Wait(), 0);
  std::string log = run->CallerLog();
  EXPECT_THAT(log, HasSubstr("(D) DEMOBBS.QWK  Aborted using Z"));
  EXPECT_THAT(log, HasSubstr("(D) DEMOBBS.QWK  Completed using Z"));
  EXPECT_THAT(log, HasSubstr("(D) DEMOBBS.QW0  Completed using Z"));
}

}  // namespace
}  // namespace tw

namespace tw {
namespace {

// A local login: the pty is the sysop's screen and keyboard, and the packet
// is copied to the configured downloads directory.
TEST(PacketDownloadLocal, CopiesThePacketToTheDownloadsDirectory) {
  if (!HaveProgram("7zz")) GTEST_SKIP() << "needs 7zz";
  BoardOptions o = RemoteCallerBoard();
  o.graphics = false;
  DoorRun run(o, /*remote=*/false);
  // The screen is painted cell by cell, so only single words can be looked for.
  PtySession& door = run.Start();
  ASSERT_TRUE(door.WaitFor("Continue?")) << door.Output();
  ASSERT_TRUE(run.Type("\r", "Command?"));
  ASSERT_TRUE(run.Type("d\r", "Done?", 15000)) << door.SinceMark();
  ASSERT_TRUE(run.Type("y\r", "Where", 15000)) << door.SinceMark();
  ASSERT_TRUE(run.Type("\r", "Succsessfully...", 15000)) << door.SinceMark();
  std::string copied = run.layout.driveC + "/PCB/LOCALDN/DEMOBBS.QWK";
  EXPECT_TRUE(fs::exists(copied));
  EXPECT_GT(fs::file_size(copied), 0u);
  ASSERT_TRUE(door.WaitFor("Continue?"));
  ASSERT_TRUE(run.Type("\r", "Command?"));
  door.Send("g\r");
  EXPECT_EQ(door.Wait(15000), 0);
  EXPECT_THAT(run.CallerLog(), HasSubstr("Packet Copied Succsessfully..."));
}

}  // namespace
}  // namespace tw
