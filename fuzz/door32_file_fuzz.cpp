// DOOR32.SYS as any text: the decoder never reads past it, and what it
// accepts is a known line type and a descriptor number in range.
#include <cstdint>
#include <string_view>

#include "fuzz_support.h"
#include "shared/door32_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tw;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Door32File file;
  Status s = DecodeDoor32File(text, file);
  if (s.ok()) {
    const int type = static_cast<int>(file.lineType);
    TW_FUZZ_CHECK(type >= 0 && type <= 2);
    TW_FUZZ_CHECK(file.handle >= 0 && file.handle <= 9999999);
  } else {
    TW_FUZZ_CHECK(s.failure().text.rfind("DOOR32.SYS ", 0) == 0);
  }
  return 0;
}
