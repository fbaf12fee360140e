/*
 * Times the import of reply packets into a small and a large message base and prints the cost per
 * reply and the ratio between the two. For each size PostingBenchMain builds a board in the
 * scratch directory, then lets TimedImport bring in a fresh packet from Replies once per run. The
 * board is kept between runs, so the replies of one run stay in the base for the next. Errors come
 * back through a string argument, and the first one ends the benchmark with exit code 1.
 */
#include "posting_bench.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_call.h"
#include "bench_support.h"
#include "board/board_builder.h"
#include "board/reply_packet.h"
#include "door/call/call_end.h"
#include "door/call/conference_access.h"
#include "door/call/door_call.h"
#include "door/call/work_dir.h"
#include "door/reply/reply_import.h"
#include "door/startup.h"
#include "platform/child_process.h"
#include "platform/clock.h"

namespace tw::bench {

namespace {

constexpr int kConference = 0;  // the main board, duplicate checking turned on for the run

struct Options {
  int replies = 1000;
  int small = 100;
  int large = 100000;
  int runs = 3;
  std::string parentDir;
  bool keep = false;
};

void Usage() {
  std::fprintf(stderr,
               "usage: twbench posting [options]\n"
               "  --replies N  replies in each reply packet (1000)\n"
               "  --small N    messages in the small base (100)\n"
               "  --large N    messages in the large base (100000)\n"
               "  --runs N     timed imports into each base (3; the median counts)\n"
               "  --dir DIR    where the scratch directory is made (TMPDIR or /tmp)\n"
               "  --keep       leave the scratch directory in place\n");
}

// A board whose main base holds the given messages, with duplicate checking on there.
BoardLayout MakePostingBoard(const std::string& dir, int messages, std::string& error) {
  BoardOptions o;
  o.dir = dir;
  o.conferences = 1;
  o.messagesPerConference = messages;
  o.linesPerMessage = 8;
  BoardLayout layout = BuildBoard(o);
  // Duplicate checking is set up only on a board that was built. The caller judges success by this
  // string alone, so both outcomes must assign it.
  error = layout.ok() ? CheckDuplicatesIn(layout, {kConference}, 30) : layout.error;
  return layout;
}

// A reply message file of distinct replies from the board's caller, as a
// reader writes them: a few lines of text and a tag line.
std::vector<uint8_t> Replies(const BoardLayout& layout, int count, int run) {
  std::vector<Reply> replies;
  const std::string date = TodaysReplyDate();
  for (int i = 0; i < count; ++i) {
    Reply r;
    r.conference = kConference;
    r.date = date;
    r.from = layout.callerName;
    r.to = "ALL";
    // The run and the index together give every reply on a board its own subject, since later runs
    // import into the same base. With duplicate checking on, a reply turned away would leave the
    // posted count short and fail the run.
    r.subject = "Run " + std::to_string(run) + " reply " + std::to_string(i);
    r.lines = {"Thanks for the note about the meeting, number " + std::to_string(i) + ".",
               "I will bring the minutes of the last one and the list of open points.", "See you there.", "",
               "--- Offline Reader 1.0"};
    replies.push_back(std::move(r));
  }
  return ReplyMessageFile("DEMOBBS", replies);
}

// One import into the board, in-process as the U command runs it after
// unpacking; seconds, or -1 with the error.
double TimedImport(const BoardLayout& layout, const std::vector<uint8_t>& msg, int expected, std::string& error) {
  // Each import opens a call of its own and reads the node's files again, so no call state is
  // carried over from the run before.
  InProcessCall in;
  if (!in.Open(layout.driveC, layout.nodeDir)) {
    error = "no node directory " + layout.nodeDir;
    return -1;
  }
  DoorCall& call = in.call;
  DosFileSystem& fs = in.fs;
  try {
    ReadCallFiles(call);
    SetUpConferenceAccess(call);
    EnterWorkDir(call);
    if (!ClearWorkDir(call)) {
      error = "cannot clear the work directory";
      return -1;
    }
    {
      // The enclosing block ends the life of this file object before ImportReplies opens the same
      // name. A short write counts as failure, so a cut-off packet is never timed.
      DosFile f = DosFile::Open(fs, "DEMOBBS.MSG", kOpenWrite | kOpenCreate | kOpenTruncate);
      if (!f || f.Write(msg.data(), msg.size()) != static_cast<int64_t>(msg.size())) {
        error = "cannot write DEMOBBS.MSG";
        return -1;
      }
    }
    // Syncing before the clock starts keeps the disk writes of building the board and the reply
    // file out of the measured time.
    SyncDisks();
    double start = NowSeconds();
    int posted = ImportReplies(call, "DEMOBBS.MSG");
    double seconds = NowSeconds() - start;
    // A time counts only if every reply was posted; otherwise a run that did less work would look
    // faster.
    if (posted != expected) {
      error = "posted " + std::to_string(posted) + " of " + std::to_string(expected);
      return -1;
    }
    return seconds;
  } catch (const CallEnd& end) {
    error = "the call ended with exit code " + std::to_string(end.exitCode);
    return -1;
  }
}

}  // namespace

int PostingBenchMain(int argc, char** argv) {
  Options o;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // The value is only looked at here and consumed further down, because --keep and --help stand
    // without one.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    bool ok = true;
    if (a == "--keep") {
      o.keep = true;
      continue;
    }
    // An option left without its value prints the usage and returns 2, while --help prints it and
    // returns 0.
    if (a == "--help" || v == nullptr) {
      Usage();
      return a == "--help" ? 0 : 2;
    }
    ++i;
    if (a == "--replies")
      ok = ParseInt(v, 1, 100000, o.replies);
    else if (a == "--small")
      ok = ParseInt(v, 0, 1000000, o.small);
    else if (a == "--large")
      ok = ParseInt(v, 0, 1000000, o.large);
    else if (a == "--runs")
      ok = ParseInt(v, 1, 100, o.runs);
    else if (a == "--dir")
      o.parentDir = v;
    else
      ok = false;
    if (!ok) {
      std::fprintf(stderr, "twbench posting: bad option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  const ScratchDir guard{MakeScratchDir(o.parentDir, "twpost"), o.keep};
  const std::string& scratch = guard.path;
  if (scratch.empty()) {
    std::fprintf(stderr, "twbench posting: cannot make a scratch directory\n");
    return 1;
  }
  std::printf("Scratch directory: %s\n", scratch.c_str());

  // The small base has to stay first, as the final ratio divides the second entry by the first.
  struct Size {
    const char* name;
    int messages;
    double median = 0, best = 0;
  } sizes[] = {{"small", o.small}, {"large", o.large}};
  for (Size& s : sizes) {
    std::string error;
    double t0 = NowSeconds();
    BoardLayout layout = MakePostingBoard(scratch + "/" + s.name, s.messages, error);
    if (!error.empty()) {
      std::fprintf(stderr, "twbench posting: %s board: %s\n", s.name, error.c_str());
      return 1;
    }
    std::printf("%s base: %d messages, built in %.2f s\n", s.name, s.messages, NowSeconds() - t0);
    std::vector<double> times;
    // The base grows by one packet per run: with the defaults, the small base holds 100 messages
    // at the first import, 1,100 at the second and 2,100 at the third.
    for (int run = 0; run < o.runs; ++run) {
      // The reply packet is built as an argument, before TimedImport is entered, so its cost stays
      // out of the time.
      double t = TimedImport(layout, Replies(layout, o.replies, run), o.replies, error);
      if (t < 0) {
        std::fprintf(stderr, "twbench posting: %s base: %s\n", s.name, error.c_str());
        return 1;
      }
      times.push_back(t);
      std::printf("  run %d: %d replies in %.3f s (%.0f a second)\n", run + 1, o.replies, t, o.replies / t);
      std::fflush(stdout);
    }
    s.median = Median(times);
    s.best = Smallest(times);
  }
  std::printf("\nSummary (medians, duplicate checking on, one fdatasync per file at the end):\n");
  for (const Size& s : sizes) {
    // Both figures come from the median: 1,000 replies in 0.2 s give 200.0 us a reply and 5,000
    // replies a second.
    std::printf("  %-28s %.1f us a reply, %.0f replies a second\n",
                (std::string(s.name) + " base (" + std::to_string(s.messages) + "):").c_str(),
                1e6 * s.median / o.replies, o.replies / s.median);
  }
  // Medians of 0.20 s and 0.22 s print as 1.10. A small-base median of zero prints 0 instead of
  // dividing by it.
  std::printf("  %-28s %.2f (target: about 1; 5000 replies a second or more)\n",
              "ratio large/small:", sizes[0].median > 0 ? sizes[1].median / sizes[0].median : 0);
  return 0;
}

}  // namespace tw::bench
