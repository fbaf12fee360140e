#include "platform/transfer_relay.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/child_process.h"
#include "test_support/doubling_codec.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

std::string Doubled(std::string_view data) {
  std::string wire;
  DoublingCodec().Encode(data, wire);
  return wire;
}

// Every byte value, the ones a terminal would act on among them: CR, LF,
// NUL, XON/XOFF, Ctrl-C, Ctrl-D, Ctrl-X, DEL and 0xFF.
std::string EveryByte(int rounds) {
  std::string s;
  for (int r = 0; r < rounds; ++r)
    for (int b = 0; b < 256; ++b) s.push_back(static_cast<char>(b));
  return s + "\r\r\n\r\0\x11\x13\x03\x04\x18\x7f\xff\xff\r";
}

// Reads what the peer's end holds until `want` bytes came or timeoutMs passed.
std::string ReadPeer(int fd, size_t want, int timeoutMs) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got.size() < want && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buffer[8192];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<size_t>(n));
  }
  return got;
}

class TransferRelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, sv_), 0);
    flagsBefore_ = fcntl(sv_[0], F_GETFL);
    std::string error;
    relay_ = TransferRelay::Open(sv_[0], sv_[0], codec_, stallMs_, error);
    ASSERT_NE(relay_, nullptr) << error;
  }
  void TearDown() override {
    relay_.reset();
    for (int fd : sv_)
      if (fd >= 0) close(fd);
  }
  // A program on the relay's pty, as a transfer protocol is run.
  int Run(std::vector<std::string> argv, std::function<bool()> endChild = nullptr) {
    SystemChildRunner runner("/usr/bin:/bin", "/bin/sh");
    ChildLaunch launch{std::move(argv)};
    launch.stdinFd = relay_->ProgramInputFd();
    launch.stdoutFd = relay_->ProgramOutputFd();
    ChildHooks hooks;
    hooks.onOutput = [this](std::string_view bytes) { stderr_.append(bytes); };
    hooks.endChild = std::move(endChild);
    relay_->Attach(hooks);
    return runner.Run(launch, hooks);
  }

  int sv_[2] = {-1, -1};
  int flagsBefore_ = -1;
  int64_t stallMs_ = 60000;
  DoublingCodec codec_;
  std::unique_ptr<TransferRelay> relay_;
  std::string stderr_;
};

// The program echoes what it reads: every byte must come back as it went,
// which a pty that echoes, edits lines, maps CR, stops on XOFF or turns
// Ctrl-C into a signal would not do.
TEST_F(TransferRelayTest, EveryByteCrossesThePtyUntouchedBothWays) {
  const std::string data = EveryByte(8);
  std::string wire = Doubled(data);
  // A command split across two writes, and one in the middle, are taken out and answered.
  wire.insert(wire.size() / 2, "\xFF\x01");
  ASSERT_EQ(write(sv_[1], "\xFF", 1), 1);
  ASSERT_EQ(write(sv_[1], "\x02", 1), 1);
  ASSERT_EQ(write(sv_[1], wire.data(), wire.size()), static_cast<ssize_t>(wire.size()));
  EXPECT_EQ(Run({"head", "-c", std::to_string(data.size())}), 0) << stderr_;
  relay_->Finish();
  EXPECT_EQ(relay_->BytesToProgram(), static_cast<int64_t>(data.size()));
  const std::string answers = "\xFF\xFC\x02\xFF\xFC\x01";
  const std::string expected = Doubled(data);
  std::string got = ReadPeer(sv_[1], expected.size() + answers.size(), 10000);
  ASSERT_EQ(got.size(), expected.size() + answers.size());
  // The answers go out as soon as they are made, among the echoed bytes.
  size_t first = got.find("\xFF\xFC\x02");
  ASSERT_NE(first, std::string::npos);
  got.erase(first, 3);
  size_t second = got.find("\xFF\xFC\x01");
  ASSERT_NE(second, std::string::npos);
  got.erase(second, 3);
  EXPECT_EQ(got, expected);
  relay_.reset();
  EXPECT_EQ(fcntl(sv_[0], F_GETFL), flagsBefore_);  // the line gets its own flags back
}

// What the program wrote just before it ended is still in the pty and the
// relay's queue: it reaches the caller before the line is handed back.
TEST_F(TransferRelayTest, TheLastBytesAreDeliveredAfterTheProgramHasEnded) {
  TempDir tmp;
  std::string file;
  for (int i = 0; file.size() < 48 * 1024; ++i) file += EveryByte(1) + std::to_string(i);
  tmp.WriteFile("last", file);
  // The caller reads nothing until the program has gone.
  EXPECT_EQ(Run({"cat", tmp.Path("last")}), 0) << stderr_;
  const std::string expected = Doubled(file);
  std::string got;
  std::thread reader([&] { got = ReadPeer(sv_[1], expected.size(), 20000); });
  relay_->Finish();
  reader.join();
  EXPECT_EQ(got.size(), expected.size());
  EXPECT_TRUE(got == expected);
}

// lrzsz writes its last bytes and then flushes its terminal (tcflush(0,
// TCIOFLUSH)); those bytes must still reach the caller, every time.
TEST_F(TransferRelayTest, TheLastBytesSurviveTheProgramFlushingItsTerminal) {
  if (access("/usr/bin/perl", X_OK) != 0) GTEST_SKIP() << "needs perl";
  const char* script = "syswrite STDOUT, 'OO'; POSIX::tcflush(0, POSIX::TCIOFLUSH()) or exit 1";
  for (int run = 0; run < 20; ++run) {
    SCOPED_TRACE(run);
    TearDown();
    SetUp();
    EXPECT_EQ(Run({"perl", "-MPOSIX", "-e", script}), 0);
    relay_->Finish();
    EXPECT_EQ(ReadPeer(sv_[1], 2, 5000), "OO");
  }
}

// A caller who takes nothing: the queue stays bounded, the program is held
// at its next write, and the stall is reported so the door can end it.
TEST_F(TransferRelayTest, ACallerWhoTakesNothingStallsTheProgramWithABoundedQueue) {
  TearDown();
  stallMs_ = 300;
  SetUp();
  int status = Run({"cat", "/dev/zero"}, [this] { return relay_->Stalled(); });
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_TRUE(relay_->Stalled());
  EXPECT_FALSE(relay_->CallerGone());
  // The queue, the socket's buffer and the pty's, not all cat could write.
  EXPECT_LT(relay_->BytesFromProgram(), 4 * 1024 * 1024);
  relay_->Finish();  // gives up at once on a stalled caller
}

TEST_F(TransferRelayTest, ACallerWhoHangsUpIsSeenWhileTheProgramRuns) {
  std::thread hangUp([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    close(sv_[1]);
  });
  int status = Run({"cat"}, [this] { return relay_->CallerGone(); });
  hangUp.join();
  sv_[1] = -1;
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_TRUE(relay_->CallerGone());
  relay_->Finish();
}

}  // namespace
}  // namespace tw
