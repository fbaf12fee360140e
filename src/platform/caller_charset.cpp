/*
 * Converts both ways between the door's code page 437 and a UTF-8 terminal. On input, Feed holds
 * an Esc and what follows it while MatchReport says it may still be a cursor report, and passes
 * the rest to Decode, which gathers UTF-8 sequences and queues finished keys for TakeKey. Expire
 * must be called regularly with the clock Feed gets, or a lone Esc waits until another byte comes.
 */
#include "platform/caller_charset.h"

#include "platform/cp437.h"
#include "platform/text.h"
#include "platform/utf8.h"

namespace tw {

namespace {

constexpr uint8_t kEsc = 0x1B;
// Rows and columns of a report have at most this many digits.
constexpr size_t kMaxReportDigits = 4;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

std::optional<CallerCharset> ParseCallerCharset(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  const std::string name = UpperAscii(text);
  if (name == "CP437") return CallerCharset::kCp437;
  if (name == "UTF8" || name == "UTF-8") return CallerCharset::kUtf8;
  if (name == "AUTO") return CallerCharset::kAuto;
  return std::nullopt;
}

std::string_view CallerCharsetName(CallerCharset charset) {
  switch (charset) {
    case CallerCharset::kUtf8:
      return "utf8";
    case CallerCharset::kAuto:
      return "auto";
    case CallerCharset::kCp437:
      break;
  }
  return "cp437";
}

void AppendUtf8LineBytes(std::string& out, std::string_view cp437) {
  for (char c : cp437) {
    const auto b = static_cast<uint8_t>(c);
    if (b < 0x80) {
      out.push_back(c);
    } else {
      out += Cp437ToUtf8(b);
    }
  }
}

// Judges all of held_ anew after each byte: ESC [ 1 2 ; is a prefix, ESC [ 1 2 ; 4 0 R is
// complete, and ESC [ A is refused because a digit must come first.
CallerKeyFilter::Report CallerKeyFilter::MatchReport() const {
  // ESC [ digits ; digits R
  if (held_.size() < 2) return Report::kPrefix;
  if (held_[1] != '[') return Report::kNot;
  size_t i = 2;
  for (int number = 0; number < 2; ++number) {
    const size_t start = i;
    while (i < held_.size() && IsDigit(held_[i])) ++i;
    // Refusing a fifth digit here also keeps the numbers that Feed gives to stoi small enough for
    // an int.
    if (i - start > kMaxReportDigits) return Report::kNot;
    if (i == held_.size()) return Report::kPrefix;
    if (i == start) return Report::kNot;
    const char end = number == 0 ? ';' : 'R';
    if (held_[i] != end) return Report::kNot;
    ++i;
    if (i == held_.size()) return number == 0 ? Report::kPrefix : Report::kComplete;
  }
  return Report::kNot;
}

void CallerKeyFilter::Feed(uint8_t byte, int64_t nowMs) {
  if (held_.empty()) {
    if (byte == kEsc) {
      held_.push_back(static_cast<char>(byte));
      heldSince_ = nowMs;
    } else {
      Decode(byte, nowMs);
    }
    return;
  }
  held_.push_back(static_cast<char>(byte));
  switch (MatchReport()) {
    case Report::kPrefix:
      return;
    case Report::kComplete: {
      const size_t semicolon = held_.find(';');
      report_ = CursorReport{std::stoi(held_.substr(2, semicolon - 2)), std::stoi(held_.substr(semicolon + 1))};
      // partial_ is left alone, so a report that lands inside a UTF-8 character does not break it:
      // C3, a report, then A9 still decode as one character.
      held_.clear();
      return;
    }
    case Report::kNot: {
      // Keys after all (an arrow key, say): the bytes before this one go
      // out as they came, and this one may begin a report of its own.
      std::string bytes;
      // held_ must be empty before the nested Feed, which then takes its first branch and goes no
      // deeper. With ESC ESC the first becomes a key and the second is held anew.
      bytes.swap(held_);
      bytes.pop_back();
      for (char c : bytes) Decode(static_cast<uint8_t>(c), nowMs);
      Feed(byte, nowMs);
      return;
    }
  }
}

void CallerKeyFilter::Decode(uint8_t byte, int64_t nowMs) {
  if (!utf8_) {
    keys_.push_back(byte);
    return;
  }
  if (!partial_.empty()) {
    if ((byte & 0xC0) == 0x80) {
      partial_.push_back(static_cast<char>(byte));
      if (partial_.size() == partialLength_) EndPartial();
      return;
    }
    EndPartial();  // cut off by a byte that continues nothing
  }
  if (byte < 0x80) {
    keys_.push_back(byte);
    return;
  }
  partialLength_ = Utf8SequenceLength(byte);
  // A length of 0 marks a byte that can begin no sequence; it gives one '?' and nothing is held.
  if (partialLength_ == 0) {
    keys_.push_back('?');
    return;
  }
  partial_.push_back(static_cast<char>(byte));
  partialSince_ = nowMs;
}

void CallerKeyFilter::EndPartial() {
  const Utf8Char ch = DecodeUtf8At(partial_, 0);
  std::optional<uint8_t> byte;
  if (ch.length == partial_.size()) byte = UnicodeToCp437(ch.codePoint);
  // Only the upper half: the ASCII a character could map to is never typed
  // this way, and the control glyphs must not become control codes.
  keys_.push_back(byte && *byte >= 0x80 ? *byte : '?');
  partial_.clear();
}

void CallerKeyFilter::Expire(int64_t nowMs) {
  // The partial character goes first because it began before the held Esc, so the keys keep the
  // order they were typed in.
  if (!partial_.empty() && nowMs - partialSince_ >= kHoldMs) EndPartial();
  if (!held_.empty() && nowMs - heldSince_ >= kHoldMs) {
    std::string bytes;
    bytes.swap(held_);
    for (char c : bytes) Decode(static_cast<uint8_t>(c), nowMs);
  }
}

uint8_t CallerKeyFilter::TakeKey() {
  // A NUL from the line also comes out as 0; HasKey tells it from an empty queue.
  if (keys_.empty()) return 0;
  uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<CursorReport> CallerKeyFilter::TakeCursorReport() {
  std::optional<CursorReport> r = report_;
  report_.reset();
  return r;
}

void CallerKeyFilter::Clear() {
  held_.clear();
  partial_.clear();
  keys_.clear();
  report_.reset();
}

}  // namespace tw
