// What a line speaks on its wire besides the caller's bytes (telnet): what
// arrives is split into the caller's data and answers to send back, and the
// door's data is turned into the bytes that go out.
#pragma once

#include <string>
#include <string_view>

namespace tw {

class LineCodec {
 public:
  virtual ~LineCodec() = default;
  // Wire bytes in: the caller's data is appended to `data`, answers the line
  // must send (already in wire form) to `reply`.
  virtual void Decode(std::string_view wire, std::string& data, std::string& reply) = 0;
  // The door's data out, appended to `wire` in wire form.
  virtual void Encode(std::string_view data, std::string& wire) = 0;
};

}  // namespace tw
