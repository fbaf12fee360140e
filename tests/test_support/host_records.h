// Records of the host's message bases laid out by hand from the field table,
// for tests that compare the files byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shared/mbf.h"

namespace tw {

inline std::string Mbf(int32_t v) {
  auto b = LongToMbf(v);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

inline void Put(std::string& record, size_t offset, std::string_view bytes) {
  record.replace(offset, bytes.size(), bytes);
}

// A message header: status, number, blocks (header included), addressee; the
// rest fixed (dated 03-15-26 09:30, from SENDER, "Subject n", active).
inline std::string HeaderRecord(char status, int32_t number, uint8_t blocks, std::string_view to = "ALL") {
  std::string r(128, ' ');
  r[0] = status;
  Put(r, 1, Mbf(number));
  Put(r, 5, Mbf(0));
  r[9] = static_cast<char>(blocks);
  Put(r, 10, "03-15-26");
  Put(r, 18, "09:30");
  Put(r, 23, to);
  Put(r, 58, "SENDER");
  Put(r, 83, "Subject " + std::to_string(number));
  Put(r, 118, "  ");
  r[120] = '\xE1';
  return r;
}

}  // namespace tw
