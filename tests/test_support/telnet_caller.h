// The caller's end of a telnet connection to the door, spoken as a telnet
// client speaks it and written apart from the door's own telnet code: the
// door's offers answered (binary accepted or refused) without answering an
// answer, IAC undone and doubled, CR NUL where binary is not agreed. What the
// door prints is kept decoded, for the test to look for texts in.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

class TelnetCaller {
 public:
  // fd: the test's end of the connection (owned). consoleFd: the door's
  // local screen, read and dropped so that drawing it never holds the door
  // up (-1: none).
  TelnetCaller(int fd, bool acceptBinary, int consoleFd = -1);
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  // Keys, in wire form.
  void Send(std::string_view keys);
  // Reads until the door's data since the last Mark() holds text.
  bool WaitFor(std::string_view text, int timeoutMs = 5000);
  bool Type(std::string_view keys, std::string_view expect, int timeoutMs = 5000);
  void Mark() { mark_ = data_.size(); }
  std::string SinceMark() const { return data_.substr(mark_); }
  const std::string& Data() const { return data_; }

  // A program on the caller's side (rz, sz) in workDir, on a socket pair of
  // its own, relayed to and from the connection through the telnet encoding.
  // Every write to the door also carries NOP, AYT, a window-size
  // subnegotiation with an IAC inside and an offer of an unknown option, so
  // commands cross amid the transfer's data. hangUpAfter >= 0: the
  // connection is closed once that many bytes came from the door. The
  // program's exit status, -1 on timeout or when it was killed.
  int RunPeer(const std::vector<std::string>& argv, const std::string& workDir, int timeoutMs = 60000,
              long hangUpAfter = -1);
  void HangUp();

  // What the door agreed to: it sends binary, and it takes binary from us.
  bool BinaryFromDoor() const { return his_[0]; }
  bool BinaryToDoor() const { return ours_[0]; }
  // Every command the door sent, in wire form (IAC included).
  const std::string& Commands() const { return commands_; }

 private:
  bool ReadSome(int timeoutMs, std::string* forPeer = nullptr);
  void Decode(std::string_view wire, std::string& data);
  void Command(unsigned char verb, unsigned char option);
  std::string Encode(std::string_view data) const;
  void WriteWire(std::string_view wire);
  void DropConsole();

  int fd_;
  int consoleFd_;
  bool acceptBinary_;
  bool his_[256] = {};   // the door's options we agreed to (it WILL, we DO)
  bool ours_[256] = {};  // our options the door asked for and we agreed to
  enum class State { kData, kIac, kOption, kSub, kSubIac } state_ = State::kData;
  unsigned char verb_ = 0;
  bool afterCr_ = false;
  std::string data_;
  std::string commands_;
  size_t mark_ = 0;
};

// Bytes that trouble a line that is not clean for them: every IAC form (a
// lone 0xFF, FF FF, FF and every command byte, a subnegotiation), CR NUL, CR
// LF, CR at the ends of ZMODEM's 1024- and 8192-byte blocks and at the end,
// ZDLE (0x18), XON and XOFF, among pseudo-random bytes.
std::string AwkwardBytes(size_t size, unsigned seed);

}  // namespace tw
