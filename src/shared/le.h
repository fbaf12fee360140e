// Little-endian field access for the byte-exact record codecs. Every on-disk
// record is read and written through these, never through struct layout.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

namespace tw::le {

inline uint8_t U8(const uint8_t* p) { return p[0]; }
inline uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
inline int16_t I16(const uint8_t* p) { return static_cast<int16_t>(U16(p)); }
inline uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
inline int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }

inline void PutU8(uint8_t* p, uint8_t v) { p[0] = v; }
inline void PutU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
inline void PutI16(uint8_t* p, int16_t v) { PutU16(p, static_cast<uint16_t>(v)); }
inline void PutU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}
inline void PutI32(uint8_t* p, int32_t v) { PutU32(p, static_cast<uint32_t>(v)); }

// A NUL-terminated text inside a fixed field: the bytes up to the first NUL
// (or the whole field when it has none).
inline std::string CString(const uint8_t* p, size_t field) {
  size_t n = 0;
  while (n < field && p[n] != 0) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}
// Stores text NUL-terminated, cut to field - 1 characters; the rest is zeros.
inline void PutCString(uint8_t* p, size_t field, std::string_view text) {
  std::memset(p, 0, field);
  if (field == 0) return;
  size_t n = text.size() < field - 1 ? text.size() : field - 1;
  std::memcpy(p, text.data(), n);
}
// A blank-padded text field, as stored (padding included).
inline std::string Chars(const uint8_t* p, size_t field) {
  return std::string(reinterpret_cast<const char*>(p), field);
}
// Stores text blank-padded to the field, cut to its size.
inline void PutChars(uint8_t* p, size_t field, std::string_view text) {
  std::memset(p, ' ', field);
  std::memcpy(p, text.data(), text.size() < field ? text.size() : field);
}

}  // namespace tw::le
