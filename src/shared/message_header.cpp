/*
 * Gives typed access to the fields of a message header record, working directly on its bytes, and
 * maps status characters between their unreceived and received forms.
 */
#include "shared/message_header.h"

#include <algorithm>

#include "shared/le.h"
#include "shared/mbf.h"

namespace tw {

int32_t MessageHeader::number() const { return MbfToLong(bytes.data() + msghdr::kNumber); }
int32_t MessageHeader::replyTo() const { return MbfToLong(bytes.data() + msghdr::kReplyTo); }
int32_t MessageHeader::receivedDate() const { return MbfToLong(bytes.data() + msghdr::kReceivedDate); }
uint16_t MessageHeader::networkTag() const { return le::U16(bytes.data() + msghdr::kNetworkTag); }

namespace {
void PutMbf(uint8_t* p, int32_t n) {
  auto m = LongToMbf(n);
  std::copy(m.begin(), m.end(), p);
}
}  // namespace

void MessageHeader::SetNumber(int32_t n) { PutMbf(bytes.data() + msghdr::kNumber, n); }
void MessageHeader::SetReplyTo(int32_t n) { PutMbf(bytes.data() + msghdr::kReplyTo, n); }
// Six digits stay below 2^24, so a date such as 991231 is stored exactly.
void MessageHeader::SetReceivedDate(int32_t yymmdd) { PutMbf(bytes.data() + msghdr::kReceivedDate, yymmdd); }
void MessageHeader::SetNetworkTag(uint16_t tag) { le::PutU16(bytes.data() + msghdr::kNetworkTag, tag); }

// A number field left as spaces still reads as 0: its exponent byte is 32, which means a value
// below 1. The network tag is a plain 16-bit field and would read as 8224, so it has to be set.
MessageHeader MessageHeader::Blank() {
  MessageHeader h;
  h.bytes.fill(' ');
  return h;
}

std::string MessageHeader::Text(size_t offset, size_t size) const { return le::Chars(bytes.data() + offset, size); }

void MessageHeader::PutText(size_t offset, size_t size, std::string_view s) {
  le::PutChars(bytes.data() + offset, size, s);
}

char ReceivedForm(char status) {
  switch (status) {
    case ' ':
      return '-';
    case '*':
      return '+';
    case '~':
      return '`';
    case '#':
      return '$';
    case '%':
      return '^';
    default:
      return status;
  }
}

// Accepts either form, so both '*' and '+' give '*'; a character outside the five pairs gives
// nothing.
std::optional<char> UnreceivedForm(char status) {
  for (char unreceived : {' ', '*', '~', '#', '%'}) {
    if (status == unreceived || status == ReceivedForm(unreceived)) return unreceived;
  }
  return std::nullopt;
}

}  // namespace tw
