/*
 * Reads the host's configuration in one forward pass and converts each chosen line to a bounded
 * text, a 16-bit number, a flag or a clock time. ReadHostConfig drives this through a local lambda
 * that skips ahead to a line number, so the values must be taken in ascending line order. Missing
 * or unreadable numbers become 0. The last two functions go the other way and build or write such
 * a file from a map of lines.
 */
#include "shared/host_config.h"

#include <cstdint>
#include <cstdlib>
#include <optional>

#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/line_reader.h"

namespace tw {

namespace {

// Like a scan of "%d" or "%x": leading blanks, a sign, digits; nothing when no digit.
std::optional<long> ScanNumber(const char* text, int base, const char** end = nullptr) {
  char* stop = nullptr;
  long v = std::strtol(text, &stop, base);
  // strtol leaves stop at the start when it finds no digit, which tells a missing number from a
  // real 0.
  if (stop == text) return std::nullopt;
  if (end) *end = stop;
  return v;
}

// The cast keeps the low 16 bits, so "65535" becomes -1 here but stays 65535 in ScanU16.
int16_t ScanI16(const std::string& line) { return static_cast<int16_t>(ScanNumber(line.c_str(), 10).value_or(0)); }
uint16_t ScanU16(const std::string& line, int base = 10) {
  return static_cast<uint16_t>(ScanNumber(line.c_str(), base).value_or(0));
}

// "HH:MM" to minutes of the day; 0 when the two numbers are not there or do
// not fit the host's 16-bit numbers.
int16_t ScanClockTime(std::string line) {
  // Blanks the colon so that the second scan can skip it: "08:30" becomes "08 30" and gives 510.
  // With the colon left in, the minutes scan would find no digit.
  if (line.size() >= 3) line[2] = ' ';
  const char* rest = nullptr;
  auto hours = ScanNumber(line.c_str(), 10, &rest);
  if (!hours) return 0;
  auto minutes = ScanNumber(rest, 10);
  if (!minutes) return 0;
  auto fits = [](long v) { return v >= INT16_MIN && v <= INT16_MAX; };
  if (!fits(*hours) || !fits(*minutes)) return 0;
  return static_cast<int16_t>(*hours * 60 + *minutes);
}

// PCBoard writes -1 for true and 0 for false.
bool LineIsTrue(const std::string& line) { return line.size() >= 2 && line[1] == '1'; }

// Values are NUL-terminated texts of a fixed capacity, terminator included.
std::string Cut(std::string_view text, size_t capacity) { return std::string(CutAtNul(text).substr(0, capacity - 1)); }

}  // namespace

std::string TextColourCode(int ansiColour, int intensity) {
  // ANSI and PC colours number red and blue the other way round, as they do cyan and yellow.
  static constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  if (ansiColour < 30 || ansiColour > 37 || intensity < 0 || intensity > 1) return "@X07";
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string code = "@X0";
  // Colour 33 at intensity 1 gives 8 + 6 = 14, so the code is "@X0E".
  code.push_back(kHex[8 * intensity + kAnsiToPc[ansiColour - 30]]);
  return code;
}

Status ReadHostConfig(const DosFileSystem& fs, HostConfig& out) {
  DosFile file = DosFile::Open(fs, "PCBOARD.DAT", kOpenRead);
  if (!file) return Failure{"Error opening PCBOARD.DAT\nReturning to BBS...", kExitNoHostConfig};

  // Flags are only ever added below, so values from an earlier read must be cleared first.
  out = HostConfig{};
  LineReader reader;
  reader.Reset();
  int at = 0;  // number of the line last read
  std::string line;
  auto read = [&](int number) -> const std::string& {
    reader.SkipTextLines(file, number - at, line);
    at = number;
    return line;
  };

  using namespace host_line;
  std::string nodeText;
  int colour = 0;
  int intensity = 0;

  out.sysopName = Cut(read(kSysopName), HostConfig::kSysopNameSize);
  if (LineIsTrue(read(kUseRealSysopName))) out.flags |= HostConfig::kUseRealSysopName;
  out.commentReadLevel = ScanI16(read(kCommentReadLevel));
  out.privateReadLevel = ScanI16(read(kPrivateReadLevel));
  out.sysopLevel = ScanI16(read(kSysopLevel));
  out.userIndexDir = Cut(read(kUserIndexDir), HostConfig::kPathSize);
  out.homePath = Cut(read(kUserFile), HostConfig::kPathSize);
  out.callerLogName = Cut(read(kCallerLog), HostConfig::kPathSize);
  // The name is cut to its field; the extension is never cut off.
  out.conferenceFile = Cut(read(kConferenceFile), HostConfig::kPathSize) + ".@@@";
  out.welcomeFile = Cut(read(kWelcomeFile), HostConfig::kPathSize);
  out.goodbyeFile = Cut(read(kGoodbyeFile), HostConfig::kPathSize);
  out.modemString = Cut(read(kModemString), HostConfig::kModemStringSize);
  if (LineIsTrue(read(kExitAfterCall))) out.flags |= HostConfig::kExitAfterCall;
  if (LineIsTrue(read(kNewsOnlyWhenChanged))) out.flags |= HostConfig::kNewsOnlyWhenChanged;
  out.keyboardTimeout = ScanI16(read(kKeyboardTimeout));
  if (out.keyboardTimeout == 0) out.keyboardTimeout = 9999;
  if (LineIsTrue(read(kMultiNode))) out.flags |= HostConfig::kMultiNode;
  // Copied as text because the log name below takes the digits as written, leading zeros included,
  // while nodeNumber holds only the value.
  nodeText = read(kNodeNumber);
  out.nodeNumber = ScanI16(nodeText);
  // Cut again after joining, so the name with its node number still keeps to 31 characters.
  if (out.Has(HostConfig::kMultiNode)) out.callerLogName = Cut(out.callerLogName + nodeText, HostConfig::kPathSize);
  out.lockRetryTime = ScanI16(read(kLockRetryTime));
  out.highestConference = ScanU16(read(kHighestConference));
  // A missing colour line gives 0, which is outside 30-37 and so ends as "@X07".
  colour = static_cast<int>(ScanNumber(read(kTextColour).c_str(), 10).value_or(0));
  intensity = static_cast<int>(ScanNumber(read(kTextIntensity).c_str(), 10).value_or(0));
  out.textColour = TextColourCode(colour, intensity);
  if (LineIsTrue(read(kEventActive))) out.flags |= HostConfig::kEventActive;
  out.eventTime = ScanClockTime(read(kEventTime));
  out.eventMargin = ScanI16(read(kEventMargin));
  if (LineIsTrue(read(kNoEventShortening))) out.flags |= HostConfig::kNoEventShortening;
  out.pageLevel = ScanI16(read(kPageLevel));
  out.portIrq = ScanI16(read(kPortIrq));
  out.portAddress = ScanU16(read(kPortAddress), 16);
  out.userInfoFile = Cut(read(kUserInfoFile), HostConfig::kPathSize);
  out.pageStart = ScanClockTime(read(kPageStart));
  out.pageEnd = ScanClockTime(read(kPageEnd));
  return Status::Ok();
}

std::string FormatHostConfigFile(const std::map<int, std::string>& lines, int lineCount) {
  // The count can only grow: a map whose last key is 190 gives 190 lines even when 100 were asked
  // for.
  if (!lines.empty() && lines.rbegin()->first > lineCount) lineCount = lines.rbegin()->first;
  std::string bytes;
  for (int n = 1; n <= lineCount; ++n) {
    if (auto it = lines.find(n); it != lines.end()) bytes += it->second;
    bytes += "\r\n";
  }
  return bytes;
}

bool WriteHostConfigFile(const DosFileSystem& fs, std::string_view dosPath, const std::map<int, std::string>& lines,
                         int lineCount) {
  // Truncation happens at the open, so the old contents are gone even if the write then fails.
  DosFile file = DosFile::Open(fs, dosPath, kOpenReadWrite | kOpenCreate | kOpenTruncate);
  if (!file) return false;
  std::string bytes = FormatHostConfigFile(lines, lineCount);
  // A short write counts as a failure too.
  return file.Write(bytes) == static_cast<int64_t>(bytes.size());
}

}  // namespace tw
