// A reply's text and fields from any reader: the UTF-8 conversion never makes
// a line end or a longer field out of a character, and the reply as posted is
// whole blocks within the host's count, sent by the caller who sent it.
//
// Input: a flags byte (bit 0: HEADERS.DAT says UTF-8, bit 1: it gives the
// fields), a block count (1-255, written into the header), the header block's
// 128 bytes, the section's fields ended by 0x00 bytes, then the text.
#include <cstdint>
#include <string>
#include <vector>

#include "door/reply/posted_reply.h"
#include "door/reply/reply_headers_file.h"
#include "door/reply/reply_utf8.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::Input in(data, size);
  const uint8_t flags = in.U8();
  const size_t blocks = 1 + in.U8() % tw::kMaxHostBlocks;
  tw::ReplyHeader sent;
  const std::string header = in.Bytes(tw::kQwkBlockSize);
  for (size_t i = 0; i < header.size(); ++i) sent.block[i] = static_cast<uint8_t>(header[i]);
  // The import has read as many text blocks as the header says.
  const std::string count = std::to_string(blocks) + "     ";
  for (size_t i = 0; i < tw::qwk_field::kBlocksSize; ++i) sent.block[tw::qwk_field::kBlocks + i] = count[i];
  std::string rest = in.Rest();
  tw::ReplyFields section;
  section.utf8 = flags & 1;
  if (flags & 2) {
    size_t cut = rest.find('\0');
    section.to = rest.substr(0, cut);
    rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
    cut = rest.find('\0');
    section.subject = rest.substr(0, cut);
    rest = cut == std::string::npos ? "" : rest.substr(cut + 1);
  }

  // The conversions on their own.
  const std::string text = tw::Utf8TextToCp437(rest);
  TW_FUZZ_CHECK(text.size() <= 2 * rest.size());
  if (rest.find_first_of("\xE3\r\n") == std::string::npos) TW_FUZZ_CHECK(text.find('\xE3') == std::string::npos);
  const std::string field = tw::Utf8FieldToCp437(rest, tw::qwk_field::kNameSize);
  TW_FUZZ_CHECK(field.size() <= tw::qwk_field::kNameSize);
  TW_FUZZ_CHECK(field.find_first_of("\xE3\r\n") == std::string::npos);

  // The reply as posted, from a text of the block count's size.
  std::vector<uint8_t> sentText(rest.begin(), rest.end());
  sentText.resize((blocks - 1) * tw::kQwkBlockSize, ' ');
  tw::PostedReply posted = tw::PrepareReply(sent, sentText, (flags & 3) ? &section : nullptr);
  TW_FUZZ_CHECK(!posted.text.empty() && posted.text.size() % tw::kQwkBlockSize == 0);
  TW_FUZZ_CHECK(posted.text.size() / tw::kQwkBlockSize <= static_cast<size_t>(tw::kMaxHostBlocks - 1));
  TW_FUZZ_CHECK(posted.header.Blocks() == static_cast<int>(1 + posted.text.size() / tw::kQwkBlockSize));
  TW_FUZZ_CHECK(posted.header.From() == sent.From());
  const std::string_view asSent(reinterpret_cast<const char*>(sentText.data()), sentText.size());
  if (!posted.utf8 && !(flags & 3) && !sentText.empty() && tw::ReadFieldLines(asSent).length == 0) {
    // A reply that uses none of it posts as sent.
    TW_FUZZ_CHECK(posted.text == sentText && posted.header.block == sent.block);
  }
  return 0;
}
