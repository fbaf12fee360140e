// The packet build against a plain copy: the door's scan-and-write of the
// packet files run in-process on a board, and /bin/cat copying the same
// message files into one file on the same disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bench_board.h"

namespace tw::bench {

struct ScanResult {
  std::string error;          // empty when the scan ran to its end
  double seconds = 0;         // the scan and CONTROL.DAT, nothing else
  uint64_t bytesWritten = 0;  // every file of the work directory afterwards
  int32_t messages = 0;
  int32_t personal = 0;
  int64_t rssBeforeKb = -1;  // resident set once the call's files are read
  int64_t peakKb = -1;       // highest resident set of the process, after the scan
  // The received marks the packet's delivery applies, timed on their own
  // after the scan (only the first run on a board finds them unmarked).
  int marks = 0;
  double markSeconds = 0;
  bool ok() const { return error.empty(); }
};

// One scan as the D command runs it, on a call set up like the real start-up:
// the node's files read, the conference access worked out, the work
// directory entered and emptied. No archiver and no transfer.
ScanResult RunPacketScan(const BoardPaths& board);

// The same scan in a fresh process (this program started again with
// kScanChildOption), so that the peak memory is the scan's alone.
inline constexpr char kScanChildOption[] = "--scan-child";
ScanResult RunPacketScanInChild(const std::string& selfPath, const BoardPaths& board);
// The child's side: argv holds the drive C and node directories; prints the result on one line.
int ScanChildMain(const std::string& driveC, const std::string& nodeDir);

// Runs /bin/cat files > out (out made anew); seconds, or -1 when cat failed.
double TimeCatCopy(const std::vector<std::string>& files, const std::string& out);

}  // namespace tw::bench
