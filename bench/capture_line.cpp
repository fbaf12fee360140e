/*
 * Cuts the door's output into consecutive files, one for each scripted step. consumed_ is the
 * position the steps share: a step sets the mark there, types its keys, waits, writes the bytes up
 * to the end of its text and moves the position on. What was read beyond that text falls to the
 * next step, and after a timeout nothing is written and the position stays.
 */
#include "capture_line.h"

#include <cstdio>
#include <fstream>
#include <utility>

#include "line_call.h"

namespace tw::bench {

CaptureLine::CaptureLine(PtySession& door, std::string outDir, bool local)
    : door_(door), out_(std::move(outDir)), local_(local) {}

const char* CaptureLine::Prompt() const { return local_ ? "Command?" : kCommandPrompt; }
const char* CaptureLine::Pause() const { return local_ ? "Continue?" : kPausePrompt; }

size_t CaptureLine::Matched(std::string_view text) const {
  size_t at = door_.Output().find(text, door_.MarkOffset());
  return at == std::string::npos ? door_.Output().size() : at + text.size();
}

void CaptureLine::Keep(const std::string& file, size_t end) {
  std::ofstream out(out_ + "/line-" + file, std::ios::binary);
  const std::string bytes = door_.Output().substr(consumed_, end - consumed_);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  consumed_ = end;
}

int CaptureLine::Step(const std::string& file, const std::string& keys, const std::vector<std::string_view>& expect) {
  door_.MarkAt(consumed_);
  if (!keys.empty()) door_.Send(keys);
  int which = WaitForAny(door_, expect, 60000);
  if (which >= 0) Keep(file, Matched(expect[static_cast<size_t>(which)]));
  return which;
}

int CaptureLine::Settle(const std::string& file, const std::string& keys, const std::vector<std::string_view>& expect) {
  door_.MarkAt(consumed_);
  if (!keys.empty()) door_.Send(keys);
  int which = WaitForAny(door_, expect, 60000);
  if (which < 0) return which;
  // Stops at the first drain that adds nothing: if the output grows from 800 to 950 bytes in one
  // drain and stays at 950 in the next, the loop ends.
  for (size_t seen = 0; seen != door_.Output().size();) {
    seen = door_.Output().size();
    door_.Drain(500);
  }
  Keep(file, door_.Output().size());
  return which;
}

bool CaptureLine::ToPrompt(const std::string& file, const std::string& keys) {
  door_.MarkAt(consumed_);
  if (!keys.empty()) door_.Send(keys);
  if (!ReachCommandPrompt(door_, 60000, Prompt(), Pause())) return false;
  Keep(file, Matched(Prompt()));
  return true;
}

std::string CaptureLine::Next(const std::string& label) {
  char number[16];
  // Step 7 becomes "07-"; the zero keeps names in order up to 99 steps.
  std::snprintf(number, sizeof number, "%02d-", ++steps_);
  return number + label;
}

bool CaptureLine::EraseTransferTail() {
  door_.Drain(2000);
  // Passes the prompt already on the line, which would otherwise satisfy the wait below at once.
  door_.MarkAt(door_.Output().size());
  door_.Send(std::string(40, '\b') + "\r");
  if (WaitForAny(door_, {kCommandPrompt}, 10000) != 0) return false;
  door_.Drain(300);
  Skip(door_.Output().size());
  return true;
}

}  // namespace tw::bench
