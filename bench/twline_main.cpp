// twline: the door as a caller sees it, through the line.
//
//   twline bench    D timed from the Enter typed to "Receive this Packet"
//                   read, against cat of the same message bases and indexes,
//                   in alternating pairs; the door's peak memory; the time to
//                   its first prompt and from a key typed to its echo.
//   twline capture  fixed calls on small boards like the test suite's (D on
//                   many boards; S, W, U, every other command and failed
//                   start-ups: capture_calls.h), with every file they leave,
//                   every byte the line carried and the exit code kept in a
//                   directory, so that two builds of the door can be
//                   compared byte for byte (bench/compare.sh).
//   twline relay    a large download on a raw telnet socket, through the
//                   door's transfer relay, against the same on a plain
//                   socket, in alternating pairs.
//   twline wait     the caller's wait after an upload and a download on a
//                   door without a local screen (transfer_wait.h).
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "bench_board.h"
#include "bench_support.h"
#include "capture_calls.h"
#include "capture_line.h"
#include "line_call.h"
#include "packet_build_bench.h"
#include "relay_bench.h"
#include "shared/user_file.h"
#include "transfer_wait.h"

namespace {

namespace fs = std::filesystem;
using namespace tw;
using namespace tw::bench;

std::string SelfDir() {
  std::string self = SelfPath();
  return self.empty() ? std::string(".") : fs::path(self).parent_path().string();
}

uint64_t DirectoryBytes(const std::string& dir) {
  uint64_t total = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) total += e.file_size();
  return total;
}

// ---------------------------------------------------------------------------
// twline bench

struct BenchOptions {
  ScanBoardSize size{20, 2500, 20};
  ScanCaller caller = ScanCaller::kUser;
  int pairs = 7;
  int keys = 21;
  std::string parentDir;
  std::string doorPath;
  std::string againstPath;  // a second door, timed in the same pairs
  bool keep = false;
};

void BenchUsage() {
  std::fprintf(stderr,
               "usage: twline bench [options]\n"
               "  --conferences N  conferences on the board (20)\n"
               "  --messages N     messages per conference (2500)\n"
               "  --lines N        average text lines per message (20: about 1 KB a message)\n"
               "  --caller WHO     user (the ordinary caller, joined to every conference) or sysop\n"
               "                   (a fifth of the mail is personal) (user)\n"
               "  --pairs N        pairs of cat and D (7; the median of the pair ratios counts)\n"
               "  --keys N         keys typed at the command prompt for the echo time (21)\n"
               "  --dir DIR        where the scratch directory is made (TMPDIR or /tmp)\n"
               "  --door PATH      the door program (tarnwick beside twline)\n"
               "  --against PATH   another door, timed after the first in every pair (its own cat\n"
               "                   before it), so that two builds are compared in one run\n"
               "  --keep           leave the scratch directory in place\n");
}

bool ParseBench(int argc, char** argv, BenchOptions& o) {
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--keep") {
      o.keep = true;
      continue;
    }
    const char* v = i + 1 < argc ? argv[++i] : nullptr;
    bool ok = v != nullptr;
    if (!ok || ParseBoardOption(a, v, o.size, o.caller, ok)) {
    } else if (a == "--pairs") {
      ok = ParseInt(v, 1, 100, o.pairs);
    } else if (a == "--keys") {
      ok = ParseInt(v, 0, 1000, o.keys);
    } else if (a == "--against") {
      o.againstPath = v;
    } else if (ParseRunOption(a, v, o.parentDir, o.doorPath)) {
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "twline: bad option %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

// The bases as built: marking personal mail received changes them, so every
// D starts from the same bytes.
struct PristineBases {
  std::vector<std::pair<std::string, std::string>> copies;  // original, copy
  bool Save(const std::vector<std::string>& files, const std::string& dir) {
    fs::create_directories(dir);
    for (size_t i = 0; i < files.size(); ++i) {
      std::string copy = dir + "/" + std::to_string(i);
      std::error_code ec;
      if (!fs::copy_file(files[i], copy, fs::copy_options::overwrite_existing, ec)) return false;
      copies.emplace_back(files[i], copy);
    }
    return true;
  }
  bool Restore() const {
    for (const auto& [original, copy] : copies) {
      std::error_code ec;
      if (!fs::copy_file(copy, original, fs::copy_options::overwrite_existing, ec)) return false;
    }
    return true;
  }
};

// The process's time on a CPU so far (the first field of its schedstat),
// in seconds; -1 when it cannot be read. It scatters far less than the wall
// time on a shared machine.
double OnCpuSeconds(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  if (!(in >> ns)) return -1;
  return static_cast<double>(ns) / 1e9;
}

// What one door did in one pair.
struct DoorRun {
  double catSeconds = 0;
  double dSeconds = 0;
  double dCpuSeconds = 0;  // the door's own time on a CPU during the D
  double firstPromptMs = 0;
  int64_t peakKb = 0;
  uint64_t packetBytes = 0;
};

// The bases restored, the door started and brought to its prompt (keys
// timed there when asked), cat of the bases, then D timed from its Enter to
// the question; the door is killed afterwards. Empty on a failure, told.
std::optional<DoorRun> RunDoorOnce(const std::string& door, const BoardLayout& board, const PristineBases& pristine,
                                   const std::vector<std::string>& bases, const std::string& catOut, int keys,
                                   std::vector<double>& echoes) {
  DoorRun run;
  const std::string workDir = board.driveC + "/TWORK";
  std::error_code ec;
  if (!pristine.Restore()) {
    std::fprintf(stderr, "twline: cannot restore the bases\n");
    return std::nullopt;
  }
  SyncDisks();
  const double started = NowSeconds();
  std::unique_ptr<PtySession> call = StartDoor(door, board);
  if (!call->WaitFor(kPausePrompt, 30000)) {
    std::fprintf(stderr, "twline: no first pause:\n%s\n", call->Output().c_str());
    return std::nullopt;
  }
  run.firstPromptMs = (NowSeconds() - started) * 1000;
  call->Mark();
  call->Send("\r");
  if (!ReachCommandPrompt(*call)) {
    std::fprintf(stderr, "twline: no command prompt:\n%s\n", call->SinceMark().c_str());
    return std::nullopt;
  }
  // Keys at the prompt: a letter and its erasing, each timed to its echo.
  for (int k = 0; k < keys; ++k) {
    const bool letter = k % 2 == 0;
    call->Mark();
    const double t = NowSeconds();
    call->Send(letter ? "x" : "\b");
    if (!call->WaitFor(letter ? "x" : "\b \b", 5000)) {
      std::fprintf(stderr, "twline: no echo of a key\n");
      return std::nullopt;
    }
    echoes.push_back((NowSeconds() - t) * 1000);
  }
  if (keys % 2 == 1) {  // the last letter is still in the field
    call->Send("\b");
    call->WaitFor("\b \b", 5000);
  }

  run.catSeconds = TimeCatCopy(bases, catOut);
  if (run.catSeconds < 0) {
    std::fprintf(stderr, "twline: /bin/cat failed\n");
    return std::nullopt;
  }
  call->Mark();
  call->Send("d");
  if (!call->WaitFor("d", 5000)) {
    std::fprintf(stderr, "twline: no echo of D\n");
    return std::nullopt;
  }
  SyncDisks();
  call->Mark();
  const double cpu0 = OnCpuSeconds(call->pid());
  const double t0 = NowSeconds();
  call->Send("\r");
  if (!call->WaitFor(kPacketQuestion, 600000)) {
    std::fprintf(stderr, "twline: no packet question:\n%s\n", call->SinceMark().c_str());
    return std::nullopt;
  }
  run.dSeconds = NowSeconds() - t0;
  run.dCpuSeconds = OnCpuSeconds(call->pid()) - cpu0;
  run.peakKb = ProcStatusKbOf(call->pid(), "VmHWM");
  run.packetBytes = DirectoryBytes(workDir);
  call.reset();  // the door is killed: nothing is sent, the next call starts afresh
  // The door empties its work directory at start-up; a real call finds it gone (logoff removes it).
  fs::remove_all(workDir, ec);
  return run;
}

// The medians of one door's counted pairs.
struct DoorFigures {
  std::vector<double> ratios, dTimes, dCpuTimes, catTimes, firstPrompts;
  int64_t peakKb = 0;
  uint64_t packetBytes = 0;
  void Add(const DoorRun& r) {
    ratios.push_back(r.dSeconds / r.catSeconds);
    dTimes.push_back(r.dSeconds);
    dCpuTimes.push_back(r.dCpuSeconds);
    catTimes.push_back(r.catSeconds);
    firstPrompts.push_back(r.firstPromptMs);
    peakKb = std::max(peakKb, r.peakKb);
    packetBytes = r.packetBytes;
  }
};

int RunBench(const BenchOptions& o) {
  const std::string door = o.doorPath.empty() ? SelfDir() + "/tarnwick" : o.doorPath;
  const ScratchDir guard{MakeScratchDir(o.parentDir, "twline"), o.keep};
  if (guard.path.empty()) {
    std::fprintf(stderr, "twline: cannot make a scratch directory\n");
    return 1;
  }
  std::printf("Scratch directory: %s\nDoor: %s\n", guard.path.c_str(), door.c_str());
  const bool against = !o.againstPath.empty();
  if (against) std::printf("Against: %s\n", o.againstPath.c_str());
  BoardLayout board = MakeRemoteScanBoard(guard.path + "/board", o.size, o.caller);
  if (!board.ok()) {
    std::fprintf(stderr, "twline: board: %s\n", board.error.c_str());
    return 1;
  }
  const std::vector<std::string> bases = BaseFiles(board, true);
  uint64_t baseBytes = 0;
  for (const std::string& f : bases) baseBytes += fs::file_size(f);
  std::printf("Board: %d conferences x %d messages, about %d lines (%lld bytes of bases a message); %s of bases\n",
              o.size.conferences, o.size.messagesPerConference, o.size.linesPerMessage,
              static_cast<long long>(baseBytes / static_cast<uint64_t>(std::max<int64_t>(board.totalMessages, 1))),
              Megabytes(baseBytes).c_str());
  std::printf("Caller: %s\n", board.callerName.c_str());
  std::fflush(stdout);

  PristineBases pristine;
  if (!pristine.Save(bases, guard.path + "/pristine")) {
    std::fprintf(stderr, "twline: cannot copy the bases\n");
    return 1;
  }
  const std::string catOut = guard.path + "/cat-copy.dat";
  if (TimeCatCopy(bases, catOut) < 0) {  // warms the cache
    std::fprintf(stderr, "twline: /bin/cat failed\n");
    return 1;
  }

  DoorFigures first, second;
  std::vector<double> echoes, againstEchoes, dAgainstRatios;
  // One pair more than asked: the first warms the doors' files and is not counted.
  for (int pair = 0; pair <= o.pairs; ++pair) {
    std::optional<DoorRun> a = RunDoorOnce(door, board, pristine, bases, catOut, pair == 1 ? o.keys : 0, echoes);
    if (!a) return 1;
    std::optional<DoorRun> b;
    if (against) {
      b = RunDoorOnce(o.againstPath, board, pristine, bases, catOut, pair == 1 ? o.keys : 0, againstEchoes);
      if (!b) return 1;
    }
    if (pair == 0) continue;
    first.Add(*a);
    std::printf("  pair %d: cat %.3f s, D %.3f s, ratio %.2f; first pause %.1f ms\n", pair, a->catSeconds,
                a->dSeconds, a->dSeconds / a->catSeconds, a->firstPromptMs);
    if (b) {
      second.Add(*b);
      dAgainstRatios.push_back(a->dSeconds / b->dSeconds);
      std::printf("          against: cat %.3f s, D %.3f s, ratio %.2f; first pause %.1f ms\n", b->catSeconds,
                  b->dSeconds, b->dSeconds / b->catSeconds, b->firstPromptMs);
    }
    std::fflush(stdout);
  }
  std::error_code ec;
  const uint64_t catBytes = fs::file_size(catOut, ec);
  fs::remove(catOut, ec);

  auto line = [](const char* label, const std::string& value) { std::printf("  %-24s %s\n", label, value.c_str()); };
  auto num = [](const char* format, double v) {
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    return std::string(text);
  };
  auto figures = [&](const DoorFigures& d, const std::vector<double>& keyEchoes) {
    line("ratio D/cat:", num("%.2f", Median(d.ratios)) + " (pairs " + std::to_string(d.ratios.size()) + ", best " +
                             num("%.2f", Smallest(d.ratios)) + ")");
    line("D s:", num("%.3f", Median(d.dTimes)));
    line("door CPU in D s:", num("%.3f", Median(d.dCpuTimes)));
    line("cat s:", num("%.3f", Median(d.catTimes)));
    line("packet bytes:", std::to_string(d.packetBytes));
    line("cat bytes:", std::to_string(catBytes));
    line("door peak MiB:", num("%.1f", static_cast<double>(d.peakKb) / 1024.0));
    line("first pause ms:", num("%.1f", Median(d.firstPrompts)));
    if (!keyEchoes.empty())
      line("key echo ms:", num("%.2f", Median(keyEchoes)) + " (" + std::to_string(keyEchoes.size()) + " keys)");
  };
  std::printf("\nSummary (medians):\n");
  line("caller:", o.caller == ScanCaller::kSysop ? "sysop" : "user");
  line("board:", std::to_string(o.size.conferences) + " x " + std::to_string(o.size.messagesPerConference) + " x " +
                     std::to_string(o.size.linesPerMessage) + " lines");
  figures(first, echoes);
  if (against) {
    std::printf("\nAgainst %s (medians):\n", o.againstPath.c_str());
    figures(second, againstEchoes);
    line("D / D against:", num("%.2f", Median(dAgainstRatios)) + " (same pairs)");
  }
  return 0;
}

// ---------------------------------------------------------------------------
// twline capture

// Every call happens at this moment (2026-12-23 12:00:00 UTC): the boards
// are built around it and the door's clock stands still there (the monotonic
// clock of its waits runs on), so that dates, times and minutes are the same
// in both builds' runs however long each took.
constexpr int64_t kCaptureNow = 1798027200;
constexpr char kCaptureFakeTime[] = "2026-12-23 12:00:00";

struct CaptureCase {
  const char* name;
  std::function<void(BoardOptions&)> board;
  bool local = false;
  bool takeEverything = false;  // bench-style caller: everything selected from pointer 0
  uint16_t msgsPerPacket = 0;   // set in the caller's record when not 0
  // A call of its own instead of the D call, and what it changes on the board first.
  CaptureScript script = nullptr;
  CapturePrepare prepare = nullptr;
};

// A start-up that fails: one of the board's files taken away.
CapturePrepare Without(std::string BoardLayout::*file) {
  return [file](const CaptureContext& context) {
    std::error_code ec;
    return fs::remove(context.board.*file, ec) ? std::string() : "cannot remove " + context.board.*file;
  };
}

std::vector<CaptureCase> CaptureCases() {
  auto small = [](BoardOptions& o) {
    o.conferences = 5;
    o.messagesPerConference = 12;
    o.linesPerMessage = 6;
  };
  return {
      {"remote-plain", [&](BoardOptions& o) { small(o), o.graphics = false; }},
      {"remote-colour", [&](BoardOptions& o) { small(o); }},
      {"sysop", [&](BoardOptions& o) { small(o), o.sysop = true; }},
      {"net-sysop", [&](BoardOptions& o) { small(o), o.caller.netSysop = true; }},
      {"expert", [&](BoardOptions& o) { small(o), o.caller.expert = true; }},
      {"packet-limit", [&](BoardOptions& o) { small(o), o.graphics = false; }, false, false, 10},
      {"demo-board", [](BoardOptions&) {}},
      {"multi-node", [](BoardOptions& o) { o.multiNode = true, o.node = 3; }},
      {"large-messages",
       [](BoardOptions& o) { o.conferences = 4, o.messagesPerConference = 300, o.linesPerMessage = 120; }, false, true},
      {"everything-user", [](BoardOptions& o) { o.conferences = 20, o.messagesPerConference = 400; }, false, true},
      {"everything-sysop", [](BoardOptions& o) { o.conferences = 12, o.messagesPerConference = 400, o.sysop = true; },
       false, true},
      {"many-conferences", [](BoardOptions& o) { o.conferences = 300, o.messagesPerConference = 5; }, false, true},
      {"local", [&](BoardOptions& o) { small(o); }, true},
      {"select-colour", [&](BoardOptions& o) { small(o); }, false, false, 0, SelectCall},
      {"select-plain", [&](BoardOptions& o) { small(o), o.graphics = false; }, false, false, 0, SelectCall},
      {"options-colour", [&](BoardOptions& o) { small(o); }, false, false, 0, OptionsCall},
      {"options-plain", [&](BoardOptions& o) { small(o), o.graphics = false; }, false, false, 0, OptionsCall},
      {"commands", [&](BoardOptions& o) { small(o); }, false, false, 0, CommandsCall},
      {"upload-remote", [&](BoardOptions& o) { small(o), o.graphics = false; }, false, false, 0, UploadCall,
       PrepareReplyPacket},
      {"upload-local", [&](BoardOptions& o) { small(o); }, true, false, 0, UploadCall, PrepareReplyPacket},
      {"no-pcboard-dat", [&](BoardOptions& o) { small(o); }, false, false, 0, StartupFailureCall,
       Without(&BoardLayout::hostConfig)},
      {"no-users-sys", [&](BoardOptions& o) { small(o); }, false, false, 0, StartupFailureCall,
       Without(&BoardLayout::userFile)},
      {"no-drop-file", [&](BoardOptions& o) { small(o); }, false, false, 0, StartupFailureCall,
       Without(&BoardLayout::dropFile)},
      {"no-door-config-local", [&](BoardOptions& o) { small(o); }, true, false, 0, StartupFailureCall,
       Without(&BoardLayout::doorConfig)},
  };
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::string FakeTimeLibrary() {
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1"}) {
    if (access(p, R_OK) == 0) return p;
  }
  return "";
}

bool Unpack(const std::string& packet, const std::string& dir) {
  fs::create_directories(dir);
  std::string cmd = "cd '" + dir + "' && 7zz x -y -bso0 -bsp0 '" + packet + "' >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0;
}

void CopyTree(const std::string& from, const std::string& to) {
  std::error_code ec;
  fs::create_directories(to, ec);
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
}

// A scripted call: the script, then the door's end (its exit code in the
// file exit-code) and the board's files.
std::string ScriptedCall(PtySession& d, const CaptureCase& c, const CaptureContext& context, const std::string& out) {
  CaptureLine line(d, out, c.local);
  std::string error = c.script(line, context);
  if (!error.empty()) return error;
  const int code = d.Wait(15000);
  d.Drain(100);
  line.Keep(line.Next("end"), d.Output().size());
  WriteFile(out + "/exit-code", std::to_string(code) + "\n");
  const BoardLayout& board = context.board;
  CopyTree(board.driveC + "/PCB/MSGS", out + "/bases");
  std::error_code ec;
  fs::copy_file(board.userFile, out + "/USERS.SYS", ec);
  fs::copy_file(board.dropFile, out + "/PCBOARD.SYS", ec);
  return "";
}

// One call: D refused, D received (with rz, or copied on a local login),
// goodbye. The line's bytes of each step go into files of out.
std::string CaptureCall(const std::string& door, const CaptureCase& c, const std::string& scratch,
                        const std::string& out) {
  BoardOptions o;
  o.dir = scratch + "/board";
  o.remote = !c.local;
  o.now = kCaptureNow;
  // An external archiver, which every build of the door runs alike (the
  // built-in one's archive differs by design, and older builds lack it).
  o.compressCommand = "7zz a -tzip -mx=1 -bso0 -bsp0";
  c.board(o);
  if (c.takeEverything) o.selection.assign(static_cast<size_t>(o.conferences), "S");
  BoardLayout board = BuildBoard(o);
  if (!board.ok()) return "board: " + board.error;
  if (c.takeEverything) {
    std::string e = TakeEverything(board, !o.sysop);
    if (!e.empty()) return e;
  }
  if (c.msgsPerPacket != 0) {
    DosFileSystem dos;
    dos.MapDrive('C', board.driveC);
    HostUserData user;
    if (!ReadUserFile(dos, board.nodeDosDir, user).ok()) return "cannot read USERS.SYS";
    user.tpa.SetMsgsPerPacket(c.msgsPerPacket);
    if (!WriteUserFile(dos, board.nodeDosDir, user).ok()) return "cannot write USERS.SYS";
  }
  std::map<std::string, std::string> extra = {
      {"TZ", "UTC"}, {"FAKETIME", kCaptureFakeTime}, {"FAKETIME_DONT_FAKE_MONOTONIC", "1"}};
  extra["LD_PRELOAD"] = FakeTimeLibrary();
  if (c.local) extra.erase("TARNWICK_PORT");
  std::map<std::string, std::string> env = DoorEnvironment(board, extra);
  if (c.local) env.erase("TARNWICK_PORT");
  const CaptureContext context{board, scratch};
  if (c.prepare) {
    std::string e = c.prepare(context);
    if (!e.empty()) return e;
  }
  auto call = std::make_unique<PtySession>(std::vector<std::string>{door}, env, board.nodeDir);
  PtySession& d = *call;
  if (c.script) return ScriptedCall(d, c, context, out);
  const char* question = c.local ? "Done?" : kPacketQuestion;
  CaptureLine line(d, out, c.local);
  auto step = [&](const std::string& file, const std::string& keys, std::vector<std::string_view> expect) {
    return line.Step(file, keys, expect);
  };
  auto toPrompt = [&](const std::string& file, const std::string& keys) { return line.ToPrompt(file, keys); };

  if (!toPrompt("1-start", "")) return "no command prompt after the start";
  if (step("2-d-refused", "d\r", {question}) != 0) return "no packet question";
  if (!toPrompt("3-refused-to-prompt", "n\r")) return "no prompt after N";
  if (step("4-d", "d\r", {question}) != 0) return "no second packet question";
  std::string packetDir = scratch + "/received";
  fs::create_directories(packetDir);
  if (c.local) {
    if (step("5-yes", "y\r", {"Where"}) != 0) return "no download directory question";
    if (step("6-copied", "\r", {"Succsessfully..."}) != 0) return "packet not copied";
    if (!toPrompt("7-to-prompt", "")) return "no prompt after the copy";
    CopyTree(board.driveC + "/PCB/LOCALDN", packetDir);
  } else {
    int asked = step("5-yes", "y\r", {kTransferReady, kProtocolQuestion});
    if (asked < 0) return "no transfer";
    if (asked == 1 && step("5-protocol", "z\r", {kTransferReady}) != 0) return "no transfer after Z";
    d.MarkAt(line.consumed());
    if (d.RunPeer({"rz", "-b", "-y"}, packetDir) != 0) return "rz failed";
    // The transfer's own bytes carry the archive's time stamps: only what follows is kept.
    if (WaitForAny(d, {"Download was Successful!"}, 30000) != 0) return "no successful download";
    line.Skip(d.Output().find("Download was Successful!", line.consumed()));
    if (!toPrompt("6-after-transfer", "")) return "no prompt after the download";
    if (!line.EraseTransferTail()) return "no prompt after the transfer's last bytes";
  }
  if (c.local) {  // the local screen's goodbye has no text that can be looked for whole
    d.MarkAt(line.consumed());
    d.Send("g\r");
  } else if (step("8-goodbye", "g\r", {"Thanks for Calling"}) != 0) {
    return "no goodbye";
  }
  if (d.Wait(15000) != 0) return "the door did not end with 0";
  d.Drain(100);
  line.Keep("9-end", d.Output().size());

  for (const auto& e : fs::directory_iterator(packetDir)) {
    std::string name = e.path().filename().string();
    if (!Unpack(e.path().string(), out + "/packet-" + name)) return "cannot unpack " + name;
  }
  CopyTree(board.driveC + "/PCB/MSGS", out + "/bases");
  fs::copy_file(board.userFile, out + "/USERS.SYS");
  fs::copy_file(board.dropFile, out + "/PCBOARD.SYS");
  return "";
}

int RunCapture(int argc, char** argv) {
  std::string door = SelfDir() + "/tarnwick", outDir, only;
  for (int i = 2; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--door") == 0) {
      door = argv[i + 1];
    } else if (std::strcmp(argv[i], "--out") == 0) {
      outDir = argv[i + 1];
    } else if (std::strcmp(argv[i], "--only") == 0) {
      only = argv[i + 1];
    } else {
      outDir.clear();
      break;
    }
  }
  if (outDir.empty() || (argc % 2) != 0) {
    std::fprintf(stderr, "usage: twline capture --out DIR [--door PATH] [--only CASE]\n");
    return 2;
  }
  if (FakeTimeLibrary().empty()) {
    std::fprintf(stderr, "twline: capture needs libfaketime (Debian package faketime)\n");
    return 1;
  }
  door = fs::absolute(door).string();
  fs::create_directories(outDir);
  const ScratchDir scratch{MakeScratchDir("", "twline"), false};
  int failed = 0;
  for (const CaptureCase& c : CaptureCases()) {
    if (!only.empty() && only != c.name) continue;
    std::string out = outDir + "/" + c.name;
    fs::remove_all(out);
    fs::create_directories(out);
    std::string caseScratch = scratch.path + "/" + c.name;
    fs::create_directories(caseScratch);
    std::string error = CaptureCall(door, c, caseScratch, out);
    std::printf("%-20s %s\n", c.name, error.empty() ? "captured" : error.c_str());
    std::fflush(stdout);
    if (!error.empty()) ++failed;
  }
  return failed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 2 && std::strcmp(argv[1], "bench") == 0) {
    BenchOptions o;
    if (!ParseBench(argc, argv, o)) {
      BenchUsage();
      return 2;
    }
    return RunBench(o);
  }
  if (argc >= 2 && std::strcmp(argv[1], "capture") == 0) return RunCapture(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "relay") == 0) return RunRelayBench(argc, argv);
  if (argc >= 2 && std::strcmp(argv[1], "wait") == 0) return RunTransferWait(argc, argv);
  std::fprintf(stderr,
               "usage: twline bench [options] | twline capture --out DIR [--door PATH] | twline wait | twline relay "
               "[options]\n");
  BenchUsage();
  return 2;
}
