// The telnet reader on any bytes from a caller's socket, read in pieces of
// any length. Input: one byte of flags (bit 0: the door's offers were sent),
// one byte n (low four bits), n piece lengths (used in turn, 0 as 1), then
// the wire.
// Checks: the pieces give the same data and answers as one read; no more
// data than wire; answers are whole WILL/WONT/DO/DONT commands, at most one
// per command read; what the door encodes decodes back to the same data.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/telnet_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tw;
  if (size < 2) return 0;
  const bool offered = (data[0] & 1) != 0;
  size_t n = data[1] & 0x0F;
  if (size < 2 + n) return 0;
  const uint8_t* lengths = data + 2;
  std::string_view wire(reinterpret_cast<const char*>(data + 2 + n), size - 2 - n);

  TelnetSession whole, pieces;
  if (offered) {
    whole.StartNegotiation();
    pieces.StartNegotiation();
  }
  std::string wholeData, wholeReply, pieceData, pieceReply;
  whole.Decode(wire, wholeData, wholeReply);
  size_t at = 0;
  for (size_t i = 0; at < wire.size(); ++i) {
    size_t len = n == 0 || lengths[i % n] == 0 ? 1 : lengths[i % n];
    std::string_view piece = wire.substr(at, len);
    pieces.Decode(piece, pieceData, pieceReply);
    at += piece.size();
  }
  TW_FUZZ_CHECK(wholeData == pieceData);
  TW_FUZZ_CHECK(wholeReply == pieceReply);
  TW_FUZZ_CHECK(wholeData.size() <= wire.size());

  size_t iacs = 0;
  for (char c : wire) iacs += static_cast<uint8_t>(c) == telnet::kIac;
  TW_FUZZ_CHECK(wholeReply.size() % 3 == 0 && wholeReply.size() / 3 <= iacs);
  for (size_t i = 0; i < wholeReply.size(); i += 3) {
    const uint8_t verb = static_cast<uint8_t>(wholeReply[i + 1]);
    TW_FUZZ_CHECK(static_cast<uint8_t>(wholeReply[i]) == telnet::kIac);
    TW_FUZZ_CHECK(verb >= telnet::kWill && verb <= telnet::kDont);
  }

  // The client's own session sees the door's binary state mirrored.
  std::string out;
  whole.Encode(wholeData, out);
  TelnetSession client;
  std::string back, ignored;
  if (whole.Ours(telnet::kBinary)) client.Decode(std::string("\xFF\xFB\x00", 3), back, ignored);
  client.Decode(out, back, ignored);
  TW_FUZZ_CHECK(back == wholeData);
  return 0;
}
