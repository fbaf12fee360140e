// Paints a ScreenModel on a terminal: code page 437 as UTF-8, PC attributes as
// SGR colours. Only the cells that changed since the last paint are sent, so
// the door can paint after every piece of output. With no terminal (fd -1)
// nothing is ever written and the model is the only screen there is.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/screen_model.h"

namespace tw {

// How a terminal shows the PC screen's glyphs and attributes.
struct TerminalStyle {
  enum class Glyphs {
    kUtf8,         // code page 437 as UTF-8
    kLineDrawing,  // no UTF-8: box lines from the terminal's line-drawing set, the rest as ASCII
    kAscii,        // no UTF-8 and no line-drawing set
  };
  enum class Colours {
    kBoldBright,   // eight colours, bright foregrounds as bold
    kBrightCodes,  // sixteen colours: bright foregrounds as SGR 90-97
    kNone,         // no colours: a coloured background as reverse video, bright as bold
  };
  Glyphs glyphs = Glyphs::kUtf8;
  Colours colours = Colours::kBoldBright;
  // kLineDrawing: what selects and leaves the set, and the terminal's
  // character for each VT100 one as pairs ("qqxx", terminfo's acsc); empty
  // pairs: the VT100 characters themselves.
  std::string lineDrawingOn = "\x1b(0";
  std::string lineDrawingOff = "\x1b(B";
  std::string lineDrawingPairs;
  // Sent after taking the terminal and before giving it back (modes the
  // program asks of the terminal, such as xterm's Esc-prefixed Alt).
  std::string onTake;
  std::string onRelease;
};

// The SGR sequence that selects a PC attribute, from a reset: low 3 bits the
// foreground in PC order (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6,
// white 7), bit 3 bright, bits 4-6 the background, bit 7 blink.
std::string SgrForAttribute(uint8_t attr, TerminalStyle::Colours colours = TerminalStyle::Colours::kBoldBright);

class TerminalDisplay {
 public:
  // fd is not owned; -1 gives a display that draws nothing. A terminal's window
  // size is read here; other descriptors (a pipe in a test) count as 25 x 80.
  explicit TerminalDisplay(int fd);
  ~TerminalDisplay();
  TerminalDisplay(const TerminalDisplay&) = delete;
  TerminalDisplay& operator=(const TerminalDisplay&) = delete;

  // False without a terminal, or once writing to it has failed.
  bool Active() const { return fd_ >= 0; }

  // The next Update repaints everything in the new style.
  void SetStyle(TerminalStyle style);

  // Cells beyond the terminal's window are not drawn.
  void SetSize(int rows, int columns);
  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  // The terminal's own window size as last read (it may exceed the screen).
  int WindowRows() const { return windowRows_; }
  int WindowColumns() const { return windowColumns_; }
  // Reads the terminal's window size again (after SIGWINCH, say); the next
  // Update paints everything.
  void ReadWindowSize();

  // Sends what changed since the last paint and puts the cursor where the
  // model has it. The first call takes the terminal (Start). Nothing is sent
  // while suspended.
  void Update(const ScreenModel& screen);
  // The next Update paints every cell.
  void Invalidate() { shadowValid_ = false; }
  void Redraw(const ScreenModel& screen) {
    Invalidate();
    Update(screen);
  }

  // Suspend gives the terminal back for a shell or a child (colours reset,
  // normal screen); Resume takes it again and repaints everything at the next
  // Update.
  void Suspend();
  void Resume();

 private:
  enum class State { kIdle, kShown, kSuspended };

  void Start();
  void Stop();
  void MoveTo(std::string& out, int row, int column);
  void PutGlyph(std::string& out, uint8_t ch);
  std::string ReleaseBytes() const;
  void Send(const std::string& bytes);

  int fd_ = -1;
  State state_ = State::kIdle;
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  int windowRows_ = kScreenRows;
  int windowColumns_ = kScreenColumns;
  TerminalStyle style_;

  // What the terminal shows, as far as this display knows.
  std::array<Cell, kScreenRows * kScreenColumns> shadow_{};
  bool shadowValid_ = false;
  uint64_t shadowGeneration_ = 0;
  int termAttr_ = -1;  // -1: unknown
  bool termCursorKnown_ = false;
  ScreenPos termCursor_;
  bool termCursorVisible_ = true;  // terminals start with it shown
  bool termLineDrawing_ = false;   // the line-drawing set is selected
};

}  // namespace tw
