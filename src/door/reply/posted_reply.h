// What a reply posts as, from what the caller's reader sent: the full
// addressee and subject (HEADERS.DAT first, then the field lines readers put
// at the top of the text, then the header block), the text in CP437 without
// those lines, and the door's own lines for values the host header cuts.
// Who the reply is from is never taken from any of it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/reply/reply_header.h"

namespace tw {

struct ReplyFields;

// The field lines at the very top of a text, and the bytes they take (with
// the one empty line after them). To:, From:, Subject:, @subject: and
// title:, keys in any case; a From: line is taken out and never used.
struct FieldLines {
  std::optional<std::string> to;
  std::optional<std::string> subject;
  size_t length = 0;
};
FieldLines ReadFieldLines(std::string_view text);

struct PostedReply {
  // The header as sent with the addressee and subject fields holding the
  // first 25 characters of the full values and the block count of the text.
  ReplyHeader header;
  std::string to, subject;    // full, CP437, without trailing blanks
  std::vector<uint8_t> text;  // whole blocks, at least one
  bool utf8 = false;          // converted from UTF-8
  bool linesLeftOut = false;  // the door's lines would have made it too long
};

// A reply that uses none of this (a CP437 text without field lines, and no
// section) posts its header and text exactly as sent, a reply without text
// one block holding an empty line. `sent` holds no more blocks than the host
// header counts; neither does the result.
PostedReply PrepareReply(const ReplyHeader& sent, std::span<const uint8_t> text, const ReplyFields* section);

}  // namespace tw
