// D and U over ZMODEM for a caller who comes in over SSH: a real sshd of the
// test's own (its sshd_config and keys in a scratch directory, a free port on
// the loopback) runs the door as the forced command on a pty, and the real
// ssh client, escape character off, carries the caller's rz and sz. The door
// is on "stdio" there; no relay is involved.
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/door_run.h"
#include "test_support/telnet_transfer.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

constexpr char kQuestion[] = "[Y]es, [N]o, [G]oodbye When Done? ";
constexpr char kSshd[] = "/usr/sbin/sshd";

// Binds to port 0, so the kernel picks an unused port, and getsockname reads back which one. The
// socket is closed before returning because sshd has to bind the same port itself. If bind or
// getsockname fails the result stays -1, which SetUp's ASSERT_GT catches.
int FreePort() {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = -1;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  close(s);
  return port;
}

bool Listening(int port) {
  int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<uint16_t>(port));
  bool ok = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  close(s);
  return ok;
}

// Single quotes keep spaces and dollar signs literal in the shell. The text must not hold a single
// quote itself, since that would end the quoting early.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Here run->door is the ssh client, not the door process: SetUp assigns it directly instead of
// calling run->Start(), because sshd starts the door through door.sh.
class SshTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kSshd) || !HaveProgram("ssh") || !HaveProgram("ssh-keygen"))
      GTEST_SKIP() << "needs openssh-server and openssh-client";
    if (!HaveProgram("sz") || !HaveProgram("rz")) GTEST_SKIP() << "needs lrzsz";
    // sshd insists on its privilege separation directory, which only root may make.
    if (getuid() == 0) fs::create_directories("/run/sshd");
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    o.compressCommand = "7zz a";  // the stand-in below, not the door's own packer
    run = std::make_unique<DoorRun>(o);
    packet = AwkwardBytes(300 * 1024, 3);
    const std::string path = PlantCopyingArchiver(*run, packet);

    const std::string dir = run->tmp.Path("ssh");
    fs::create_directories(dir);
    // "host" becomes sshd's HostKey. "caller" is the client's identity, and its public half is
    // copied to authorized_keys.
    for (const char* key : {"host", "caller"}) {
      std::string cmd = "ssh-keygen -q -t ed25519 -N '' -f " + Quoted(dir + "/" + key) + " >/dev/null 2>&1";
      ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
    fs::copy_file(dir + "/caller.pub", dir + "/authorized_keys");
    // The forced command: the door in the node directory, as a host starts it.
    std::string door = "#!/bin/sh\ncd " + Quoted(run->layout.nodeDir) + " || exit 1\nexec env";
    // The session does not inherit the test's environment, so the script passes the board's
    // variables through env. TARNWICK_PORT and PATH come last because env lets a later assignment
    // win over an earlier one. The exec leaves no shell in between, so the door's exit status is
    // the session's.
    for (const auto& [k, v] : run->layout.environment) door += " " + Quoted(k + "=" + v);
    door += " TARNWICK_PORT=stdio " + Quoted("PATH=" + path) + " " + Quoted(ProgramPath("tarnwick")) + "\n";
    std::ofstream(dir + "/door.sh") << door;
    chmod((dir + "/door.sh").c_str(), 0755);
    port = FreePort();
    ASSERT_GT(port, 0);
    // StrictModes no stops sshd from rejecting authorized_keys over the permissions of the scratch
    // directories. prohibit-password still allows a key login when the tests run as root. The
    // temporary stream closes at the end of this statement, so the file is complete before the
    // fork.
    std::ofstream(dir + "/sshd_config") << "Port " << port << "\nListenAddress 127.0.0.1\nHostKey " << dir
                                        << "/host\nPidFile " << dir << "/sshd.pid\nAuthorizedKeysFile " << dir
                                        << "/authorized_keys\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
                                           "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                                           "ForceCommand "
                                        << dir << "/door.sh\nPermitTTY yes\nAllowTcpForwarding no\n"
                                                  "X11Forwarding no\nPrintMotd no\nPrintLastLog no\n";
    // With -D sshd stays in the foreground, so the pid from fork is the one TearDown must stop. -e
    // logs to stderr, which dup2 has pointed at sshd.log. If execl fails, _exit ends the child
    // without running the test program's exit handlers.
    sshd = fork();
    if (sshd == 0) {
      int log = open((dir + "/sshd.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(log, 2);
      execl(kSshd, kSshd, "-D", "-e", "-f", (dir + "/sshd_config").c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
    // Up to 100 tries 100 ms apart, about 10 seconds. An sshd that has already exited is reaped
    // here, and the pid is set to -1 so that TearDown does not signal it.
    for (int i = 0; i < 100 && !Listening(port); ++i) {
      if (waitpid(sshd, nullptr, WNOHANG) == sshd) {
        sshd = -1;
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (sshd < 0 || !Listening(port))
      GTEST_SKIP() << "sshd cannot run here: " << ReadHostFile(dir + "/sshd.log");

    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    // "-e none" matters for the transfers: otherwise a tilde after a line end in the ZMODEM data
    // could be taken as an ssh escape. -tt forces a pty on the remote side, and BatchMode makes
    // ssh fail rather than ask for anything.
    run->door = std::make_unique<PtySession>(
        std::vector<std::string>{"/usr/bin/ssh", "-e", "none", "-tt", "-F", "/dev/null", "-i", dir + "/caller",
                                 "-p", std::to_string(port), "-o", "BatchMode=yes", "-o",
                                 "StrictHostKeyChecking=no", "-o", "UserKnownHostsFile=/dev/null", "-o",
                                 "LogLevel=ERROR", std::string(me->pw_name) + "@127.0.0.1"},
        std::map<std::string, std::string>{}, run->tmp.root());
    ASSERT_TRUE(run->door->WaitFor(kPause, 20000)) << run->door->Output() << ReadHostFile(dir + "/sshd.log");
    ASSERT_TRUE(run->Type("\r", kPrompt));
  }
  void TearDown() override {
    // Also runs after a skip or failure in SetUp. The guard is essential, as kill with -1 would
    // signal every process the user may signal.
    if (sshd > 0) {
      kill(sshd, SIGTERM);
      waitpid(sshd, nullptr, 0);
    }
  }
  void BackToPrompt() {
    ASSERT_TRUE(run->door->WaitFor(kPause, 30000)) << run->door->SinceMark();
    ASSERT_TRUE(run->Type("\r", kPrompt));
  }

  std::unique_ptr<DoorRun> run;
  std::string packet;
  pid_t sshd = -1;
  int port = -1;
};

TEST_F(SshTransfer, DownloadAndUploadArriveByteForByte) {
  PtySession& door = *run->door;
  ASSERT_TRUE(run->Type("d\r", kQuestion, 15000)) << door.SinceMark();
  ASSERT_TRUE(run->Type("y\r", kTransferReady, 30000)) << door.SinceMark();
  const std::string got = run->tmp.Path("got");
  fs::create_directories(got);
  door.Mark();
  EXPECT_EQ(door.RunPeer({"rz", "-b", "-y"}, got), 0);
  ASSERT_TRUE(door.WaitFor("Download was Successful!", 30000)) << door.SinceMark();
  BackToPrompt();
  // Compared inside EXPECT_TRUE so that a mismatch does not print 300 KB of binary data.
  EXPECT_TRUE(ReadHostFile(got + "/DEMOBBS.QWK") == packet) << "the packet differs";

  // 204817 bytes, 17 past the last full kilobyte, so the upload ends in a partial block.
  const std::string rep = AwkwardBytes(200 * 1024 + 17, 4);
  const std::string out = run->tmp.Path("out");
  fs::create_directories(out);
  std::ofstream(out + "/DEMOBBS.REP", std::ios::binary) << rep;
  ASSERT_TRUE(run->Type("u\r", kTransferReady, 15000)) << door.SinceMark();
  EXPECT_EQ(door.RunPeer({"sz", "-b", "DEMOBBS.REP"}, out), 0);
  BackToPrompt();
  EXPECT_TRUE(ReadHostFile(ArrivedPacket(*run)) == rep) << "the reply packet differs";

  ASSERT_TRUE(run->Type("g\r", "Thanks for Calling, "));
  EXPECT_EQ(door.Wait(15000), 0);  // ssh ends with the door
  // Read only after Wait, when the door has finished the call.
  EXPECT_THAT(run->CallerLog(), HasSubstr("(D) DEMOBBS.QWK  Completed using Z"));
}

}  // namespace
}  // namespace tw
