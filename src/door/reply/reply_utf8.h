// Replies written on UTF-8 terminals, turned into the host's CP437. A text
// counts as UTF-8 only on clear evidence: QWK's own line end, 0xE3, also
// leads many three-byte sequences, so sequences led by it prove nothing.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tw {

// What the bytes of a reply (its fields and text, looked at one after the
// other) say about UTF-8.
class Utf8Evidence {
 public:
  // Every byte from 0x80 up must belong to a valid sequence, except an
  // 0xE3 that begins none (a line end). A field cut at its size may end in
  // the first part of a sequence (cutAtEnd).
  void Look(std::string_view bytes, bool cutAtEnd = false);
  // Valid throughout and at least one multi-byte sequence not led by 0xE3.
  bool IsUtf8() const { return valid_ && multiByte_; }

 private:
  bool valid_ = true;
  bool multiByte_ = false;
};

// The CP437 text of a UTF-8 reply text: each character as its CP437 byte
// where it has a printable one (never 0xE3, so a character never becomes a
// line end), else a plain ASCII form or '?'; LF, CR LF and CR become 0xE3,
// as does an 0xE3 that begins no sequence. Bytes below 0x80 stay as they are.
std::string Utf8TextToCp437(std::string_view text);

// A name or subject the same way, then cut to `size` characters. Line-end
// bytes become blanks; the first part of a sequence that the field's end
// cut off is dropped.
std::string Utf8FieldToCp437(std::string_view field, size_t size = std::string_view::npos);

}  // namespace tw
