// twline wait: what a caller waits for after a transfer, through the line,
// on a door without a local screen (as a host starts it per connection):
// from the end of a reply packet's upload (the caller's sz exits) to the
// total line, and from the end of a packet's download (rz exits) to the
// door's next text; and how late ZMODEM's trailing bytes come after the
// door's side of a transfer has ended, which the line's resume flush must
// outwait.
#pragma once

namespace tw::bench {

int RunTransferWait(int argc, char** argv);

}  // namespace tw::bench
