/*
 * Measures the door's packet scan on a board, either in this process or in a child started for it,
 * and times /bin/cat copying files as the yardstick. RunPacketScanInChild starts the program
 * again, ScanChildMain runs RunPacketScan there and prints one line, and the parent parses that
 * line from a pipe. The printed fields and the parsing must keep the same order. Failures travel
 * as text in the result's error field, while the cat timing returns -1.
 */
#include "packet_build_bench.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "bench_call.h"
#include "bench_support.h"
#include "door/call/call_end.h"
#include "door/call/conference_access.h"
#include "door/call/door_call.h"
#include "door/call/received_marks.h"
#include "door/call/work_dir.h"
#include "door/download/packet_scan.h"
#include "door/download/qwk_packet_files.h"
#include "door/startup.h"
#include "platform/child_process.h"
#include "platform/clock.h"

namespace tw::bench {

namespace {

// 100,000 messages are more than the caller's 16-bit limits hold; in memory
// the limits are ints, so nothing stops the scan before the mail ends.
void RaiseLimits(DoorCall& call) {
  call.state.params.maxMsgsPerConf = INT32_MAX;
  call.state.params.maxMsgsPerPacket = INT32_MAX;
}

uint64_t WorkDirBytes(const DosFileSystem& fs) {
  uint64_t total = 0;
  for (const DirEntry& e : fs.FindFiles("*.*")) total += static_cast<uint64_t>(e.size);
  return total;
}

void EmptyWorkDir(const DosFileSystem& fs) {
  for (const DirEntry& e : fs.FindFiles("*.*")) fs.Delete(e.name);
}

// Runs argv with standard output into a pipe; the exit status and what it printed.
int RunCapturing(const std::vector<std::string>& argv, std::string& output) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    // execv wants pointers to writable characters, so the strings are copied and the copies must
    // live until the call.
    std::vector<std::string> copy = argv;
    std::vector<char*> args;
    for (std::string& a : copy) args.push_back(a.data());
    args.push_back(nullptr);
    execv(args[0], args.data());
    // _exit leaves without flushing the stdio buffers inherited from the parent, which would
    // otherwise end up in the captured output.
    _exit(127);
  }
  // The parent has to drop its own write end, or the read loop would never see the end of the
  // output. Reading to the end before waitpid also keeps a child with much output from blocking on
  // a full pipe.
  close(fds[1]);
  char buf[4096];
  ssize_t n;
  while ((n = read(fds[0], buf, sizeof buf)) > 0) output.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

ScanResult RunPacketScan(const BoardPaths& board) {
  ScanResult result;
  InProcessCall in;
  if (!in.Open(board.driveC, board.nodeDir)) {
    result.error = "no node directory " + board.nodeDir;
    return result;
  }
  DoorCall& call = in.call;
  DosFileSystem& fs = in.fs;
  try {
    ReadCallFiles(call);
    SetUpConferenceAccess(call);
    RaiseLimits(call);
    EnterWorkDir(call);
    // Leftovers of an earlier scan have to go, because bytesWritten later adds up every file found
    // in this directory.
    EmptyWorkDir(fs);
    result.rssBeforeKb = ProcStatusKb("VmRSS");
    SyncDisks();
    double start = NowSeconds();
    bool complete = ScanIntoPacket(call, AfterDownload::kStay);
    WriteControlFile(call);
    result.seconds = NowSeconds() - start;
    // An aborted scan is only noted here; the marks are still applied and the figures filled in,
    // so callers must check ok() before using them.
    if (!complete) result.error = "the scan was aborted";
    for (const auto& [file, marks] : call.packets.receivedMarks) result.marks += static_cast<int>(marks.size());
    SyncDisks();
    start = NowSeconds();
    ApplyReceivedMarks(call);
    result.markSeconds = NowSeconds() - start;
  } catch (const CallEnd& end) {
    result.error = "the call ended with exit code " + std::to_string(end.exitCode);
    return result;
  }
  // VmHWM is the peak over the whole life of the process, so it reflects this scan alone only if
  // nothing larger ran before it.
  result.peakKb = ProcStatusKb("VmHWM");
  result.messages = call.packet.total;
  result.personal = call.packet.personalTotal;
  result.bytesWritten = WorkDirBytes(fs);
  return result;
}

ScanResult RunPacketScanInChild(const std::string& selfPath, const BoardPaths& board) {
  ScanResult r;
  std::string out;
  int status = RunCapturing({selfPath, kScanChildOption, board.driveC, board.nodeDir}, out);
  std::istringstream in(out);
  std::string tag;
  in >> tag;
  // A failed child prints "error" and its message and exits with 1, so the captured output carries
  // the reason into this text.
  if (status != 0 || tag != "scan") {
    r.error = "the scan process failed (status " + std::to_string(status) + "): " + out;
    return r;
  }
  in >> r.seconds >> r.bytesWritten >> r.messages >> r.personal >> r.rssBeforeKb >> r.peakKb;
  // A missing or malformed number leaves the stream in a failed state. The marks and their time
  // are not part of the line and keep their zero defaults here.
  if (!in) r.error = "unreadable result from the scan process: " + out;
  return r;
}

int ScanChildMain(const std::string& driveC, const std::string& nodeDir) {
  ScanResult r = RunPacketScan({driveC, nodeDir});
  if (!r.ok()) {
    std::printf("error %s\n", r.error.c_str());
    return 1;
  }
  std::printf("scan %.6f %llu %ld %ld %lld %lld\n", r.seconds, static_cast<unsigned long long>(r.bytesWritten),
              static_cast<long>(r.messages), static_cast<long>(r.personal), static_cast<long long>(r.rssBeforeKb),
              static_cast<long long>(r.peakKb));
  return 0;
}

double TimeCatCopy(const std::vector<std::string>& files, const std::string& out) {
  std::error_code ec;
  // With the error code, a file that does not exist yet or cannot be removed raises no exception.
  std::filesystem::remove(out, ec);
  SyncDisks();
  // The clock starts before the fork, so the result includes starting cat as well as the copying.
  double start = NowSeconds();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0) _exit(126);
    close(fd);
    std::vector<std::string> copy = files;
    std::vector<char*> args{const_cast<char*>("cat")};
    for (std::string& f : copy) args.push_back(f.data());
    args.push_back(nullptr);
    execv("/bin/cat", args.data());
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  double seconds = NowSeconds() - start;
  // A death by signal and a nonzero exit, including 126 and 127 from the child branch above, both
  // count as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
}

}  // namespace tw::bench
