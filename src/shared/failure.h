// How the shared readers report a failure: the text that the program shows and
// the exit code with which the door ends. The readers never end the program
// themselves; the door's start-up prints and exits, the manager reports its way.
#pragma once

#include <optional>
#include <string>
#include <utility>

namespace tw {

inline constexpr int kExitOk = 0;
inline constexpr int kExitNoHostConfig = 3;
inline constexpr int kExitFatal = 255;

struct Failure {
  std::string text;  // code-page 437 text, lines ended by "\n"
  int exitCode = kExitFatal;
};

// What a reader reports: ok, or the Failure to show. A default Status is ok;
// a Failure converts to a failed one, so a reader returns either directly.
class Status {
 public:
  Status() = default;
  Status(Failure failure) : failure_(std::move(failure)) {}
  static Status Ok() { return {}; }

  bool ok() const { return !failure_.has_value(); }
  // Only when not ok().
  const Failure& failure() const { return *failure_; }

 private:
  std::optional<Failure> failure_;
};

}  // namespace tw
