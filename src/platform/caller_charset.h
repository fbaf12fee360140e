// The caller's character set on the line. The door's texts are code page 437;
// a terminal that expects UTF-8 gets them converted on the way out, and what
// it types is turned back into code page 437 keys before the line editor sees
// them. Only the line changes: packets and files stay code page 437.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

enum class CallerCharset {
  kCp437,
  kUtf8,
  kAuto,  // asked of an ANSI terminal at the start of the call
};

// "cp437", "utf8" (or "utf-8") and "auto" in any case, blanks around them
// ignored; nothing for any other text.
std::optional<CallerCharset> ParseCallerCharset(std::string_view text);
std::string_view CallerCharsetName(CallerCharset charset);

// The door's line bytes for a UTF-8 terminal, appended to out: every byte from
// 0x80 up as the UTF-8 of its glyph; ASCII, control bytes and 0x7F as they
// are, so colour codes and cursor sequences pass untouched.
void AppendUtf8LineBytes(std::string& out, std::string_view cp437);

// A terminal's answer to ESC[6n (ESC [ row ; column R).
struct CursorReport {
  int row = 0;
  int column = 0;
};

// What a caller's terminal sends, turned into the door's keys, in order.
// Cursor-position reports are recognised and dropped wherever they come, so a
// late answer never reaches a prompt as keys. With UTF-8 on, a typed character
// whose code page 437 byte is 0x80-0xFF becomes that byte, and every other
// character beyond ASCII, an invalid sequence or one cut off, becomes '?': a
// control code never comes out of a character (a typed arrow is not Esc). An
// unfinished sequence (an Esc, a UTF-8 lead byte) is held until the rest comes
// or kHoldMs pass without it; then its bytes (for a UTF-8 sequence, one '?')
// are keys.
class CallerKeyFilter {
 public:
  static constexpr int64_t kHoldMs = 300;

  explicit CallerKeyFilter(bool utf8) : utf8_(utf8) {}
  bool Utf8() const { return utf8_; }

  // One byte from the line, at nowMs of a monotonic clock.
  void Feed(uint8_t byte, int64_t nowMs);
  // Lets out what has been held for kHoldMs.
  void Expire(int64_t nowMs);
  bool HasKey() const { return !keys_.empty(); }
  // The next key, 0 when none.
  uint8_t TakeKey();
  // The last cursor-position report seen since the previous call.
  std::optional<CursorReport> TakeCursorReport();
  bool Holding() const { return !held_.empty() || !partial_.empty(); }
  // Forgets everything held and waiting (input thrown away).
  void Clear();

 private:
  enum class Report { kPrefix, kComplete, kNot };
  Report MatchReport() const;
  void Decode(uint8_t byte, int64_t nowMs);
  void EndPartial();

  bool utf8_;
  std::string held_;  // an Esc and what followed it, while it may be a report
  int64_t heldSince_ = 0;
  std::string partial_;  // an unfinished UTF-8 sequence
  size_t partialLength_ = 0;
  int64_t partialSince_ = 0;
  std::deque<uint8_t> keys_;
  std::optional<CursorReport> report_;
};

}  // namespace tw
