/*
 * Reads fields of a reply's fixed-size header block, where text is not NUL-terminated, so views
 * always carry the field's length.
 */
#include "door/reply/reply_header.h"

#include <array>

#include "platform/text.h"

namespace tw {

std::optional<int> ScanNumberField(const QwkBlock& block, size_t offset, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(block.data()) + offset, size);
  return ReadClampedSigned(text);
}

bool ReplyHeader::IsControlMessage() const {
  static constexpr std::array<std::string_view, 3> kControlNames = {"TARNWICK", "QMAIL", "TOMCAT"};
  std::string_view to = To();
  for (std::string_view name : kControlNames) {
    std::string padded(name);
    // Padding to the full field makes the comparison exact: "TARNWICK" followed by blanks matches,
    // while "TARNWICK JONES" is ordinary mail.
    padded.resize(qwk_field::kNameSize, ' ');
    if (EqualsIgnoreCase(to, padded)) return true;
  }
  return false;
}

std::string PrintableField(std::string_view field, size_t size) {
  std::string out(CutAtNul(field.substr(0, size)));
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = ' ';
  }
  return out;
}

}  // namespace tw
