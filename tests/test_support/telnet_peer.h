// The caller's side of a raw telnet socket, written for the tests apart from
// the door's own telnet code: it answers the door's negotiation by a policy,
// keeps every command the door sent, and gives the door's data with the
// commands taken out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

class TelnetPeer {
 public:
  enum class Policy {
    kAgree,         // echo, go-ahead suppressed and binary both ways; the rest refused
    kRefuseBinary,  // the same without binary
    kSilent,        // never answers
  };

  // Takes the socket (closed with the peer).
  TelnetPeer(int fd, Policy policy);
  ~TelnetPeer();
  TelnetPeer(const TelnetPeer&) = delete;
  TelnetPeer& operator=(const TelnetPeer&) = delete;

  void SendWire(std::string_view wire);
  // Keys typed: 0xFF doubled, and where binary is off Enter as CR NUL. The
  // wire `between` goes between each two keys.
  void Type(std::string_view keys, std::string_view between = {});
  // Reads until the data since the mark holds text; false on timeout or when the door hangs up.
  bool WaitFor(std::string_view text, int timeoutMs = 5000);
  void Drain(int ms);
  // One wait of at most timeoutMs for what the door sends, and one read.
  void Read(int timeoutMs);
  void Mark() { mark_ = data_.size(); }
  std::string SinceMark() const { return data_.substr(mark_); }

  const std::string& Data() const { return data_; }
  const std::string& Wire() const { return wire_; }
  // Every negotiation command the door sent: verb and option.
  const std::vector<std::pair<uint8_t, uint8_t>>& Commands() const { return commands_; }
  bool HungUp() const { return closed_; }
  // Called while waiting (to keep the door's sysop screen drained).
  std::function<void()> idle;

 private:
  void Feed(uint8_t b);

  int fd_;
  Policy policy_;
  std::string wire_, data_;
  size_t mark_ = 0;
  bool closed_ = false;
  int state_ = 0;  // 0 data, 1 after IAC, 2 option, 3 subnegotiation, 4 IAC in it
  uint8_t verb_ = 0;
  bool binaryIn_ = false;  // the door agreed to send binary
  bool lastCr_ = false;
  std::vector<std::pair<uint8_t, uint8_t>> commands_;
  std::vector<std::pair<uint8_t, uint8_t>> answered_;  // (side, option) settled
};

}  // namespace tw
