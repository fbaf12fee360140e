// How the shared readers report a failure: the text that the program shows and
// the exit code with which the door ends. The readers never end the program
// themselves; the door's start-up prints and exits, the manager reports its way.
#pragma once

#include <optional>
#include <string>

namespace tw {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNoHostConfig = 3;
inline constexpr int kExitFatal = 255;

struct Failure {
  std::string text;  // code-page 437 text, lines ended by "\n"
  int exitCode = kExitFatal;
};

// Empty on success.
using Status = std::optional<Failure>;

}  // namespace tw
