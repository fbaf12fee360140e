/*
 * Reads the drop file into a bounded buffer and turns its first two lines into a line type and a
 * descriptor number. ReadDoor32File hands the text to DecodeDoor32File, and failures from both go
 * through Garbled, which adds the file's name and the fatal exit code.
 */
#include "shared/door32_file.h"

#include <optional>
#include <string>

#include "platform/dos_file.h"
#include "platform/text.h"

namespace tw {

namespace {

Failure Garbled(std::string what) { return Failure{"DOOR32.SYS " + what, kExitFatal}; }

// The next line of text, its end taken off.
std::optional<std::string_view> NextLine(std::string_view& text) {
  // Empty text means no line is left; a last line without a line feed still counts.
  if (text.empty()) return std::nullopt;
  size_t end = text.find('\n');
  std::string_view line = text.substr(0, end);
  text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return TrimSpace(line);
}

}  // namespace

Status DecodeDoor32File(std::string_view text, Door32File& out) {
  std::optional<std::string_view> type = NextLine(text);
  std::optional<std::string_view> handle = NextLine(text);
  if (!type || !handle) return Garbled("has fewer than two lines");
  if (type->size() != 1 || (*type)[0] < '0' || (*type)[0] > '2')
    return Garbled("line 1 is not a line type 0, 1 or 2");
  // Both lines are checked before out is written, so a failure leaves it as it was.
  std::optional<int64_t> number = ReadPlainDigits(*handle, 7);
  if (!number) return Garbled("line 2 is not a descriptor number");
  out.lineType = static_cast<Door32LineType>((*type)[0] - '0');
  out.handle = static_cast<int>(*number);
  return Status::Ok();
}

Status ReadDoor32File(const DosFileSystem& fs, Door32File& out) {
  DosFile file = DosFile::Open(fs, kDoor32FileName, kOpenRead);
  if (!file) return Garbled("cannot be read");
  // Asking for one byte over the limit makes a file of 4097 bytes or more show up as too large
  // instead of being cut.
  std::string text(kDoor32FileMax + 1, '\0');
  int64_t got = file.ReadFully(text.data(), text.size());
  if (got < 0) return Garbled("cannot be read");
  if (static_cast<size_t>(got) > kDoor32FileMax) return Garbled("is larger than 4096 bytes");
  text.resize(static_cast<size_t>(got));
  return DecodeDoor32File(text, out);
}

}  // namespace tw
