/*
 * Reads an INI-style file into a map from a header's byte offset to the fields that replace its
 * shortened ones. LoadReplyHeaders reads the whole file under a size limit, passes it to Parse,
 * and logs one reason if either step refuses. Parse makes a single pass over the lines with a
 * pointer to the section being filled, and a refusal discards the sections already gathered. Find
 * is the lookup afterwards, and needs the same offset the section was named with.
 */
#include "door/reply/reply_headers_file.h"

#include <vector>

#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "platform/dos_file.h"
#include "platform/text.h"

namespace tw {

namespace {

// Past any offset a reply message file of a packet can have.
constexpr uint64_t kLargestOffset = uint64_t{1} << 48;

bool Blank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && Blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && Blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<uint64_t> HexOffset(std::string_view name) {
  if (name.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : name) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    value = value * 16 + static_cast<uint64_t>(digit);
    // Tested after each digit, so value is at most 2^48 before the next multiplication and the sum
    // stays below 2^53: no run of digits can wrap round to a small offset.
    if (value > kLargestOffset) return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<ReplyHeadersFile> ReplyHeadersFile::Parse(std::string_view bytes, std::string& why) {
  if (bytes.find('\0') != std::string_view::npos) {
    why = "NUL in File";
    return std::nullopt;
  }
  ReplyHeadersFile file;
  ReplyFields* current = nullptr;
  size_t start = 0;
  while (start < bytes.size()) {
    // CR and LF each end a line, so CR LF gives an extra empty line, which is passed over below.
    size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = bytes.size();
    if (end - start > kReplyHeadersMaxLine) {
      why = "Line Too Long";
      return std::nullopt;
    }
    std::string_view line = Trim(bytes.substr(start, end - start));
    start = end + 1;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      // A lone "[" is refused here too, so the substr below has both brackets to take off.
      if (line.back() != ']') {
        why = "Bad Section Name";
        return std::nullopt;
      }
      std::optional<uint64_t> offset = HexOffset(Trim(line.substr(1, line.size() - 2)));
      // Map entries keep their address as others are added, so current stays good. "[1F80]" and
      // "[001f80]" are both 8064 and fill one entry, the later value winning. A name that is not
      // hex clears current, so its keys do not land in the section before.
      current = offset ? &file.sections_[*offset] : nullptr;
      continue;
    }
    // The first of either sign splits: "Subject: a=b" has the value "a=b".
    size_t separator = line.find_first_of(":=");
    if (current == nullptr || separator == std::string_view::npos) continue;
    const std::string key = UpperAscii(Trim(line.substr(0, separator)));
    const std::string_view value = Trim(line.substr(separator + 1));
    // Taken before the empty-value test: a bare "UTF8:" sets false, whereas a bare "To:" leaves
    // what was there.
    if (key == "UTF8") {
      current->utf8 = EqualsIgnoreCase(value, "true");
    } else if (value.empty()) {
      continue;
    } else if (key == "TO" || key == "RECIPIENT") {
      current->to = std::string(value);
    } else if (key == "SUBJECT") {
      current->subject = std::string(value);
    }
  }
  return file;
}

// The pointer is into this object's map and lasts no longer than it.
const ReplyFields* ReplyHeadersFile::Find(uint64_t offset) const {
  auto it = sections_.find(offset);
  return it == sections_.end() ? nullptr : &it->second;
}

std::optional<ReplyHeadersFile> LoadReplyHeaders(DoorCall& call, std::string_view name) {
  auto ignored = [&](const std::string& why) {
    LogLine(call, std::string(kReplyHeadersFileName) + " Ignored: " + why);
    return std::nullopt;
  };
  DosFile file = DosFile::Open(call.fs(), name, kOpenRead);
  if (!file) return ignored("Cannot Read");
  // The one byte over the limit tells a file of exactly the limit from a larger one.
  std::vector<char> bytes(kReplyHeadersMaxBytes + 1);
  int64_t got = file.ReadFully(bytes.data(), bytes.size());
  if (got < 0) return ignored("Cannot Read");
  if (static_cast<size_t>(got) > kReplyHeadersMaxBytes) return ignored("Too Large");
  std::string why;
  std::optional<ReplyHeadersFile> parsed =
      ReplyHeadersFile::Parse(std::string_view(bytes.data(), static_cast<size_t>(got)), why);
  if (!parsed) return ignored(why);
  return parsed;
}

}  // namespace tw
