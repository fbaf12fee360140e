// Small helpers shared by the benchmark's parts: a monotonic stopwatch, the
// median of repeated runs, peak memory and readable sizes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tw::bench {

// Seconds on the monotonic clock.
double NowSeconds();

// Median of the values (the mean of the middle two for an even count); 0 for none.
double Median(std::vector<double> values);
double Smallest(const std::vector<double>& values);

// A field of /proc/self/status in kilobytes ("VmHWM", "VmRSS"); -1 when missing.
int64_t ProcStatusKb(const char* field);
// The same field of another process (/proc/PID/status).
int64_t ProcStatusKbOf(int pid, const char* field);

// "115.2 MB" (decimal megabytes, as disk sizes are usually given).
std::string Megabytes(uint64_t bytes);

// A whole decimal number from low to high, for options.
bool ParseInt(const char* text, int low, int high, int& out);
// "--dir DIR" and "--door PATH", which the programs that start the door take:
// true when name is one of them (its value stored).
bool ParseRunOption(const std::string& name, const char* value, std::string& parentDir, std::string& doorPath);

// Flushes dirty pages to disk so that one run's write-back does not land in the next one's time.
void SyncDisks();

// This program's path (/proc/self/exe), empty when it cannot be read.
std::string SelfPath();
// A new directory NAME.XXXXXX in parent (TMPDIR or /tmp when empty): its
// absolute path, empty when it cannot be made.
std::string MakeScratchDir(const std::string& parent, const std::string& name);

// Removes the scratch directory however the run ends, unless it is to be kept.
struct ScratchDir {
  std::string path;
  bool keep = false;
  ~ScratchDir();
};

}  // namespace tw::bench
