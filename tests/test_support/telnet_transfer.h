// File transfers on the caller's side of a telnet connection: a real rz or
// sz behind the test's telnet client (TelnetPeer), and the bytes that
// trouble a line that is not clean for them.
#pragma once

#include <string>
#include <vector>

#include "test_support/telnet_peer.h"

namespace tw {

struct TelnetTransferOptions {
  int timeoutMs = 60000;
  // Every write to the door also carries NOP, AYT, a window-size
  // subnegotiation with an IAC inside and offers of unknown options, so
  // commands cross amid the transfer's data.
  bool chatter = true;
  // >= 0: the connection (socketFd) is shut down once that many data bytes
  // came from the door, as a caller hanging up.
  long hangUpAfter = -1;
  int socketFd = -1;
  int consoleFd = -1;  // the door's local screen, read and dropped meanwhile
};

// Runs argv in workDir on a socket pair of its own, relayed to and from the
// door through the peer's telnet decoding and encoding. Its exit status, -1
// on timeout or when it was killed after a hang-up.
int RunOverTelnet(TelnetPeer& peer, const std::vector<std::string>& argv, const std::string& workDir,
                  const TelnetTransferOptions& options = {});

// Every IAC form (a lone 0xFF, FF FF, FF and each command byte, a
// subnegotiation), CR NUL, CR LF, a CR at the end of every 1024-byte block
// and at the end, ZDLE (0x18), XON and XOFF, among pseudo-random bytes.
std::string AwkwardBytes(size_t size, unsigned seed);

}  // namespace tw
