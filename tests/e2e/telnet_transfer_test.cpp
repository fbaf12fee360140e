// D and U over ZMODEM on a raw telnet socket the door speaks itself: the
// real door with the caller on telnet:fd:N, and on the test's side the
// tests' telnet client with the real rz and sz behind it. The board's
// archiver is a stand-in that packs a file made for the test and keeps the
// reply packet it is asked to unpack, so the bytes that trouble telnet cross
// the wire both ways and can be compared whole.
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "e2e/door_run.h"
#include "test_support/telnet_peer.h"
#include "test_support/telnet_transfer.h"

namespace tw {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

namespace fs = std::filesystem;

constexpr char kQuestion[] = "[Y]es, [N]o, [G]oodbye When Done? ";

void WriteAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

class RelayedCall : public ::testing::Test {
 protected:
  // The call up to its first prompt, with a client that accepts or refuses binary.
  void Call(bool acceptBinary) {
    if (!HaveProgram("sz") || !HaveProgram("rz")) GTEST_SKIP() << "needs lrzsz";
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    o.compressCommand = "7zz a";  // the stand-in below, not the door's own packer
    run = std::make_unique<DoorRun>(o);
    packet = AwkwardBytes(300 * 1024, 1);
    const std::string path = PlantCopyingArchiver(*run, packet);
    int sv[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
    fcntl(sv[1], F_SETFD, FD_CLOEXEC);  // only the door's end goes to the door
    run->Start({{"TARNWICK_PORT", "telnet:fd:" + std::to_string(sv[0])}, {"PATH", path}});
    close(sv[0]);
    socket = sv[1];
    caller = std::make_unique<TelnetPeer>(sv[1], acceptBinary ? TelnetPeer::Policy::kAgree
                                                              : TelnetPeer::Policy::kRefuseBinary);
    caller->idle = [this] { run->door->Drain(5); };
    ASSERT_TRUE(caller->WaitFor(kPause, 10000)) << caller->Data();
    ASSERT_TRUE(Type("\r", kPrompt));
  }
  bool Type(const std::string& keys, const std::string& expect, int timeoutMs = 5000) {
    caller->Mark();
    caller->Type(keys);
    return caller->WaitFor(expect, timeoutMs);
  }
  int Transfer(const std::vector<std::string>& argv, const std::string& dir, long hangUpAfter = -1) {
    TelnetTransferOptions o;
    o.hangUpAfter = hangUpAfter;
    o.socketFd = socket;
    o.consoleFd = run->door->masterFd();
    return RunOverTelnet(*caller, argv, dir, o);
  }
  void BackToPrompt() {
    ASSERT_TRUE(caller->WaitFor(kPause, 30000)) << caller->SinceMark();
    ASSERT_TRUE(Type("\r", kPrompt));
  }

  std::unique_ptr<DoorRun> run;
  std::unique_ptr<TelnetPeer> caller;
  int socket = -1;
  std::string packet;
};

class TelnetTransfer : public RelayedCall, public ::testing::WithParamInterface<bool> {
 protected:
  void SetUp() override { Call(GetParam()); }
};

// With binary agreed both ways, and with a client that refuses binary (CR
// NUL both ways): the packet and the reply packet arrive byte for byte.
TEST_P(TelnetTransfer, DownloadAndUploadArriveByteForByte) {
  ASSERT_TRUE(Type("d\r", kQuestion, 15000)) << caller->SinceMark();
  ASSERT_TRUE(Type("y\r", kTransferReady, 30000)) << caller->SinceMark();
  const std::string got = run->tmp.Path("got");
  fs::create_directories(got);
  const size_t commandsBefore = caller->Commands().size();
  caller->Mark();
  EXPECT_EQ(Transfer({"rz", "-b", "-y"}, got), 0);
  ASSERT_TRUE(caller->WaitFor("Download was Successful!", 30000)) << caller->SinceMark();
  BackToPrompt();
  EXPECT_TRUE(ReadHostFile(got + "/DEMOBBS.QWK") == packet) << "the packet differs";
  // The client's offers of unknown options during the transfer were refused
  // through the relay.
  const std::vector<std::pair<uint8_t, uint8_t>> during(caller->Commands().begin() + commandsBefore,
                                                        caller->Commands().end());
  EXPECT_THAT(during, Contains(std::make_pair(uint8_t{252}, uint8_t{153})));  // WONT

  const std::string rep = AwkwardBytes(200 * 1024 + 17, 2);
  const std::string out = run->tmp.Path("out");
  WriteAll(out + "/DEMOBBS.REP", rep);
  ASSERT_TRUE(Type("u\r", kTransferReady, 15000)) << caller->SinceMark();
  EXPECT_EQ(Transfer({"sz", "-b", "DEMOBBS.REP"}, out), 0);
  BackToPrompt();
  EXPECT_TRUE(ReadHostFile(ArrivedPacket(*run)) == rep) << "the reply packet differs";

  ASSERT_TRUE(Type("g\r", "Thanks for Calling, "));
  EXPECT_EQ(run->door->Wait(), 0);
  EXPECT_THAT(run->CallerLog(), HasSubstr("(D) DEMOBBS.QWK  Completed using Z"));
}

INSTANTIATE_TEST_SUITE_P(Binary, TelnetTransfer, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Agreed" : "Refused"; });

// A caller who hangs up in the middle of the download: the sender is ended
// as on any other line, and the call ends with a lost carrier.
TEST_F(RelayedCall, ACallerWhoHangsUpMidTransferEndsIt) {
  Call(true);
  if (IsSkipped() || HasFatalFailure()) return;
  ASSERT_TRUE(Type("d\r", kQuestion, 15000)) << caller->SinceMark();
  ASSERT_TRUE(Type("y\r", kTransferReady, 30000)) << caller->SinceMark();
  const std::string got = run->tmp.Path("got");
  fs::create_directories(got);
  EXPECT_NE(Transfer({"rz", "-b", "-y"}, got, /*hangUpAfter=*/64 * 1024), 0);
  EXPECT_GE(run->door->Wait(30000), 0);
  const std::string log = run->CallerLog();
  EXPECT_THAT(log, HasSubstr("sz Stopped: Lost Carrier..."));
  EXPECT_THAT(log, HasSubstr("(D) DEMOBBS.QWK  Aborted using Z"));
}

}  // namespace
}  // namespace tw
