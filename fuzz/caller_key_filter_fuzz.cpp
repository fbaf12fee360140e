// What a caller's terminal sends through the line's key filter: the first
// byte chooses UTF-8 (bit 0); a NUL byte in the rest stands for a pause long
// enough for everything held to come out. Properties: nothing stays held past
// a pause, no more keys come out than bytes went in, a control key is only
// ever one that was typed (never made from a character), and without UTF-8
// the keys are the typed bytes in order with only cursor reports left out.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/caller_charset.h"

namespace {

bool IsControl(uint8_t k) { return k < 0x20 || k == 0x7F; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  tw::CallerKeyFilter filter(utf8);
  std::array<size_t, 128> typedControls{};
  std::array<size_t, 128> keyControls{};
  std::string typed, keys;
  int64_t now = 0;
  auto take = [&] {
    while (filter.HasKey()) {
      const uint8_t k = filter.TakeKey();
      TW_FUZZ_CHECK(k != 0);
      if (IsControl(k)) ++keyControls[k];
      keys.push_back(static_cast<char>(k));
    }
  };
  for (size_t i = 1; i < size; ++i) {
    ++now;
    if (data[i] == 0) {
      now += tw::CallerKeyFilter::kHoldMs;
      filter.Expire(now);
      TW_FUZZ_CHECK(!filter.Holding());
    } else {
      filter.Feed(data[i], now);
      typed.push_back(static_cast<char>(data[i]));
      if (IsControl(data[i])) ++typedControls[data[i]];
    }
    filter.TakeCursorReport();
    take();
  }
  filter.Expire(now + tw::CallerKeyFilter::kHoldMs);
  TW_FUZZ_CHECK(!filter.Holding());
  take();
  TW_FUZZ_CHECK(keys.size() <= typed.size());
  for (size_t k = 0; k < keyControls.size(); ++k) TW_FUZZ_CHECK(keyControls[k] <= typedControls[k]);
  if (!utf8) {
    // The keys are the typed bytes with some left out (the reports), in order.
    size_t at = 0;
    for (char k : keys) {
      while (at < typed.size() && typed[at] != k) ++at;
      TW_FUZZ_CHECK(at < typed.size());
      ++at;
    }
  }
  return 0;
}
