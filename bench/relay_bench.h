// twline relay: a large download on a raw telnet socket, through the door's
// transfer relay, against the same download on a plain socket ("fd:N").
#pragma once

namespace tw::bench {

int RunRelayBench(int argc, char** argv);

}  // namespace tw::bench
