// The local screen as cells: 25 rows of 80 columns, each a code-page-437
// character and a PC text attribute, plus the cursor. Everything that draws on
// the sysop's screen writes here; the terminal is painted from it afterwards,
// so the picture can be tested without a terminal and redrawn at any time.
// Rows and columns count from 0. Writes outside the screen are ignored.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr uint8_t kDefaultAttribute = 0x07;  // light grey on black

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = kDefaultAttribute;
  friend bool operator==(const Cell&, const Cell&) = default;
};

struct ScreenPos {
  int row = 0;
  int column = 0;  // 0-80: 80 stands just past the last column
  friend bool operator==(const ScreenPos&, const ScreenPos&) = default;
};

// Inclusive corners.
struct ScreenRect {
  int top = 0;
  int left = 0;
  int bottom = kScreenRows - 1;
  int right = kScreenColumns - 1;
};

// A saved piece of the screen with the cursor of the moment.
struct SavedArea {
  ScreenRect rect;  // already clipped to the screen
  std::vector<Cell> cells;
  ScreenPos cursor;
};

class ScreenModel {
 public:
  ScreenModel() = default;

  // A blank 0x07 cell for positions outside the screen.
  const Cell& At(int row, int column) const;
  void Put(int row, int column, uint8_t ch, uint8_t attr);
  // Writes along one row; what passes the last column is cut.
  void PutText(int row, int column, std::string_view text, uint8_t attr);
  void Fill(ScreenRect rect, uint8_t ch, uint8_t attr);
  void Clear(uint8_t attr = kDefaultAttribute) { Fill(ScreenRect{}, ' ', attr); }
  // Moves the rectangle's rows up; the rows that come free are blanks in attr.
  // Cells outside the rectangle stay.
  void ScrollUp(ScreenRect rect, int lines, uint8_t attr);

  SavedArea Save(ScreenRect rect) const;
  // Puts the saved cells and cursor back.
  void Restore(const SavedArea& saved);

  ScreenPos Cursor() const { return cursor_; }
  // Held within rows 0-24 and columns 0-80.
  void SetCursor(ScreenPos pos);
  // Shown unless hidden (a menu bar needs no cursor).
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorVisible(bool visible);

  // Counts every change, so a painter can skip an unchanged screen.
  uint64_t Generation() const { return generation_; }

  // Dumps for tests and diagnostics.
  std::string RowText(int row) const;  // the 80 character bytes of a row
  // All rows with trailing blanks removed.
  std::vector<std::string> Rows() const;
  // The attributes of a row as runs: "4E*2 1E*78".
  std::string AttributeRuns(int row) const;

 private:
  static bool Clip(ScreenRect& rect);

  std::array<Cell, kScreenRows * kScreenColumns> cells_{};
  ScreenPos cursor_;
  bool cursorVisible_ = true;
  uint64_t generation_ = 0;
};

}  // namespace tw
