// The line of one captured call (twline capture): the door on a pty, typed
// at step by step, and each step's bytes kept in a file of the capture's
// directory. Each file holds the line's bytes from the end of the text the
// step before waited for to the end of its own, so that no byte is missed or
// kept twice however the reads fell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "test_support/pty_session.h"

namespace tw::bench {

class CaptureLine {
 public:
  // A local login paints its screen cell by cell: its prompts are looked for
  // by single words.
  CaptureLine(PtySession& door, std::string outDir, bool local);

  PtySession& door() { return door_; }
  bool local() const { return local_; }
  const char* Prompt() const;
  const char* Pause() const;

  // The offset just past text, found after the mark; the end of the output when it is not there.
  size_t Matched(std::string_view text) const;
  // The bytes from the last kept one to end go into line-<file>.
  void Keep(const std::string& file, size_t end);
  // Types keys and waits for one of expect: its index (the bytes kept in
  // file), -1 when none came.
  int Step(const std::string& file, const std::string& keys, const std::vector<std::string_view>& expect);
  // Types keys and answers every pause until the command prompt; false when it does not come.
  bool ToPrompt(const std::string& file, const std::string& keys);
  // Step for a local login, whose screen repaints old text when it
  // scrolls, so that a prompt's word may be an old one: after the text, the
  // door's output is read until it has been quiet for a while (the door then
  // waits at its prompt), and all of it is kept.
  int Settle(const std::string& file, const std::string& keys, const std::vector<std::string_view>& expect);
  // After a transfer: the protocol's last bytes may still reach the door
  // once its input flush is over and be typed at the prompt. They are erased,
  // answered with a fresh prompt and left out of the comparison; false when
  // no prompt comes.
  bool EraseTransferTail();
  // Leaves the bytes up to end out of the comparison.
  void Skip(size_t end) { consumed_ = end; }
  size_t consumed() const { return consumed_; }

  // Numbered file names, so that a call's files list in the order of its steps.
  std::string Next(const std::string& label);

 private:
  PtySession& door_;
  std::string out_;
  bool local_;
  size_t consumed_ = 0;
  int steps_ = 0;
};

}  // namespace tw::bench
