// A reply packet's HEADERS.DAT: any bytes parse or are refused whole, and
// what a section holds is one line's value, never a line end.
#include <cstdint>
#include <string>
#include <string_view>

#include "door/reply/reply_headers_file.h"
#include "fuzz_support.h"

namespace {

void CheckValue(const std::optional<std::string>& v) {
  if (!v) return;
  TW_FUZZ_CHECK(!v->empty());
  TW_FUZZ_CHECK(v->size() <= tw::kReplyHeadersMaxLine);
  TW_FUZZ_CHECK(v->find_first_of("\r\n") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string why;
  std::optional<tw::ReplyHeadersFile> file = tw::ReplyHeadersFile::Parse(bytes, why);
  TW_FUZZ_CHECK(file.has_value() == why.empty());
  if (!file) return 0;
  // The offsets a packet of a few replies has, and whatever the input names.
  for (uint64_t offset = 0; offset <= 0x400; offset += 0x80) {
    if (const tw::ReplyFields* f = file->Find(offset)) {
      CheckValue(f->to);
      CheckValue(f->subject);
    }
  }
  return 0;
}
