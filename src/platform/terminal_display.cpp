/*
 * Turns a ScreenModel into escape sequences and writes only what differs from a shadow copy of the
 * cells last sent. Update takes the terminal on its first call, compares cells, and gathers cursor
 * moves, colours and glyphs in one string that goes out through Send. The term fields record the
 * state the terminal was left in, so that redundant sequences can be skipped; code that sends
 * bytes must keep them true. Once Send fails, the descriptor is dropped and later updates draw
 * nothing.
 */
#include "platform/terminal_display.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/cp437.h"
#include "platform/terminal_restore.h"

namespace tw {
namespace {

// Takes the alternate screen, so the sysop's own screen comes back afterwards.
constexpr std::string_view kEnterScreen = "\x1b[?1049h\x1b[0m\x1b[H\x1b[2J";
// Update may have hidden the cursor, so it is shown again before the alternate screen is left.
constexpr std::string_view kLeaveScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";

// ANSI colour number of each PC colour number.
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

// Starts from 0 so that bold or blink of the cell before does not linger. For 0x1E, bright brown
// on blue, kBoldBright gives 0;1;33;44, kBrightCodes 0;93;44 and kNone 0;1;7.
std::string SgrForAttribute(uint8_t attr, TerminalStyle::Colours colours) {
  using Colours = TerminalStyle::Colours;
  bool bright = (attr & 0x08) != 0;
  std::string s = "\x1b[0";
  if (bright && colours != Colours::kBrightCodes) s += ";1";
  if (attr & 0x80) s += ";5";
  if (colours == Colours::kNone) {
    if (attr & 0x70) s += ";7";
    return s + 'm';
  }
  s += bright && colours == Colours::kBrightCodes ? ";9" : ";3";
  s += static_cast<char>('0' + kAnsiColour[attr & 0x07]);
  s += ";4";
  s += static_cast<char>('0' + kAnsiColour[(attr >> 4) & 0x07]);
  s += 'm';
  return s;
}

TerminalDisplay::TerminalDisplay(int fd) : fd_(fd) { ReadWindowSize(); }

void TerminalDisplay::SetStyle(TerminalStyle style) {
  style_ = std::move(style);
  shadowValid_ = false;
}

TerminalDisplay::~TerminalDisplay() {
  if (state_ == State::kShown) Stop();
}

void TerminalDisplay::ReadWindowSize() {
  winsize ws{};
  if (fd_ >= 0 && isatty(fd_) && ioctl(fd_, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    // SetSize clamps to the model: a window of 50 by 132 draws 25 by 80, while the window fields
    // keep 50 and 132.
    SetSize(ws.ws_row, ws.ws_col);
    windowRows_ = ws.ws_row;
    windowColumns_ = ws.ws_col;
  }
}

void TerminalDisplay::SetSize(int rows, int columns) {
  rows_ = std::clamp(rows, 1, kScreenRows);
  columns_ = std::clamp(columns, 1, kScreenColumns);
  shadowValid_ = false;
}

std::string TerminalDisplay::ReleaseBytes() const {
  std::string bytes = style_.glyphs == TerminalStyle::Glyphs::kLineDrawing ? style_.lineDrawingOff : "";
  return bytes + style_.onRelease + std::string(kLeaveScreen);
}

void TerminalDisplay::Start() {
  state_ = State::kShown;
  shadowValid_ = false;
  termAttr_ = -1;
  termCursorKnown_ = false;
  termLineDrawing_ = false;
  // Armed before the first byte goes out: if Send fails it disarms the restore, which arming
  // afterwards would undo.
  ArmScreenRestore(fd_, ReleaseBytes());
  Send(std::string(kEnterScreen) + style_.onTake);
}

void TerminalDisplay::Stop() {
  DisarmScreenRestore();
  Send(ReleaseBytes());
  termCursorVisible_ = true;
}

void TerminalDisplay::Suspend() {
  if (state_ == State::kShown) Stop();
  // Set even when nothing was shown yet, so that Update cannot take the terminal before Resume.
  state_ = State::kSuspended;
}

void TerminalDisplay::Resume() {
  if (state_ != State::kSuspended) return;
  ReadWindowSize();  // the window may have been resized meanwhile
  Start();
}

void TerminalDisplay::MoveTo(std::string& out, int row, int column) {
  if (termCursorKnown_ && termCursor_ == ScreenPos{row, column}) return;
  out += "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  termCursor_ = {row, column};
  termCursorKnown_ = true;
}

void TerminalDisplay::Update(const ScreenModel& screen) {
  if (!Active() || state_ == State::kSuspended) return;
  if (state_ == State::kIdle) Start();
  if (!Active()) return;
  if (shadowValid_ && shadowGeneration_ == screen.Generation()) return;

  std::string out;
  bool full = !shadowValid_;
  if (full) {
    out += "\x1b[0m\x1b[2J";
    termAttr_ = -1;
    termCursorKnown_ = false;
  }
  for (int row = 0; row < rows_; ++row) {
    for (int column = 0; column < columns_; ++column) {
      const Cell& cell = screen.At(row, column);
      // The index uses the model's width even in a narrower window. Shadow cells beyond the window
      // go stale, but SetSize invalidates the shadow before they can come into view.
      Cell& shown = shadow_[row * kScreenColumns + column];
      if (!full && cell == shown) continue;
      MoveTo(out, row, column);
      if (cell.attr != termAttr_) {
        out += SgrForAttribute(cell.attr, style_.colours);
        termAttr_ = cell.attr;
      }
      PutGlyph(out, cell.ch);
      shown = cell;
      // After the last column terminals differ (pending wrap): move again.
      if (column + 1 < columns_) {
        termCursor_.column = column + 1;
      } else {
        termCursorKnown_ = false;
      }
    }
  }
  ScreenPos cursor = screen.Cursor();
  // Column 80, just past the end, and positions outside a small window land on the nearest drawn
  // cell.
  MoveTo(out, std::min(cursor.row, rows_ - 1), std::min(cursor.column, columns_ - 1));
  if (screen.CursorVisible() != termCursorVisible_) {
    termCursorVisible_ = screen.CursorVisible();
    out += termCursorVisible_ ? "\x1b[?25h" : "\x1b[?25l";
  }
  shadowValid_ = true;
  shadowGeneration_ = screen.Generation();
  Send(out);
}

void TerminalDisplay::PutGlyph(std::string& out, uint8_t ch) {
  using Glyphs = TerminalStyle::Glyphs;
  if (style_.glyphs == Glyphs::kUtf8) {
    out += Cp437ToUtf8(ch);
    return;
  }
  char line = style_.glyphs == Glyphs::kLineDrawing ? Cp437ToLineDrawing(ch) : 0;
  if (line != 0 && !style_.lineDrawingPairs.empty()) {
    const std::string& pairs = style_.lineDrawingPairs;
    char mapped = 0;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2) {
      if (pairs[i] == line) mapped = pairs[i + 1];
    }
    // Stays 0 when the terminal's map lacks this character, which then goes out as ASCII.
    line = mapped;
  }
  if (line != 0) {
    if (!termLineDrawing_) out += style_.lineDrawingOn;
    termLineDrawing_ = true;
    out += line;
    return;
  }
  // The set is left only when an ASCII character follows, so a run of lines selects it once.
  if (termLineDrawing_) out += style_.lineDrawingOff;
  termLineDrawing_ = false;
  out += Cp437ToAscii(ch);
}

void TerminalDisplay::Send(const std::string& bytes) {
  size_t done = 0;
  while (fd_ >= 0 && done < bytes.size()) {
    // A write may take only part of the bytes; done keeps the place for the next one.
    ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else if (n < 0 && errno == EAGAIN) {
      pollfd p{fd_, POLLOUT, 0};
      if (poll(&p, 1, 1000) <= 0) break;  // a terminal that takes nothing for a second is gone
    } else {
      break;  // the terminal is gone
    }
  }
  if (fd_ >= 0 && done < bytes.size()) {
    // Go on without a screen; the model stays the picture.
    fd_ = -1;
    DisarmScreenRestore();
  }
}

}  // namespace tw
