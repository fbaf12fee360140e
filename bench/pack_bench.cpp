/*
 * Builds a mail packet out of manual-page text, packs it with the 7zz command and with the
 * in-process packer, and prints how times and sizes compare. MakePacket fills a TWORK directory
 * inside a scratch directory, and both packers read the same four files there and leave their
 * archives beside them. An external run has to come first, because the in-process run moves that
 * archive aside and back. One pass over six levels compares sizes; the timed pairs after it supply
 * the medians. Both timing lambdas report failure as a negative time, which ends the benchmark
 * with exit code 1.
 */
#include "pack_bench.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include "bench_support.h"
#include "door/download/internal_packer.h"
#include "platform/work_directory.h"
#include "shared/parallel_deflate.h"
#include "shared/zip_packer.h"

namespace tw::bench {

namespace {

namespace fs = std::filesystem;

std::string LoadAverage() {
  std::ifstream f("/proc/loadavg");
  std::string one;
  f >> one;
  return one;
}

// A packet of real prose: the text of the machine's manual pages (roff
// source, as varied as mail and packing about as well), laid out as
// MESSAGES.DAT is: a 128-byte header block per message, then its lines ended
// by 0xE3 in 128-byte blocks; and an index of five bytes a message.
bool MakePacket(const std::string& dir, uint64_t bytes) {
  std::string text;
  // Sorting the names keeps the text in the same order from run to run on one machine, so packets
  // of equal size hold equal text.
  FILE* p = popen("find /usr/share/man -name '*.gz' -print0 | sort -z | xargs -0 zcat 2>/dev/null", "r");
  if (p == nullptr) return false;
  char buf[1 << 16];
  // Reading stops once enough text is in hand, at most one buffer over the goal, or at the end of
  // the pages. Shorter text is not an error, as the message loop starts over from its beginning.
  for (size_t n; text.size() < bytes && (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
  pclose(p);
  if (text.size() < 1024) return false;
  std::ofstream messages(dir + "/MESSAGES.DAT", std::ios::binary);
  std::ofstream index(dir + "/001.NDX", std::ios::binary);
  std::string block(128, ' ');
  const std::string first = "Produced by Qmail...Copyright (c) 1987 by Sparkware.  All Rights Reserved";
  std::copy(first.begin(), first.end(), block.begin());
  messages.write(block.data(), 128);
  uint64_t written = 128;
  size_t at = 0;
  // The size is checked only before a message starts, so the file can pass the goal by up to one
  // message: a 128-byte header and 4,096 bytes of body.
  for (int number = 1; written < bytes; ++number) {
    // Messages of 1 to 4 KB of the text, in order.
    size_t length = 1024 + static_cast<size_t>(number * 2654435761u % 3072);
    // Going back to the start keeps substr from being given a position past the end, which would
    // throw. If the text is shorter than one message, substr cuts the body to what there is.
    if (at + length > text.size()) at = 0;
    std::string body = text.substr(at, length);
    at += length;
    for (char& c : body) {
      if (c == '\n') c = static_cast<char>(0xE3);
    }
    // Rounds up to whole 128-byte blocks and fills with spaces. Message 1 is 1024 + 433 = 1,457
    // bytes long, which becomes 12 blocks or 1,536 bytes; a body already a multiple of 128 stays
    // as it is.
    body.resize((body.size() + 127) / 128 * 128, ' ');
    char header[200];
    // The widths must add up to the 128 bytes written below: 1 + 7 + 8 + 5 + 25 + 25 + 25 + 32. A
    // change to one field has to be made good in another.
    std::snprintf(header, sizeof header, " %-7d12-23-2612:00%-25s%-25s%-25.25s%-32s", number, "ALL", "SYSOP",
                  ("Manual page " + std::to_string(number)).c_str(), "");
    messages.write(header, 128);
    messages.write(body.data(), static_cast<std::streamsize>(body.size()));
    written += 128 + body.size();
    const char entry[5] = {static_cast<char>(number), static_cast<char>(number >> 8), 0, static_cast<char>(0x87),
                           1};
    index.write(entry, 5);
  }
  std::ofstream(dir + "/CONTROL.DAT") << "Tarnwick Demo BBS\r\nAnytown, USA\r\n000-000-0000\r\nSysop, Sysop\r\n";
  std::ofstream(dir + "/DOOR.ID") << "DOOR = TARNWICK\r\n";
  return true;
}

}  // namespace

int PackBenchMain(int argc, char** argv) {
  int pairs = 5;
  int threads = DefaultPackThreads();
  int megabytes = 57;
  std::string parent;
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Every option takes a value, so the value is consumed here and the loop moves on to the next
    // option. An option at the very end gets a null value and leads to the usage text.
    const char* v = i + 1 < argc ? argv[++i] : nullptr;
    bool ok = v != nullptr;
    if (ok && a == "--pairs") {
      ok = ParseInt(v, 1, 100, pairs);
    } else if (ok && a == "--threads") {
      ok = ParseInt(v, 1, 256, threads);
    } else if (ok && a == "--megabytes") {
      ok = ParseInt(v, 1, 4000, megabytes);
    } else if (ok && a == "--dir") {
      parent = v;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr,
                   "usage: twbench pack [--pairs N (5)] [--threads N (half the cores)] [--megabytes N (57)] "
                   "[--dir DIR]\n");
      return 2;
    }
  }
  const ScratchDir guard{MakeScratchDir(parent, "twpack"), false};
  std::string why;
  const std::string packetDir = guard.path + "/TWORK";
  fs::create_directories(packetDir);
  // The cast comes before the shift because the largest size, 4000 << 20, does not fit a 32-bit
  // int. The default of 57 gives 59,768,832 bytes.
  if (!MakePacket(packetDir, static_cast<uint64_t>(megabytes) << 20)) {
    std::fprintf(stderr, "twbench: cannot make the packet from the manual pages\n");
    return 1;
  }
  std::unique_ptr<WorkDirectory> work = WorkDirectory::Open(guard.path, "TWORK", why);
  if (!work) {
    std::fprintf(stderr, "twbench: %s\n", why.c_str());
    return 1;
  }
  uint64_t packetBytes = 0;
  // This sum has to be taken before the first packing run, while the directory holds the packet
  // files and no archive.
  for (const auto& e : fs::directory_iterator(packetDir)) packetBytes += e.file_size();
  std::printf("Packet: %s in %d files of manual-page text; %d threads of %u cores; load %s\n",
              Megabytes(packetBytes).c_str(), 4, threads, std::thread::hardware_concurrency(),
              LoadAverage().c_str());

  const std::string external = packetDir + "/EXTERNAL.QWK";
  auto runExternal = [&] {
    // The 7zz "a" command updates an archive that already exists, so the old one goes first and
    // every run packs from nothing. The removal stays outside the timed part; starting the shell
    // and 7zz falls inside it.
    fs::remove(external);
    const double t = NowSeconds();
    const std::string cmd = "cd '" + packetDir + "' && 7zz a -tzip -mx=1 -bso0 -bsp0 EXTERNAL.QWK " +
                            "MESSAGES.DAT 001.NDX CONTROL.DAT DOOR.ID >/dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return -1.0;
    return NowSeconds() - t;
  };
  auto runInternal = [&](int level, int n) {
    work->Delete("INTERNAL.QWK");
    ZipPackOptions options;
    options.level = level;
    options.threads = n;
    // The external command's archive is no member.
    fs::rename(external, guard.path + "/EXTERNAL.QWK");
    // Only PackDirectory is timed; deleting the old archive and both renames lie outside the
    // clock.
    const double t = NowSeconds();
    ZipPackResult r = PackDirectory(*work, "INTERNAL.QWK", options);
    const double s = NowSeconds() - t;
    // The archive returns to its place even when packing failed, since the next internal run
    // renames it again and fs::rename throws if it is missing.
    fs::rename(guard.path + "/EXTERNAL.QWK", external);
    return r.ok() ? s : -1.0;
  };

  // The sizes each level gives, once.
  if (runExternal() < 0) {
    std::fprintf(stderr, "twbench: 7zz failed\n");
    return 1;
  }
  const uint64_t externalBytes = fs::file_size(external);
  std::printf("  7zz a -tzip -mx=1: %llu bytes\n", static_cast<unsigned long long>(externalBytes));
  for (int level = 1; level <= 6; ++level) {
    if (runInternal(level, threads) < 0) return 1;
    const uint64_t size = fs::file_size(packetDir + "/INTERNAL.QWK");
    // The percentage is the difference from the 7zz archive: 90 bytes against 100 prints as
    // -10.0%.
    std::printf("  INTERNAL level %d:   %llu bytes (%+.1f%%)\n", level, static_cast<unsigned long long>(size),
                100.0 * (static_cast<double>(size) / static_cast<double>(externalBytes) - 1));
  }

  std::vector<double> ratios, externalTimes, internalTimes, oneThread;
  for (int pair = 0; pair <= pairs; ++pair) {
    const double e = runExternal();
    const double i = runInternal(kInternalPackLevel, threads);
    const double single = runInternal(kInternalPackLevel, 1);
    if (e < 0 || i < 0 || single < 0) return 1;
    if (pair == 0) continue;  // warms the cache
    externalTimes.push_back(e);
    internalTimes.push_back(i);
    oneThread.push_back(single);
    // The ratio is taken within each pair, whose runs follow one another, so a slow change in the
    // machine's load touches both sides. 0.5 s against 2.0 s gives 0.25.
    ratios.push_back(i / e);
    std::printf("  pair %d: 7zz %.3f s, INTERNAL %.3f s (one thread %.3f s), ratio %.3f\n", pair, e, i, single,
                i / e);
    std::fflush(stdout);
  }
  const uint64_t internalBytes = fs::file_size(packetDir + "/INTERNAL.QWK");
  std::printf("\nSummary (medians of %d pairs; load %s):\n", pairs, LoadAverage().c_str());
  std::printf("  7zz a -tzip -mx=1:       %.3f s, %llu bytes\n", Median(externalTimes),
              static_cast<unsigned long long>(externalBytes));
  std::printf("  INTERNAL (level %d, %d threads): %.3f s, %llu bytes\n", kInternalPackLevel, threads,
              Median(internalTimes), static_cast<unsigned long long>(internalBytes));
  std::printf("  INTERNAL on one thread:  %.3f s\n", Median(oneThread));
  std::printf("  ratio INTERNAL/7zz:      %.3f (goal 0.25 or less, and no larger)\n", Median(ratios));
  return 0;
}

}  // namespace tw::bench
