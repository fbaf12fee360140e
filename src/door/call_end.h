// Ending the run from deep inside the call (logoff, a fatal exit) unwinds to
// the program's entry with the exit code, so a test can drive a call to its end.
#pragma once

namespace tw {

struct CallEnd {
  int exitCode;
};

}  // namespace tw
