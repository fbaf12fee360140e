// Any bytes from the sysop's terminal decode without a "no key" code, and a
// timeout always leaves the decoder empty.
#include <cstdint>
#include <cstdlib>

#include "platform/key_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::KeyDecoder decoder;
  for (size_t i = 0; i < size; ++i) {
    // A byte 0xFF marks a pause long enough for the escape timeout.
    if (data[i] == 0xFF) {
      decoder.Timeout();
      if (decoder.Pending()) std::abort();
    } else {
      decoder.Feed(data[i]);
    }
    while (decoder.HasKey()) {
      if (decoder.TakeKey() == 0) std::abort();
    }
  }
  decoder.Timeout();
  if (decoder.Pending()) std::abort();
  return 0;
}
