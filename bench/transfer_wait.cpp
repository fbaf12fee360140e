/*
 * Measures two kinds of delay and prints their medians and worst values. In each of the first
 * rounds, a fresh door session takes an upload of new replies and then sends a packet, and the
 * clock runs from the end of the peer program to the door's closing text. The later rounds leave
 * the door out and join sz and rz by a socket pair, to see how long bytes go on arriving after one
 * side has exited. A round's reply packet and board state have to be ready before its door starts,
 * and the first failed step ends the run with 1.
 */
#include "transfer_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_board.h"
#include "bench_support.h"
#include "board/reply_packet.h"
#include "line_call.h"
#include "platform/dos_path.h"
#include "shared/board_identity.h"

extern char** environ;

namespace tw::bench {

namespace {

namespace fs = std::filesystem;

// These two texts are looked for in the door's output to stop the clocks. If the door's wording
// changes, the wait runs out after 30 seconds and the run fails.
constexpr char kInsertedTotal[] = "Inserted total of";
constexpr char kDownloaded[] = "Download was Successful!";

// A reply packet of `count` replies no earlier round sent, in dir.
bool MakeReplyPacket(const BoardLayout& board, const BoardIdentity& identity, int round, int count,
                     const std::string& scratch, const std::string& dir) {
  std::vector<Reply> replies;
  for (int i = 0; i < count; ++i) {
    Reply r;
    r.conference = 1;
    r.to = "ALL";
    r.from = board.callerName;
    // The round number in subject and text keeps replies distinct between rounds: round 2, reply 3
    // becomes "Round 2 reply 3".
    r.subject = "Round " + std::to_string(round) + " reply " + std::to_string(i);
    r.lines = {"A reply of the wait benchmark,", "round " + std::to_string(round) + ", number " + std::to_string(i)};
    replies.push_back(r);
  }
  const std::string src = scratch + "/reply-src";
  fs::remove_all(src);
  fs::create_directories(src);
  fs::create_directories(dir);
  const std::vector<uint8_t> bytes = ReplyMessageFile(identity.ReplyBoardId(), replies);
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // 7zz reads the file.
  std::ofstream(src + "/" + identity.ReplyMessageName(), std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // 7zz's "a" adds to an archive that already exists, so last round's packet has to go first.
  // Removing a file that is not there is no error.
  fs::remove(dir + "/" + identity.ReplyPacketName());
  // The cd lets the message file be named without a path, so it is stored in the archive under its
  // bare name. The && makes a failed cd count as a failure too.
  const std::string cmd = "cd '" + src + "' && 7zz a -tzip -mx=1 -bso0 -bsp0 '" + dir + "/" +
                          identity.ReplyPacketName() + "' '" + identity.ReplyMessageName() + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

// Starts a transfer on the door's side of a socket pair; the caller's side
// program on the other end; returns when the door's side has ended, then
// times every byte that still arrives on its descriptor.
struct Trailing {
  double lastByteMs = -1;  // -1: none came
  // Counts what is read after the door's side has ended, including bytes that already lay unread
  // in the socket at that moment.
  size_t bytes = 0;
};

// Runs argv in dir with fd as both standard input and output, and returns the child's process id
// at once; the caller has to wait for it. Exit code 126 means that dir could not be entered, 127
// that the program could not be started.
pid_t Spawn(const std::vector<std::string>& argv, int fd, const std::string& dir) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    // dup2's copies do not inherit close-on-exec, so 0 and 1 survive execvp, while the pair's own
    // descriptors, made with SOCK_CLOEXEC, close there. Neither program thus holds the other's end
    // open.
    dup2(fd, 0);
    dup2(fd, 1);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    // _exit rather than exit, so that the child does not flush its copy of the parent's buffered
    // output a second time.
    _exit(127);
  }
  return pid;
}

// True when the door's side exited with 0; the exit code of the caller's side is not looked at.
bool TrailingBytes(const std::vector<std::string>& doorSide, const std::string& doorDir,
                   const std::vector<std::string>& callerSide, const std::string& callerDir, Trailing& out) {
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  pid_t door = Spawn(doorSide, sv[0], doorDir);
  pid_t caller = Spawn(callerSide, sv[1], callerDir);
  // With this copy closed, the caller's program alone holds its end, so read below returns 0 once
  // that program is gone. sv[0] stays open to receive what comes late.
  close(sv[1]);
  int status = 0;
  // Nothing is read from sv[0] before this returns: a read here would take bytes meant for the
  // door's program.
  waitpid(door, &status, 0);
  const double ended = NowSeconds();
  // What the caller's side still sends: read until it has been quiet for two seconds.
  for (;;) {
    pollfd p{sv[0], POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) break;
    char buf[4096];
    ssize_t n = read(sv[0], buf, sizeof buf);
    if (n <= 0) break;
    out.bytes += static_cast<size_t>(n);
    // Overwritten on each read, so the last piece's time remains. Pieces at 3 ms and 40 ms leave
    // 40.
    out.lastByteMs = (NowSeconds() - ended) * 1000;
  }
  // Closed before the wait, so that a caller's program still reading sees the end of the stream
  // instead of blocking both sides.
  close(sv[0]);
  waitpid(caller, nullptr, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

int RunTransferWait(int argc, char** argv) {
  int rounds = 7;
  int replies = 10;
  std::string parent, door;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Each option takes a value, so the next argument is consumed here. An option that stands last
    // gets null and leads to the usage text and exit code 2.
    const char* v = i + 1 < argc ? argv[++i] : nullptr;
    bool ok = v != nullptr;
    if (ok && a == "--rounds") {
      ok = ParseInt(v, 1, 100, rounds);
    } else if (ok && a == "--replies") {
      ok = ParseInt(v, 1, 100000, replies);
    } else if (!ok || !ParseRunOption(a, v, parent, door)) {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr,
                   "usage: twline wait [--rounds N (7)] [--replies N (10)] [--dir DIR] [--door PATH]\n");
      return 2;
    }
  }
  if (door.empty()) door = fs::path(SelfPath()).parent_path().string() + "/tarnwick";
  const ScratchDir guard{MakeScratchDir(parent, "twwait"), false};
  BoardLayout board = MakeRemoteScanBoard(guard.path + "/board", {5, 12, 6}, ScanCaller::kUser);
  if (!board.ok()) {
    std::fprintf(stderr, "twline: board: %s\n", board.error.c_str());
    return 1;
  }
  DosFileSystem dos;
  // The identity is loaded through a DOS path, so drive C has to be mapped to the board's host
  // directory first.
  dos.MapDrive('C', board.driveC);
  BoardIdentity identity;
  if (!LoadBoardIdentity(dos, board.homeDosDir, identity).ok()) {
    std::fprintf(stderr, "twline: cannot read the board's identity\n");
    return 1;
  }
  const std::string upDir = guard.path + "/up", downDir = guard.path + "/down";
  fs::create_directories(downDir);
  std::printf("Door: %s\nBoard: 5 conferences x 12 messages; %d replies a packet; no local screen\n",
              door.c_str(), replies);

  std::vector<double> uploadWaits, downloadWaits;
  for (int round = 0; round < rounds; ++round) {
    if (!MakeReplyPacket(board, identity, round, replies, guard.path, upDir)) {
      std::fprintf(stderr, "twline: cannot pack the reply packet (7zz)\n");
      return 1;
    }
    // Every message new again, so that each round's D has a packet to send.
    if (std::string e = TakeEverything(board, true); !e.empty()) {
      std::fprintf(stderr, "twline: %s\n", e.c_str());
      return 1;
    }
    std::unique_ptr<PtySession> d = StartDoor(door, board);
    if (!ReachCommandPrompt(*d)) {
      std::fprintf(stderr, "twline: no command prompt:\n%s\n", d->Output().c_str());
      return 1;
    }
    // Sends keys and waits until the door is ready to transfer. Index 1 is the protocol question,
    // which is answered with z before waiting again; a result other than 0 in the end counts as
    // failure.
    auto transfer = [&](const std::string& keys) {
      d->Mark();
      d->Send(keys);
      int asked = WaitForAny(*d, {kTransferReady, kProtocolQuestion}, 30000);
      if (asked == 1) {
        d->Mark();
        d->Send("z\r");
        asked = WaitForAny(*d, {kTransferReady}, 30000) == 0 ? 0 : -1;
      }
      return asked == 0;
    };
    if (!transfer("u\r")) {
      std::fprintf(stderr, "twline: no upload:\n%s\n", d->SinceMark().c_str());
      return 1;
    }
    // Marked before sz starts, not after it ends, so that door text arriving before RunPeer
    // returns still belongs to the stretch being searched.
    d->Mark();
    if (d->RunPeer({"sz", "-b", identity.ReplyPacketName()}, upDir) != 0) {
      std::fprintf(stderr, "twline: sz failed\n");
      return 1;
    }
    // The clock starts after sz has exited, so the transfer's own time is not part of the wait.
    double t0 = NowSeconds();
    if (!d->WaitFor(kInsertedTotal, 30000)) {
      std::fprintf(stderr, "twline: no total line:\n%s\n", d->SinceMark().c_str());
      return 1;
    }
    const double up = NowSeconds() - t0;
    if (!ReachCommandPrompt(*d)) return 1;
    d->Mark();
    d->Send("d\r");
    if (!d->WaitFor(kPacketQuestion, 30000) || !transfer("y\r")) {
      std::fprintf(stderr, "twline: no download:\n%s\n", d->SinceMark().c_str());
      return 1;
    }
    d->Mark();
    if (d->RunPeer({"rz", "-b", "-y"}, downDir) != 0) {
      std::fprintf(stderr, "twline: rz failed\n");
      return 1;
    }
    t0 = NowSeconds();
    if (!d->WaitFor(kDownloaded, 30000)) {
      std::fprintf(stderr, "twline: no download line:\n%s\n", d->SinceMark().c_str());
      return 1;
    }
    const double down = NowSeconds() - t0;
    if (!ReachCommandPrompt(*d)) return 1;
    d->Send("g\r");
    // Gives the door up to 15 seconds to end before the next round changes the board again.
    d->Wait(15000);
    // Stored once the whole round has succeeded, so both lists have one entry a round, in
    // milliseconds.
    uploadWaits.push_back(up * 1000);
    downloadWaits.push_back(down * 1000);
    std::printf("  round %d: upload end to total %.0f ms, download end to its line %.0f ms\n", round, up * 1000,
                down * 1000);
    std::fflush(stdout);
  }

  // ZMODEM's trailing bytes, the door's side on one end of a socket pair.
  std::vector<double> afterSend, afterReceive;
  size_t sendBytes = 0, receiveBytes = 0;
  const std::string a = guard.path + "/a", b = guard.path + "/b";
  fs::create_directories(a);
  fs::create_directories(b);
  {
    std::ofstream f(a + "/PACKET.QWK", std::ios::binary);
    // 65,536 bytes written 16 times make a file of 1 MiB. The enclosing block closes it before sz
    // opens it.
    std::string block(1 << 16, 'x');
    for (int i = 0; i < 16; ++i) f << block;
  }
  // One direction: the door's side's program, the caller's side's, and where the file lands.
  auto trailing = [&](std::vector<double>& after, size_t& most, const std::vector<std::string>& door,
                      const std::string& doorDir, const std::vector<std::string>& caller, const std::string& callerDir,
                      const std::string& landed) {
    Trailing t;
    fs::remove(landed);
    if (!TrailingBytes(door, doorDir, caller, callerDir, t)) return false;
    // A run without late bytes counts as 0 ms instead of being left out, so the median covers all
    // rounds.
    after.push_back(t.lastByteMs < 0 ? 0 : t.lastByteMs);
    most = std::max(most, t.bytes);
    return true;
  };
  for (int round = 0; round < rounds; ++round) {
    if (!trailing(afterSend, sendBytes, {"sz", "-b", "PACKET.QWK"}, a, {"rz", "-b", "-y"}, b, b + "/PACKET.QWK") ||
        !trailing(afterReceive, receiveBytes, {"rz", "-b", "-y"}, b, {"sz", "-b", "PACKET.QWK"}, a,
                  a + "/PACKET.QWK.1")) {
      std::fprintf(stderr, "twline: sz and rz on a socket pair failed\n");
      return 1;
    }
  }
  auto largest = [](const std::vector<double>& v) {
    double m = 0;
    for (double x : v) m = std::max(m, x);
    return m;
  };
  std::printf("\nSummary (medians, %d rounds):\n", rounds);
  std::printf("  upload end to total ms:       %.0f (worst %.0f)\n", Median(uploadWaits), largest(uploadWaits));
  std::printf("  download end to its line ms:  %.0f (worst %.0f)\n", Median(downloadWaits), largest(downloadWaits));
  std::printf("  trailing bytes after sz ms:   %.1f (worst %.1f, at most %zu bytes)\n", Median(afterSend),
              largest(afterSend), sendBytes);
  std::printf("  trailing bytes after rz ms:   %.1f (worst %.1f, at most %zu bytes)\n", Median(afterReceive),
              largest(afterReceive), receiveBytes);
  return 0;
}

}  // namespace tw::bench
