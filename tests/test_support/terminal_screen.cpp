/*
 * Turns a byte stream into a fixed grid of characters that tests can search. Feed takes the bytes
 * one at a time and keeps an unfinished sequence in pending_, so output may be cut anywhere
 * between calls. A finished escape goes to Control, which moves the cursor or clears, and a
 * finished character goes to Put; Row, Contains and Text encode the grid back to UTF-8.
 */
#include "test_support/terminal_screen.h"

#include <cstdlib>

#include "platform/cp437.h"

namespace tw {
namespace {
constexpr int kRows = 25, kColumns = 80;

// An absent or empty parameter gives the fallback: in "12;40" index 1 steps past the ';' and atoi
// reads 40, while index 0 of ";5" gives the fallback.
int Param(const std::string& params, size_t index, int fallback) {
  size_t at = 0;
  for (size_t i = 0; i < index; ++i) {
    at = params.find(';', at);
    if (at == std::string::npos) return fallback;
    ++at;
  }
  if (at >= params.size() || params[at] == ';') return fallback;
  return std::atoi(params.c_str() + at);
}
}  // namespace

TerminalScreen::TerminalScreen() : cells_(kRows, std::vector<char32_t>(kColumns, U' ')) {}

void TerminalScreen::Put(char32_t c) {
  // col_ stops at 80 without wrapping, so text past the edge is dropped until the cursor moves.
  if (row_ >= 0 && row_ < kRows && col_ >= 0 && col_ < kColumns) cells_[row_][col_] = c;
  if (col_ < kColumns) ++col_;
}

void TerminalScreen::Control(char final, const std::string& params) {
  if (!params.empty() && params[0] == '?') return;  // modes
  switch (final) {
    case 'H':
      row_ = Param(params, 0, 1) - 1;
      col_ = Param(params, 1, 1) - 1;
      break;
    case 'J':
      if (Param(params, 0, 0) == 2) cells_.assign(kRows, std::vector<char32_t>(kColumns, U' '));
      break;
    default:
      break;  // colours and the rest
  }
}

void TerminalScreen::Feed(std::string_view bytes) {
  for (char ch : bytes) {
    auto b = static_cast<unsigned char>(ch);
    if (!pending_.empty() && pending_[0] == '\x1b') {
      pending_ += ch;
      if (pending_.size() == 2 && ch != '[') {
        if (ch != '(') pending_.clear();  // ESC ( x selects a set: one more byte
        continue;
      }
      if (pending_.size() == 3 && pending_[1] == '(') {
        pending_.clear();
        continue;
      }
      if (pending_.size() > 2 && b >= 0x40 && b <= 0x7E) {
        // ESC[2J is four bytes, so substr(2, 1) passes "2" and the final J goes separately.
        Control(ch, pending_.substr(2, pending_.size() - 3));
        pending_.clear();
      }
      continue;
    }
    if (!pending_.empty()) {  // inside a UTF-8 character
      pending_ += ch;
      auto lead = static_cast<unsigned char>(pending_[0]);
      size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
      if (pending_.size() < length) continue;
      // Keeps the payload bits of the lead byte: for E2 94 80 the mask is 0x0F, giving 2, then
      // 0x94, then 0x2500.
      char32_t cp = lead & (0xFF >> (length + 1));
      for (size_t i = 1; i < length; ++i) cp = (cp << 6) | (static_cast<unsigned char>(pending_[i]) & 0x3F);
      pending_.clear();
      Put(cp);
      continue;
    }
    if (b == 0x1b || b >= 0xC0) {
      pending_ = ch;
    } else if (b == '\r') {
      col_ = 0;
    } else if (b == '\n') {
      if (row_ < kRows - 1) ++row_;
    } else if (b >= 0x20 && b < 0x7F) {
      Put(b);
    }
  }
}

std::string TerminalScreen::Row(int r) const {
  std::string out;
  for (char32_t c : cells_[static_cast<size_t>(r)]) AppendUtf8(out, c);
  return out;
}

bool TerminalScreen::Contains(std::string_view utf8) const {
  for (int r = 0; r < kRows; ++r) {
    if (Row(r).find(utf8) != std::string::npos) return true;
  }
  return false;
}

std::string TerminalScreen::Text() const {
  std::string out;
  for (int r = 0; r < kRows; ++r) out += Row(r) + "\n";
  return out;
}

}  // namespace tw
