// twbench: the packet build against a plain copy of the same mail, the
// scan's peak memory at two board sizes, and the door's time to its first
// prompt. Everything runs in a scratch directory made for the run.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_board.h"
#include "bench_support.h"
#include "first_prompt_bench.h"
#include "pack_bench.h"
#include "packet_build_bench.h"
#include "posting_bench.h"

namespace {

using namespace tw;
using namespace tw::bench;

// The numbers set here are repeated by hand in the usage text, so a changed default has to be
// changed there as well. The board's own defaults come from ScanBoardSize.
struct Options {
  ScanBoardSize size;
  ScanCaller caller = ScanCaller::kSysop;
  int smallMessages = 1000;  // per conference, for the second memory run
  int runs = 3;
  int promptRuns = 5;
  std::string parentDir;  // the scratch directory is made in here
  std::string doorPath;
  bool keep = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: twbench [options]\n"
               "       twbench posting [options]   the cost of posting a reply (twbench posting --help)\n"
               "       twbench pack [options]      the built-in packer against 7zz on one packet\n"
               "  --conferences N     conferences on the board (20)\n"
               "  --messages N        messages per conference (5000)\n"
               "  --lines N           average text lines per message (14)\n"
               "  --caller WHO        sysop (every message packed, a fifth of it personal mail) or\n"
               "                      user (the ordinary caller, joined to every conference) (sysop)\n"
               "  --small-messages N  messages per conference of the second memory run (1000)\n"
               "  --runs N            timed runs of the scan and of cat each (3; the median counts)\n"
               "  --prompt-runs N     starts of the door to its first prompt (5; the median counts)\n"
               "  --dir DIR           where the scratch directory is made (TMPDIR or /tmp);\n"
               "                      the board, the packet and the copy all lie on its disk\n"
               "  --door PATH         the door program (tarnwick beside twbench)\n"
               "  --keep              leave the scratch directory in place\n");
}

// Fills o from the arguments and stops at the first bad one, after naming it. Options seen before
// that have already been stored, so o is of use only when this returns true.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i onto the value, so the loop's own step then goes past it. With "--runs 5", i goes
    // from "--runs" to "5" and on to the next option; when nothing follows, the result is null and
    // i stays.
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* v = nullptr;
    bool ok = true;
    // Handled before value() is called, because this option stands alone and would otherwise
    // swallow the argument after it.
    if (a == "--keep") {
      o.keep = true;
      continue;
    }
    // The chain below tries each group of options in turn. The branches with an empty body are
    // matches whose work was done in the condition; for a board option, ok is passed along to
    // report a bad value.
    if (!(v = value())) {
      ok = false;
    } else if (ParseBoardOption(a, v, o.size, o.caller, ok)) {
    } else if (a == "--small-messages") {
      ok = ParseInt(v, 1, 1000000, o.smallMessages);
    } else if (a == "--runs") {
      ok = ParseInt(v, 1, 100, o.runs);
    } else if (a == "--prompt-runs") {
      // Zero is allowed here, unlike for the other counts: the door is then not started and its
      // lines are left out of the report.
      ok = ParseInt(v, 0, 100, o.promptRuns);
    } else if (ParseRunOption(a, v, o.parentDir, o.doorPath)) {
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "twbench: bad option %s\n", a.c_str());
      return false;
    }
  }
  return true;
}

bool Built(const char* what, const BoardLayout& layout) {
  if (layout.ok()) return true;
  std::fprintf(stderr, "twbench: %s board: %s\n", what, layout.error.c_str());
  return false;
}

// Lists the message base of each conference in board order and sets bytes to their total size,
// whatever it held before. file_size throws if a base is missing, so the board must have been
// built.
std::vector<std::string> MessageFiles(const BoardLayout& layout, uint64_t& bytes) {
  std::vector<std::string> files;
  bytes = 0;
  for (const BoardConference& c : layout.conferences) {
    files.push_back(c.messageBaseHost);
    bytes += std::filesystem::file_size(c.messageBaseHost);
  }
  return files;
}

// From KiB to MiB: 2560 gives 2.5.
double MiB(int64_t kb) { return static_cast<double>(kb) / 1024.0; }

// Builds three boards, times scan against cat on the large one, measures memory on the large and
// the small one, and starts the door on the third. A failed step returns 1 at once, without a
// summary.
int Run(const Options& o) {
  const std::string self = SelfPath();
  const std::string door =
      o.doorPath.empty() ? std::filesystem::path(self).parent_path().string() + "/tarnwick" : o.doorPath;
  // Held by a local object, so that each way out of this function ends its life, the early returns
  // included.
  const ScratchDir guard{MakeScratchDir(o.parentDir, "twbench"), o.keep};
  const std::string& scratch = guard.path;
  if (scratch.empty()) {
    std::fprintf(stderr, "twbench: cannot make a scratch directory\n");
    return 1;
  }
  std::printf("Scratch directory: %s\n", scratch.c_str());
  std::fflush(stdout);

  ScanBoardSize smallSize = o.size;
  // The small board differs from the large one in this number alone, so a difference in peak
  // memory can be put down to messages per conference.
  smallSize.messagesPerConference = o.smallMessages;
  double t0 = NowSeconds();
  BoardLayout large = MakeScanBoard(scratch + "/large", o.size, o.caller);
  if (!Built("large", large)) return 1;
  // Covers the large board alone; the two smaller ones are built after the clock is read.
  double buildSeconds = NowSeconds() - t0;
  BoardLayout small = MakeScanBoard(scratch + "/small", smallSize, o.caller);
  if (!Built("small", small)) return 1;
  ScanBoardSize callSize = o.size;
  // A fixed number, so that --messages does not change the board on which the first prompt is
  // timed.
  callSize.messagesPerConference = 50;
  BoardLayout call = MakeCallBoard(scratch + "/call", callSize);
  if (!Built("call", call)) return 1;

  uint64_t messageBytes = 0;
  const std::vector<std::string> files = MessageFiles(large, messageBytes);
  std::printf(
      "Board: %d conferences x %d messages (%lld in all), about %d lines each; message files %s; built in %.2f s\n",
      o.size.conferences, o.size.messagesPerConference, static_cast<long long>(large.totalMessages),
      o.size.linesPerMessage, Megabytes(messageBytes).c_str(), buildSeconds);
  std::printf("Caller: %s\n", large.callerName.c_str());

  // The cache is warmed by a first copy; then the two alternate.
  const std::string catOut = scratch + "/cat-copy.dat";
  // The time of this copy is checked for failure but not recorded.
  if (TimeCatCopy(files, catOut) < 0) {
    std::fprintf(stderr, "twbench: /bin/cat failed\n");
    return 1;
  }
  std::vector<double> scanTimes, catTimes;
  ScanResult scan;
  ScanResult firstScan;
  const BoardPaths largePaths{large.driveC, large.nodeDir};
  // A scan and a copy in each run, so that a slow spell of the machine tends to hit both sides of
  // the ratio.
  for (int i = 0; i < o.runs; ++i) {
    scan = RunPacketScan(largePaths);
    if (!scan.ok()) {
      std::fprintf(stderr, "twbench: packet scan: %s\n", scan.error.c_str());
      return 1;
    }
    double c = TimeCatCopy(files, catOut);
    if (c < 0) {
      std::fprintf(stderr, "twbench: /bin/cat failed\n");
      return 1;
    }
    // scan is overwritten by each run and ends up holding the last one; the summary takes the
    // received marks and their time from this first result.
    if (i == 0) firstScan = scan;
    scanTimes.push_back(scan.seconds);
    catTimes.push_back(c);
    std::printf("  run %d: packet scan %.3f s, cat %.3f s\n", i + 1, scan.seconds, c);
    std::fflush(stdout);
  }
  // The size has to be read before the copy is removed on the next line.
  const uint64_t catBytes = std::filesystem::file_size(catOut);
  std::filesystem::remove(catOut);
  const double scanMedian = Median(scanTimes), catMedian = Median(catTimes);
  // A ratio of the two medians, not a median of each run's ratio: 0.900 s against 0.600 s gives
  // 1.50. A cat median of zero gives 0 instead of a division by zero.
  const double ratio = catMedian > 0 ? scanMedian / catMedian : 0;

  std::printf("Packet scan: %d messages (%d personal) packed, %s written, median %.3f s (best %.3f s)\n", scan.messages,
              scan.personal, Megabytes(scan.bytesWritten).c_str(), scanMedian, Smallest(scanTimes));
  std::printf("cat copy:    %s written, median %.3f s (best %.3f s)\n", Megabytes(catBytes).c_str(), catMedian,
              Smallest(catTimes));

  // Peak memory in fresh processes, at two sizes of the same board.
  ScanResult memSmall = RunPacketScanInChild(self, {small.driveC, small.nodeDir});
  ScanResult memLarge = RunPacketScanInChild(self, {large.driveC, large.nodeDir});
  for (const ScanResult* r : {&memSmall, &memLarge}) {
    if (!r->ok()) {
      std::fprintf(stderr, "twbench: %s\n", r->error.c_str());
      return 1;
    }
  }
  std::printf(
      "Peak memory of the scan: %.1f MiB at %d messages per conference (%d packed), "
      "%.1f MiB at %d (%d packed)\n",
      MiB(memSmall.peakKb), o.smallMessages, memSmall.messages, MiB(memLarge.peakKb), o.size.messagesPerConference,
      memLarge.messages);

  std::vector<double> prompts;
  for (int i = 0; i < o.promptRuns; ++i) {
    double ms = TimeToFirstPrompt(door, call);
    if (ms < 0) {
      std::fprintf(stderr, "twbench: %s gave no \"%s\" in time\n", door.c_str(), kFirstPrompt);
      return 1;
    }
    prompts.push_back(ms);
  }
  // The list is empty when --prompt-runs is 0. Otherwise it holds exactly promptRuns times, since
  // a failed start has already returned.
  if (!prompts.empty()) {
    std::printf("First prompt: median %.1f ms (best %.1f ms) over %d starts of %s\n", Median(prompts),
                Smallest(prompts), o.promptRuns, door.c_str());
  }

  // One "label: value" a line, so that scripts can pick the values out.
  auto line = [](const char* label, const std::string& value) { std::printf("  %-28s %s\n", label, value.c_str()); };
  // The format must take exactly one double; text beyond 31 characters would be cut off.
  auto num = [](const char* format, double v) {
    char text[32];
    std::snprintf(text, sizeof text, format, v);
    return std::string(text);
  };
  std::printf("\nSummary (medians):\n");
  line("caller:", o.caller == ScanCaller::kSysop ? "sysop" : "user");
  line("messages packed:", std::to_string(scan.messages) + " of " + std::to_string(large.totalMessages) + ", " +
                               std::to_string(scan.personal) + " personal");
  line("packet scan s:", num("%.3f", scanMedian));
  line("cat copy s:", num("%.3f", catMedian));
  // The target is only printed: a higher ratio does not change the exit code.
  line("ratio scan/cat:", num("%.2f", ratio) + " (target 1.50 or less)");
  line("packet bytes:", std::to_string(scan.bytesWritten));
  // Seconds times 1000, so 0.0123 is shown as 12.3 ms.
  line("received marks:", std::to_string(firstScan.marks) + " applied in " + num("%.1f", firstScan.markSeconds * 1000) +
                              " ms (first run)");
  line("cat bytes:", std::to_string(catBytes));
  line("peak memory small MiB:",
       num("%.1f", MiB(memSmall.peakKb)) + " (" + std::to_string(o.smallMessages) + " per conference)");
  line("peak memory large MiB:",
       num("%.1f", MiB(memLarge.peakKb)) + " (" + std::to_string(o.size.messagesPerConference) + " per conference)");
  if (!prompts.empty()) line("first prompt ms:", num("%.1f", Median(prompts)));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The memory measurement's child process enters here. It is tested before the options are
  // parsed, as ParseOptions would reject these arguments.
  if (argc == 4 && std::strcmp(argv[1], tw::bench::kScanChildOption) == 0) {
    return tw::bench::ScanChildMain(argv[2], argv[3]);
  }
  // Both subcommands get the whole argument list, their own name still at index 1. They are tested
  // before --help, so "twbench posting --help" reaches the posting benchmark's own code.
  if (argc > 1 && std::strcmp(argv[1], "posting") == 0) return tw::bench::PostingBenchMain(argc, argv);
  if (argc > 1 && std::strcmp(argv[1], "pack") == 0) return tw::bench::PackBenchMain(argc, argv);
  Options o;
  // Help is recognised as the first argument alone. In "--runs 3 --help" it reaches ParseOptions,
  // finds no value after it and ends as a bad option with exit code 2.
  if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
    Usage();
    return 0;
  }
  if (!ParseOptions(argc, argv, o)) {
    Usage();
    return 2;
  }
  return Run(o);
}
