// The framed window on the local screen in which the console output of an
// external program (archiver, transfer protocol) is shown while it runs. It
// covers screen rows 3-14 (counted from 1) and puts them back when it closes.
// Output enters at the bottom line and scrolls up; long lines are cut.
//
// Rows and columns here count from 0.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/screen_model.h"

namespace tw {

inline constexpr ScreenRect kChildSavedArea{2, 0, 13, kScreenColumns - 1};
inline constexpr ScreenRect kChildFrame{2, 2, 13, 77};
inline constexpr ScreenRect kChildTextArea{4, 4, 12, 75};
inline constexpr int kChildTitleColumn = 6;
inline constexpr uint8_t kChildFrameAttribute = 0x1E;  // yellow on blue
inline constexpr uint8_t kChildTextAttribute = 0x1F;   // bright white on blue

// A title as it sits in the top frame line: between the box characters that
// join it to the line (0xB4 before, 0xC3 after).
std::string FrameTitle(std::string_view text);

class ChildOutputWindow {
 public:
  explicit ChildOutputWindow(ScreenModel& screen) : screen_(screen) {}
  ~ChildOutputWindow();
  ChildOutputWindow(const ChildOutputWindow&) = delete;
  ChildOutputWindow& operator=(const ChildOutputWindow&) = delete;

  // Saves the rows under the window and the cursor, draws the frame with the
  // title (cut at the end of the row) and sets the output position to the
  // bottom line's first column.
  void Open(std::string_view title);
  // The program's output, byte by byte: BEL ignored, BS, TAB, LF and CR move;
  // every other byte is shown as its glyph.
  void Put(std::string_view bytes);
  void PutChar(uint8_t c);
  // Puts back what the window covered, and the cursor.
  void Close();

  bool IsOpen() const { return open_; }
  ScreenPos OutputPosition() const { return {row_, column_}; }

 private:
  ScreenModel& screen_;
  bool open_ = false;
  SavedArea saved_;
  int row_ = kChildTextArea.bottom;
  int column_ = kChildTextArea.left;
};

}  // namespace tw
