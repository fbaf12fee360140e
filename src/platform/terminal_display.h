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

// The SGR sequence that selects a PC attribute, from a reset: low 3 bits the
// foreground in PC order (blue 1, green 2, cyan 3, red 4, magenta 5, brown 6,
// white 7), bit 3 bright (shown as bold), bits 4-6 the background, bit 7 blink.
std::string SgrForAttribute(uint8_t attr);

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

  // Cells beyond the terminal's window are not drawn.
  void SetSize(int rows, int columns);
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
  void Send(const std::string& bytes);

  int fd_ = -1;
  State state_ = State::kIdle;
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;

  // What the terminal shows, as far as this display knows.
  std::array<Cell, kScreenRows * kScreenColumns> shadow_{};
  bool shadowValid_ = false;
  uint64_t shadowGeneration_ = 0;
  int termAttr_ = -1;  // -1: unknown
  bool termCursorKnown_ = false;
  ScreenPos termCursor_;
};

}  // namespace tw
