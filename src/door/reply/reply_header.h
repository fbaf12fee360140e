// A reply's QWK header block as the caller's reader wrote it. Every field is
// the caller's input: numbers are read the way "%d" reads them and may be
// missing, negative or absurd; texts may hold control bytes and NULs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/download/qwk_packet_files.h"

namespace tw {

// The most text blocks the reply text buffer (40000 bytes) holds, and the
// most blocks, header included, the host header's one-byte count holds.
inline constexpr size_t kReplyTextBufferBytes = 40000;
inline constexpr int kMaxReplyTextBlocks = static_cast<int>(kReplyTextBufferBytes / kQwkBlockSize);  // 312
inline constexpr int kMaxHostBlocks = 255;

// A "%d" read of a text field: leading blanks skipped, a sign allowed,
// digits up to the first other byte. Empty when no digit follows.
std::optional<int> ScanNumberField(const QwkBlock& block, size_t offset, size_t size);

struct ReplyHeader {
  QwkBlock block{};

  std::optional<int> Conference() const { return ScanNumberField(block, qwk_field::kNumber, qwk_field::kNumberSize); }
  std::optional<int> Blocks() const { return ScanNumberField(block, qwk_field::kBlocks, qwk_field::kBlocksSize); }
  // The 25-byte fields exactly as stored.
  std::string_view To() const { return Field(qwk_field::kTo, qwk_field::kNameSize); }
  std::string_view From() const { return Field(qwk_field::kFrom, qwk_field::kNameSize); }
  std::string_view Subject() const { return Field(qwk_field::kSubject, qwk_field::kNameSize); }
  std::string_view Date() const { return Field(qwk_field::kDate, qwk_field::kDateSize); }
  char Status() const { return static_cast<char>(block[qwk_field::kStatus]); }
  uint8_t ActiveFlag() const { return block[qwk_field::kActiveFlag]; }
  bool Killed() const { return ActiveFlag() == kMessageKilled; }
  // Addressed to the door itself (TARNWICK, QMAIL or TOMCAT over the whole
  // field, without regard to case): a control message.
  bool IsControlMessage() const;

  std::string_view Field(size_t offset, size_t size) const {
    return std::string_view(reinterpret_cast<const char*>(block.data()) + offset, size);
  }
};

// A name or subject from a reply for the caller's screen: cut at size, the
// bytes from its first NUL on dropped, control bytes shown as blanks (a
// reply's texts must not move the caller's cursor or start a sequence).
std::string PrintableField(std::string_view field, size_t size);

}  // namespace tw
