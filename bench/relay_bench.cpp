#include "relay_bench.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "board/board_builder.h"
#include "line_call.h"
#include "test_support/telnet_peer.h"
#include "test_support/telnet_transfer.h"

namespace tw::bench {

namespace {

namespace fs = std::filesystem;

constexpr char kQuestion[] = "[Y]es, [N]o, [G]oodbye When Done? ";
constexpr char kReady[] = "(Ctrl-X) Aborts Transfer";

struct RelayOptions {
  int pairs = 5;
  int megabytes = 10;
  std::string parentDir;
  std::string doorPath;
  bool keep = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: twline relay [options]\n"
               "  --pairs N      pairs of a plain and a telnet download (5; medians count)\n"
               "  --megabytes N  size of the packet (10)\n"
               "  --dir DIR      where the scratch directory is made (TMPDIR or /tmp)\n"
               "  --door PATH    the door program (tarnwick beside twline)\n"
               "  --keep         leave the scratch directory in place\n");
}

bool Parse(int argc, char** argv, RelayOptions& o) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep") {
      o.keep = true;
      continue;
    }
    const char* v = i + 1 < argc ? argv[++i] : nullptr;
    bool ok = v != nullptr;
    if (!ok) {
    } else if (a == "--pairs") {
      ok = ParseInt(v, 1, 100, o.pairs);
    } else if (a == "--megabytes") {
      ok = ParseInt(v, 1, 1000, o.megabytes);
    } else if (!ParseRunOption(a, v, o.parentDir, o.doorPath)) {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "twline relay: bad option %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

// One D on a socket the door inherits: the seconds from the caller's rz
// starting to its end, or -1. Telnet: rz behind the tests' telnet client;
// plain: rz on the socket itself.
double TimedDownload(const RelayOptions& o, const BoardLayout& board, const std::string& path, bool telnet,
                     const std::string& into, const std::string& packet) {
  // A call writes the drop file and the caller's record back (a delivered
  // packet moves the pointers): every call starts from them as built.
  std::error_code ec;
  for (const std::string& file : {board.userFile, board.dropFile})
    if (!ec) fs::copy_file(file + ".built", file, fs::copy_options::overwrite_existing, ec);
  int sv[2];
  if (ec || socketpair(AF_UNIX, SOCK_STREAM, 0, sv) != 0) return -1;
  fcntl(sv[1], F_SETFD, FD_CLOEXEC);
  std::unique_ptr<PtySession> door =
      StartDoor(o.doorPath, board,
                {{"TARNWICK_PORT", std::string(telnet ? "telnet:" : "") + "fd:" + std::to_string(sv[0])},
                 {"PATH", path}});
  close(sv[0]);
  // Menus carry no 0xFF, so the telnet client reads a plain line's prompts as well.
  TelnetPeer caller(dup(sv[1]), telnet ? TelnetPeer::Policy::kAgree : TelnetPeer::Policy::kSilent);
  caller.idle = [&] { door->Drain(2); };
  auto type = [&](const char* keys, const char* expect) {
    caller.Mark();
    caller.Type(keys);
    return caller.WaitFor(expect, 30000);
  };
  if (!caller.WaitFor(kPausePrompt, 30000) || !type("\r", kCommandPrompt) || !type("d\r", kQuestion) ||
      !type("y\r", kReady)) {
    std::fprintf(stderr, "twline relay: the call did not reach the transfer:\n");
    std::fwrite(caller.Data().data(), 1, caller.Data().size(), stderr);
    close(sv[1]);
    return -1;
  }
  fs::remove_all(into);
  fs::create_directories(into);
  const double start = NowSeconds();
  int status = -1;
  if (telnet) {
    TelnetTransferOptions t;
    t.chatter = false;
    t.consoleFd = door->masterFd();
    t.timeoutMs = 600000;
    status = RunOverTelnet(caller, {"rz", "-b", "-y"}, into, t);
  } else {
    pid_t rz = StartOnDescriptor({"rz", "-b", "-y"}, into, sv[1]);
    int st = 0;
    while (waitpid(rz, &st, WNOHANG) == 0) door->Drain(2);
    status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  const double seconds = NowSeconds() - start;
  // The call ends as a caller ends it, so the next starts from the same files.
  if (!caller.WaitFor(kPausePrompt, 30000) || !type("\r", kCommandPrompt)) status = -1;
  caller.Type("g\r");
  door->Wait(15000);
  close(sv[1]);
  std::ifstream in(into + "/DEMOBBS.QWK", std::ios::binary);
  const std::string got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (status != 0 || got != packet) {
    std::fprintf(stderr, "twline relay: %s download failed (rz %d, %zu of %zu bytes)\n", telnet ? "telnet" : "plain",
                 status, got.size(), packet.size());
    return -1;
  }
  return seconds;
}

}  // namespace

int RunRelayBench(int argc, char** argv) {
  RelayOptions o;
  if (!Parse(argc, argv, o)) {
    Usage();
    return 2;
  }
  if (o.doorPath.empty()) o.doorPath = fs::path(SelfPath()).parent_path().string() + "/tarnwick";
  const ScratchDir guard{MakeScratchDir(o.parentDir, "twrelay"), o.keep};
  if (guard.path.empty()) return 1;
  BoardOptions bo;
  bo.dir = guard.path + "/board";
  bo.remote = true;
  bo.graphics = false;
  bo.conferences = 3;
  bo.messagesPerConference = 5;
  bo.compressCommand = "7zz a";  // the stand-in below, not the door's own packer
  // Time enough for the door to let a large packet go at its connect speed.
  bo.minutesAllowed = 1440;
  BoardLayout board = BuildBoard(bo);
  if (!board.ok()) {
    std::fprintf(stderr, "twline relay: board: %s\n", board.error.c_str());
    return 1;
  }
  for (const std::string& file : {board.userFile, board.dropFile}) fs::copy_file(file, file + ".built");
  // The packet: random bytes, as a compressed one looks; the archiver a
  // stand-in that writes it, so packing costs nothing worth counting.
  std::string packet(static_cast<size_t>(o.megabytes) * 1024 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : packet) c = static_cast<char>(random());
  fs::create_directories(guard.path + "/bin");
  std::ofstream(guard.path + "/packet", std::ios::binary) << packet;
  const std::string archiver = guard.path + "/bin/7zz";
  std::ofstream(archiver) << "#!/bin/sh\nfor last; do :; done\ncat '" << guard.path << "/packet' > \"$last\"\n";
  chmod(archiver.c_str(), 0755);
  const char* envPath = std::getenv("PATH");
  const std::string path = guard.path + "/bin:" + (envPath != nullptr ? envPath : "/usr/bin:/bin");

  std::printf("Door: %s\nPacket: %s of random bytes, sz -> rz over a socket pair\n", o.doorPath.c_str(),
              Megabytes(packet.size()).c_str());
  std::vector<double> plain, relayed, ratios;
  // One pair more than asked: the first warms the caches and is not counted.
  for (int pair = 0; pair <= o.pairs; ++pair) {
    double times[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
      const bool telnet = (k == 1) != (pair % 2 == 1);  // the order alternates
      times[telnet ? 1 : 0] = TimedDownload(o, board, path, telnet, guard.path + "/got", packet);
      if (times[telnet ? 1 : 0] < 0) return 1;
    }
    std::printf("  pair %d: fd:N %.3f s, telnet:fd:N %.3f s%s\n", pair, times[0], times[1],
                pair == 0 ? " (warm-up)" : "");
    std::fflush(stdout);
    if (pair == 0) continue;
    plain.push_back(times[0]);
    relayed.push_back(times[1]);
    ratios.push_back(times[1] / times[0]);
  }
  const double mb = static_cast<double>(packet.size()) / 1e6;
  std::printf("fd:N (rz on the socket):             median %.3f s  %.1f MB/s\n", Median(plain), mb / Median(plain));
  std::printf("telnet:fd:N (relay, telnet client):  median %.3f s  %.1f MB/s\n", Median(relayed),
              mb / Median(relayed));
  std::printf("  ratio telnet/plain: median %.2f of %zu pairs\n", Median(ratios), ratios.size());
  return 0;
}

}  // namespace tw::bench
