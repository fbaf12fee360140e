/*
 * Applies a file of area requests to the caller's conferences in two stages. LineSource delivers
 * bounded lines, ParseToDoorLine sorts each into area request, malformed or other, and
 * ApplyToDoorFile notes the letter wanted for each conference. Only when the file has been read
 * through are the noted letters applied, so a conference named many times is changed once.
 */
#include "door/reply/todoor_file.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/reply/control_message.h"
#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/format.h"

namespace tw {

namespace {

constexpr size_t kReadChunk = 64 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && IsBlank(line[i])) ++i;
    size_t start = i;
    while (i < line.size() && !IsBlank(line[i])) ++i;
    // Trailing blanks bring the loop here with nothing gathered, and no empty word is added.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The file a line at a time; what a line holds past the limit is read over.
class LineSource {
 public:
  // Takes the file over even if it did not open; Next then reports the end at once.
  explicit LineSource(DosFile file) : file_(std::move(file)) {}

  // False at the end of the file. overlong: the line went past the limit.
  bool Next(std::string& line, bool& overlong) {
    line.clear();
    overlong = false;
    bool any = false;
    for (;;) {
      if (at_ == got_) {
        int64_t n = file_ ? file_.Read(buffer_.data(), buffer_.size()) : 0;
        // A read error ends the file like its real end. A last line without LF is still delivered,
        // since any is true by then; the next call returns false.
        if (n <= 0) return any;
        at_ = 0;
        got_ = static_cast<size_t>(n);
      }
      any = true;
      const char* begin = buffer_.data() + at_;
      const char* end = buffer_.data() + got_;
      const char* lf = std::find(begin, end, '\n');
      const size_t take = static_cast<size_t>(lf - begin);
      // Keeps one character more than the limit. That shows the line was too long, and leaves
      // space for the CR of a line that is exactly at the limit. Once the line is full, room is 0
      // and the rest is read without being stored.
      const size_t room = kToDoorLineMax + 1 - std::min(line.size(), kToDoorLineMax + 1);
      line.append(begin, std::min(take, room));
      at_ += take;
      if (lf != end) {
        ++at_;
        break;
      }
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kToDoorLineMax) {
      overlong = true;
      line.resize(kToDoorLineMax);
    }
    return true;
  }

 private:
  DosFile file_;
  // Held in the object itself, so a LineSource on the stack takes these 64 KiB there.
  std::array<char, kReadChunk> buffer_{};
  size_t at_ = 0, got_ = 0;
};

}  // namespace

ToDoorLine ParseToDoorLine(std::string_view line) {
  ToDoorLine out;
  const std::vector<std::string_view> words = Words(line);
  if (words.empty() || !EqualsIgnoreCase(words[0], "AREA")) return out;
  // Set before the checks, so each early return from here on reports a malformed line, while a
  // line not led by AREA has already left.
  out.kind = ToDoorLine::Kind::kMalformed;
  if (words.size() != 3 || !AllDigits(words[1])) return out;
  // Letters other than these (a reader may echo TOREADER.EXT's) are passed over.
  int found = 0;
  for (char c : words[2]) {
    if (FindAreaCommand(c) != nullptr) {
      out.letter = c;
      ++found;
    }
  }
  // The same command letter given twice counts as two and is refused, as is a word with no command
  // letter.
  if (found != 1) return out;
  out.conference = static_cast<long>(ReadDigitsHeldAt(words[1], kAreaNumberCeiling).value_or(kAreaNumberCeiling));
  out.kind = ToDoorLine::Kind::kArea;
  return out;
}

void ApplyToDoorFile(DoorCall& call, std::string_view name) {
  LineSource source(DosFile::Open(call.fs(), name, kOpenRead));
  // The last request for each conference; numbers past the caller's areas
  // name no conference the caller may use.
  std::vector<char> wanted(call.user.header.conferenceAreas, '\0');
  std::string line;
  bool overlong = false;
  long number = 0, malformed = 0;
  while (source.Next(line, overlong)) {
    ++number;
    ToDoorLine parsed = ParseToDoorLine(line);
    // The tail of an overlong line was dropped, so its words may not be what the caller wrote.
    // Lines of other kinds stay ignored at any length.
    if (overlong && parsed.kind != ToDoorLine::Kind::kOther) parsed.kind = ToDoorLine::Kind::kMalformed;
    if (parsed.kind == ToDoorLine::Kind::kMalformed) {
      // The count goes on after the shown limit is reached, for the summary line and the log.
      if (++malformed <= kToDoorMalformedShown) PrintFormat(call, "%s Line %ld Not Understood...\n", kToDoorFileName, number);
    } else if (parsed.kind == ToDoorLine::Kind::kArea && parsed.conference < static_cast<long>(wanted.size())) {
      // One slot for each conference: of two lines for area 5, the second one's letter stays.
      wanted[static_cast<size_t>(parsed.conference)] = parsed.letter;
    }
  }
  if (malformed > kToDoorMalformedShown) {
    PrintFormat(call, "%ld More Lines of %s Not Understood...\n", malformed - kToDoorMalformedShown, kToDoorFileName);
  }
  if (malformed != 0) LogLine(call, Format("%s: %ld Lines Not Understood", kToDoorFileName, malformed));
  for (size_t c = 0; c < wanted.size(); ++c) {
    // A zero slot means no request. Other slots hold a letter that FindAreaCommand recognised
    // during parsing, so the lookup below has a result to dereference.
    if (wanted[c] != '\0') {
      ApplySelection(call, static_cast<int>(c), *FindAreaCommand(wanted[c]), ForcedConferences::kStay);
    }
  }
  call.conferences->Release();
}

}  // namespace tw
