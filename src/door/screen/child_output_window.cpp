/*
 * Shows a program's output in a framed window laid over the local screen. Open saves what lies
 * underneath and draws the frame, PutChar moves its own output position inside the text area, and
 * Close restores the saved rows; open_ makes output before Open or after Close do nothing.
 */
#include "door/screen/child_output_window.h"

#include <algorithm>

namespace tw {
namespace {

constexpr uint8_t kHorizontal = 0xC4;
constexpr uint8_t kVertical = 0xB3;
constexpr uint8_t kTopLeft = 0xDA;
constexpr uint8_t kTopRight = 0xBF;
constexpr uint8_t kBottomLeft = 0xC0;
constexpr uint8_t kBottomRight = 0xD9;

}  // namespace

std::string FrameTitle(std::string_view text) {
  std::string title;
  title += '\xB4';
  title += text;
  title += '\xC3';
  return title;
}

ChildOutputWindow::~ChildOutputWindow() {
  // Covers a window still open when its owner goes away, for example while an exception unwinds.
  if (open_) Close();
}

void ChildOutputWindow::Open(std::string_view title) {
  // An open window must go first, or its own frame would be saved as the picture to put back.
  if (open_) Close();
  saved_ = screen_.Save(kChildSavedArea);
  const ScreenRect& f = kChildFrame;
  screen_.Fill(f, ' ', kChildFrameAttribute);
  for (int column = f.left + 1; column < f.right; ++column) {
    screen_.Put(f.top, column, kHorizontal, kChildFrameAttribute);
    screen_.Put(f.bottom, column, kHorizontal, kChildFrameAttribute);
  }
  for (int row = f.top + 1; row < f.bottom; ++row) {
    screen_.Put(row, f.left, kVertical, kChildFrameAttribute);
    screen_.Put(row, f.right, kVertical, kChildFrameAttribute);
  }
  screen_.Put(f.top, f.left, kTopLeft, kChildFrameAttribute);
  screen_.Put(f.top, f.right, kTopRight, kChildFrameAttribute);
  screen_.Put(f.bottom, f.left, kBottomLeft, kChildFrameAttribute);
  screen_.Put(f.bottom, f.right, kBottomRight, kChildFrameAttribute);
  // Drawn after the line, whose cells it overwrites from column 6 on.
  screen_.PutText(f.top, kChildTitleColumn, title, kChildFrameAttribute);
  screen_.SetCursor(saved_.cursor);
  row_ = kChildTextArea.bottom;
  column_ = kChildTextArea.left;
  open_ = true;
}

void ChildOutputWindow::Put(std::string_view bytes) {
  for (char c : bytes) PutChar(static_cast<uint8_t>(c));
}

void ChildOutputWindow::PutChar(uint8_t c) {
  if (!open_) return;
  const ScreenRect& t = kChildTextArea;
  switch (c) {
    case 7:
      break;
    case 8:
      if (column_ > t.left) screen_.Put(row_, --column_, ' ', kChildTextAttribute);
      break;
    // From column 10 the stop is 4 + 8 = 12; from column 70 it would be 76 and is held at 75.
    case 9: {
      // To the next stop 8 columns from the left edge; the right column is
      // never written, as for any other character.
      int stop = std::min(t.right, t.left + ((column_ - t.left) / 8 + 1) * 8);
      while (column_ < stop) screen_.Put(row_, column_++, ' ', kChildTextAttribute);
      break;
    }
    case 10:
      // Output starts on the bottom row, so a line feed scrolls the text area; the column stays
      // until a CR.
      if (row_ < t.bottom) {
        ++row_;
      } else {
        screen_.ScrollUp(t, 1, kChildTextAttribute);
      }
      break;
    case 13:
      column_ = t.left;
      break;
    default:
      // Standing on the right column the line is full: cut, not wrapped.
      if (column_ < t.right) screen_.Put(row_, column_++, c, kChildTextAttribute);
      break;
  }
  screen_.SetCursor({row_, column_});
}

void ChildOutputWindow::Close() {
  if (!open_) return;
  screen_.Restore(saved_);
  open_ = false;
}

}  // namespace tw
