/*
 * Measuring, option parsing and scratch directory helpers that the benchmarks share. They report
 * failure through the return value (-1, false or an empty string) rather than by printing, so the
 * calling benchmark words its own message.
 */
#include "bench_support.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace tw::bench {

double NowSeconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  // Sorted 1, 2, 4, 10 gives (values[1] + values[2]) / 2 = 3; three values give values[1].
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Smallest(const std::vector<double>& values) {
  return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

int64_t ProcStatusKb(const char* field) { return ProcStatusKbOf(0, field); }

int64_t ProcStatusKbOf(int pid, const char* field) {
  std::ifstream in(pid > 0 ? "/proc/" + std::to_string(pid) + "/status" : std::string("/proc/self/status"));
  std::string line;
  const size_t n = std::strlen(field);
  while (std::getline(in, line)) {
    // The colon check keeps a name from matching a longer one that starts the same. stoll skips
    // the blanks before the number and stops at the unit after it.
    if (line.compare(0, n, field) == 0 && line.size() > n && line[n] == ':') return std::stoll(line.substr(n + 1));
  }
  return -1;
}

std::string Megabytes(uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

void SyncDisks() { sync(); }

std::string SelfPath() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string MakeScratchDir(const std::string& parent, const std::string& name) {
  std::string base = parent;
  if (base.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    base = tmp && *tmp ? tmp : "/tmp";
  }
  std::string pattern = base + "/" + name + ".XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (mkdtemp(buf.data()) == nullptr) return "";
  return std::filesystem::absolute(buf.data()).string();
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // The error_code form keeps a failed removal from throwing out of a destructor.
  if (!keep && !path.empty()) std::filesystem::remove_all(path, ec);
}

bool ParseInt(const char* text, int low, int high, int& out) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  // Refuses text without digits, trailing characters ("12x") and values out of range; out then
  // keeps its old value.
  if (end == text || *end != '\0' || v < low || v > high) return false;
  out = static_cast<int>(v);
  return true;
}

bool ParseRunOption(const std::string& name, const char* value, std::string& parentDir, std::string& doorPath) {
  if (name == "--dir") {
    parentDir = value;
  } else if (name == "--door") {
    doorPath = value;
  } else {
    return false;
  }
  return true;
}

}  // namespace tw::bench
