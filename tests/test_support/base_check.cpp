/*
 * Loads a message file and its index whole and tests them from several sides: index against
 * headers, active count, the door's reader, the record walk and hostdump. Findings are collected
 * as text, so one call reports as much as it can; just a file too short for its header ends the
 * check early. The messages found through the index are the measure for the active count and for
 * the door's reader.
 */
#include "test_support/base_check.h"

#include <fstream>
#include <iterator>

#include "board/base_walk.h"
#include "board/host_dump.h"
#include "shared/mbf.h"
#include "shared/record_file.h"

namespace tw {

namespace {

// A file that cannot be opened reads as empty, so a missing one turns up as a problem in the
// checks below.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

BaseCheck CheckMessageBase(const std::string& hostMessageFile) {
  BaseCheck r;
  const std::string file = ReadAll(hostMessageFile), index = ReadAll(hostMessageFile + ".NDX");
  auto problem = [&](std::string what) { r.problems.push_back(hostMessageFile + ": " + what); };
  if (file.size() < 128) {
    problem("shorter than its header record");
    return r;
  }
  r.counts = ParseBaseHeader(reinterpret_cast<const uint8_t*>(file.data()));
  const BaseCounts& c = r.counts;
  if (c.high > 0) {
    // A low number of high + 1 is allowed: the range is then empty and the loop does not run.
    if (c.low < 1 || c.low > c.high + 1) problem("low number " + std::to_string(c.low));
    // Stops at 20 problems, so a ruined base does not flood the test's output.
    for (int64_t n = c.low; n <= c.high && r.problems.size() < 20; ++n) {
      // Entries are 4 bytes each and start with the low number: low + 2 stands at byte 8.
      const size_t at = static_cast<size_t>(n - c.low) * 4;
      if (at + 4 > index.size()) {
        problem("message " + std::to_string(n) + " has no index entry");
        continue;
      }
      const int32_t value = MbfToLong(reinterpret_cast<const uint8_t*>(index.data() + at));
      if (value <= 1) continue;  // no message of that number
      MessageHeader h;
      // Index values count 128-byte records from 1, and record 1 is the file's header. Value 5
      // starts at byte 512.
      const size_t start = static_cast<size_t>(value - 1) * 128;
      if (start + 128 > file.size()) {
        problem("index entry of " + std::to_string(n) + " points past the file");
        continue;
      }
      std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(start), 128, h.bytes.begin());
      if (h.number() != n) problem("index entry of " + std::to_string(n) + " points at " + std::to_string(h.number()));
      // The block count includes the header record, so 3 blocks mean 256 bytes of text.
      if (h.blockCount() < 1 || start + size_t{h.blockCount()} * 128 > file.size()) {
        problem("message " + std::to_string(n) + " runs past the file");
        continue;
      }
      r.messages.push_back(h);
      r.texts.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(start + 128),
                           file.begin() + static_cast<std::ptrdiff_t>(start + size_t{h.blockCount()} * 128));
    }
  }
  int active = 0;
  for (const MessageHeader& h : r.messages) active += h.activeFlag() != kMessageKilled;
  if (active != c.active) problem("active count " + std::to_string(c.active) + ", found " + std::to_string(active));

  // The door's reader from the start to the end.
  DosFileSystem fs;
  RecordFileTable table;
  size_t slash = hostMessageFile.find_last_of('/');
  // The base's directory becomes drive C, because the door opens files by DOS path. The path given
  // has to contain a slash.
  fs.MapDrive('C', hostMessageFile.substr(0, slash));
  fs.SetCurrentFromHost(hostMessageFile.substr(0, slash));
  MessageBaseReader reader = OpenMessageBase(table, fs, "C:\\" + hostMessageFile.substr(slash + 1));
  if (!reader.IsOpen()) {
    problem("the door's reader cannot open it");
  } else {
    ScanStart start = StartScan(c, 0);
    SeekRecord(reader.index, start.indexRecord);
    size_t read = 0;
    // The number p moves on with each index entry read, also past entries without a message;
    // otherwise later headers would be compared with the wrong number.
    for (int32_t p = start.pointer + 1; p <= c.high; ++p) {
      NextMessageResult next = ReadNextMessageHeader(reader);
      if (next.kind == NextMessage::kEndOfIndex) break;
      if (next.kind != NextMessage::kMessage) continue;
      if (!LooksLikeMessageHeader(next.header, p, next.headerRecord, reader.messages)) {
        problem("the door's reader finds a bad header for " + std::to_string(p));
      }
      ++read;
    }
    if (read != r.messages.size()) problem("the door's reader finds " + std::to_string(read) + " messages");
    CloseMessageBase(reader);
  }
  BaseWalk walk = WalkMessageBase(std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()),
                                  std::span(reinterpret_cast<const uint8_t*>(index.data()), index.size()));
  for (const std::string& p : walk.problems) problem("walk: " + p);
  for (const WalkedMessage& m : walk.messages) r.walked.push_back(m.number);
  // hostdump reads it without a complaint (what a killed append leaves it only notes).
  DumpResult dump = DumpHostFile(hostMessageFile, HostFileKind::kMessageBase, DumpOptions{false});
  // Quotes at most 200 characters, from the first complaint mark if there is one, else from the
  // start.
  if (!dump.ok)
    problem("hostdump: " +
            dump.text.substr(dump.text.find("!! ") == std::string::npos ? 0 : dump.text.find("!! "), 200));
  return r;
}

}  // namespace tw
