// The telnet protocol of a caller's socket (RFC 854, 856, 857, 858, 1073,
// with RFC 1143's rules for options), kept apart from any descriptor: wire
// bytes in give the caller's data and the answers to send, the door's data
// gives the wire bytes out.
//
// The door echoes, suppresses go-ahead both ways and asks for binary both
// ways; every other option is refused. Nothing waits for an answer: until the
// client agrees to binary in a direction, that direction keeps the CR NUL
// rule. Commands are removed from the data wherever reads split them;
// interrupt process becomes the door's abort key (Ctrl-K). The door takes no
// subnegotiation, so one is skipped to its IAC SE and nothing of it is kept:
// a client that never ends one costs no memory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/line_codec.h"

namespace tw {

namespace telnet {
inline constexpr uint8_t kSe = 0xF0;
inline constexpr uint8_t kNop = 0xF1;
inline constexpr uint8_t kDataMark = 0xF2;
inline constexpr uint8_t kBreak = 0xF3;
inline constexpr uint8_t kInterruptProcess = 0xF4;
inline constexpr uint8_t kAbortOutput = 0xF5;
inline constexpr uint8_t kAreYouThere = 0xF6;
inline constexpr uint8_t kEraseCharacter = 0xF7;
inline constexpr uint8_t kEraseLine = 0xF8;
inline constexpr uint8_t kGoAhead = 0xF9;
inline constexpr uint8_t kSb = 0xFA;
inline constexpr uint8_t kWill = 0xFB;
inline constexpr uint8_t kWont = 0xFC;
inline constexpr uint8_t kDo = 0xFD;
inline constexpr uint8_t kDont = 0xFE;
inline constexpr uint8_t kIac = 0xFF;

inline constexpr uint8_t kBinary = 0;
inline constexpr uint8_t kEcho = 1;
inline constexpr uint8_t kSuppressGoAhead = 3;

// What the door's key reader takes as "stop" (interrupt process).
inline constexpr uint8_t kAbortKey = 0x0B;
}  // namespace telnet

class TelnetSession : public LineCodec {
 public:
  TelnetSession();

  // The door's offers and requests, in wire form; marks them as asked, so
  // call it once per connection.
  std::string StartNegotiation();

  void Decode(std::string_view wire, std::string& data, std::string& reply) override;
  void Encode(std::string_view data, std::string& wire) override;

  // Wire bytes the data byte takes (1, or 2 for 0xFF and for CR without binary).
  int EncodedSize(uint8_t byte) const;

  // Whether an option is in force: ours (we WILL) or the client's (it WILL).
  bool Ours(uint8_t option) const { return us_[option].state == State::kYes; }
  bool Theirs(uint8_t option) const { return him_[option].state == State::kYes; }

 private:
  // RFC 1143's states. The door never changes its mind about an option, so
  // the method's queue bit is never needed.
  enum class State : uint8_t { kNo, kYes, kWantNo, kWantYes };
  struct Option {
    State state = State::kNo;
  };
  enum class Reader : uint8_t { kData, kIac, kOption, kSub, kSubIac };

  void Command(uint8_t verb, uint8_t option, std::string& reply);
  void AfterIac(uint8_t byte, std::string& data);

  std::array<Option, 256> us_{};
  std::array<Option, 256> him_{};
  Reader reader_ = Reader::kData;
  uint8_t verb_ = 0;
  bool afterCr_ = false;  // the client's last data byte was a CR (for CR NUL)
};

}  // namespace tw
