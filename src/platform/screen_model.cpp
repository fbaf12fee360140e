/*
 * Keeps the cell grid and cursor in memory and counts changes for whoever paints them. Rectangle
 * operations first pass through Clip, so the loops after it index the array without checking
 * again, while single-cell access checks its own position. Save and Restore carry cells in the
 * same row-by-row order, and the text dumps read through At, so a row off the screen comes out as
 * blanks.
 */
#include "platform/screen_model.h"

#include <algorithm>
#include <cstdio>

#include "platform/text.h"

namespace tw {

namespace {
bool Inside(int row, int column) { return row >= 0 && row < kScreenRows && column >= 0 && column < kScreenColumns; }
size_t Index(int row, int column) { return static_cast<size_t>(row * kScreenColumns + column); }
}  // namespace

// Trims r in place to the screen and tells whether anything is left; a rectangle wholly outside or
// with crossed corners gives false.
bool ScreenModel::Clip(ScreenRect& r) {
  r.top = std::max(r.top, 0);
  r.left = std::max(r.left, 0);
  r.bottom = std::min(r.bottom, kScreenRows - 1);
  r.right = std::min(r.right, kScreenColumns - 1);
  return r.top <= r.bottom && r.left <= r.right;
}

const Cell& ScreenModel::At(int row, int column) const {
  static const Cell kOutside{};
  return Inside(row, column) ? cells_[Index(row, column)] : kOutside;
}

void ScreenModel::Put(int row, int column, uint8_t ch, uint8_t attr) {
  if (!Inside(row, column)) return;
  cells_[Index(row, column)] = Cell{ch, attr};
  ++generation_;
}

void ScreenModel::PutText(int row, int column, std::string_view text, uint8_t attr) {
  // Put drops what lies outside while column keeps counting, so text starting at column -2 loses
  // its first two characters.
  for (char c : text) Put(row, column++, static_cast<uint8_t>(c), attr);
}

void ScreenModel::Fill(ScreenRect r, uint8_t ch, uint8_t attr) {
  if (!Clip(r)) return;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int column = r.left; column <= r.right; ++column) cells_[Index(row, column)] = Cell{ch, attr};
  }
  ++generation_;
}

void ScreenModel::ScrollUp(ScreenRect r, int lines, uint8_t attr) {
  if (!Clip(r) || lines <= 0) return;
  int height = r.bottom - r.top + 1;
  lines = std::min(lines, height);
  for (int row = r.top; row + lines <= r.bottom; ++row) {
    std::copy_n(&cells_[Index(row + lines, r.left)], r.right - r.left + 1, &cells_[Index(row, r.left)]);
  }
  Fill({r.bottom - lines + 1, r.left, r.bottom, r.right}, ' ', attr);
  ++generation_;
}

SavedArea ScreenModel::Save(ScreenRect r) const {
  SavedArea saved;
  saved.cursor = cursor_;
  if (!Clip(r)) {
    // An empty rectangle fails the fit test in Restore, which then puts back just the cursor.
    saved.rect = {0, 0, -1, -1};
    return saved;
  }
  saved.rect = r;
  for (int row = r.top; row <= r.bottom; ++row) {
    for (int column = r.left; column <= r.right; ++column) saved.cells.push_back(cells_[Index(row, column)]);
  }
  return saved;
}

void ScreenModel::Restore(const SavedArea& saved) {
  const ScreenRect& r = saved.rect;
  ScreenRect clipped = r;
  // Only an area that lies on the screen and holds its cells fits back.
  bool fits = Clip(clipped) && clipped.top == r.top && clipped.left == r.left && clipped.bottom == r.bottom &&
              clipped.right == r.right &&
              saved.cells.size() == static_cast<size_t>((r.bottom - r.top + 1) * (r.right - r.left + 1));
  if (fits) {
    size_t i = 0;
    for (int row = r.top; row <= r.bottom; ++row) {
      for (int column = r.left; column <= r.right; ++column) cells_[Index(row, column)] = saved.cells[i++];
    }
    ++generation_;
  }
  SetCursor(saved.cursor);
}

void ScreenModel::SetCursor(ScreenPos pos) {
  pos.row = std::clamp(pos.row, 0, kScreenRows - 1);
  pos.column = std::clamp(pos.column, 0, kScreenColumns);
  if (pos == cursor_) return;
  cursor_ = pos;
  ++generation_;
}

void ScreenModel::SetCursorVisible(bool visible) {
  if (visible == cursorVisible_) return;
  cursorVisible_ = visible;
  ++generation_;
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  for (int column = 0; column < kScreenColumns; ++column) text += static_cast<char>(At(row, column).ch);
  return text;
}

std::vector<std::string> ScreenModel::Rows() const {
  std::vector<std::string> rows;
  for (int row = 0; row < kScreenRows; ++row) rows.push_back(TrimTrailingBlanks(RowText(row)));
  return rows;
}

std::string ScreenModel::AttributeRuns(int row) const {
  std::string out;
  int column = 0;
  while (column < kScreenColumns) {
    uint8_t attr = At(row, column).attr;
    // A run ends at the first different attribute or at the row's end, so an untouched row gives
    // 07*80.
    int run = 1;
    while (column + run < kScreenColumns && At(row, column + run).attr == attr) ++run;
    char part[16];
    std::snprintf(part, sizeof part, "%s%02X*%d", out.empty() ? "" : " ", attr, run);
    out += part;
    column += run;
  }
  return out;
}

}  // namespace tw
