/*
 * Wraps a libvterm terminal so that a test can ask what a screen shows after the bytes given to
 * Feed. The public calls count rows and columns from 1 and libvterm from 0, so each query shifts
 * by one. Row and Text are built on Cells.
 */
#include "test_support/vt_screen.h"

extern "C" {
#include <vterm.h>
}

namespace tw {

VtScreen::VtScreen(int rows, int columns, bool utf8) : vt_(vterm_new(rows, columns)), rows_(rows), columns_(columns) {
  vterm_set_utf8(vt_, utf8 ? 1 : 0);
  screen_ = vterm_obtain_screen(vt_);
  vterm_screen_reset(screen_, 1);
}

// Freeing the terminal frees its screen layer too, so screen_ needs no release of its own.
VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::Feed(std::string_view bytes) { vterm_input_write(vt_, bytes.data(), bytes.size()); }

// Stops at the right edge: c = 79, n = 5 on 80 columns gives two cells. A row off the screen gives
// an empty string.
std::string VtScreen::Cells(int r, int c, int n) const {
  std::string out;
  for (int col = c - 1; col < c - 1 + n && col < columns_; ++col) {
    VTermScreenCell cell{};
    VTermPos pos{r - 1, col};
    if (r < 1 || r > rows_ || !vterm_screen_get_cell(screen_, pos, &cell)) break;
    uint32_t ch = cell.chars[0];
    out += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
  }
  return out;
}

std::string VtScreen::Row(int r) const {
  std::string row = Cells(r, 1, columns_);
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

std::string VtScreen::Text() const {
  std::string out;
  for (int r = 1; r <= rows_; ++r) out += (r < 10 ? " " : "") + std::to_string(r) + "|" + Row(r) + "\n";
  return out;
}

char32_t VtScreen::CodePoint(int r, int c) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell)) return 0;
  return cell.chars[0];
}

uint8_t VtScreen::Attribute(int r, int c) const {
  VTermScreenCell cell{};
  if (!vterm_screen_get_cell(screen_, VTermPos{r - 1, c - 1}, &cell)) return 0x07;
  static constexpr uint8_t kPcOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  auto colour = [](const VTermColor& colour, uint8_t fallback) {
    // Colours 8 to 15 fold onto 0 to 7, and an RGB colour takes the fallback.
    return VTERM_COLOR_IS_INDEXED(&colour) ? kPcOrder[colour.indexed.idx & 7] : fallback;
  };
  uint8_t fg = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg) ? 7 : colour(cell.fg, 7);
  uint8_t bg = VTERM_COLOR_IS_DEFAULT_BG(&cell.bg) ? 0 : colour(cell.bg, 0);
  // Bold ANSI yellow (3) on blue (4) becomes 6 | 0x08 | 1 << 4, which is 0x1E.
  return static_cast<uint8_t>(fg | (cell.attrs.bold ? 0x08 : 0) | bg << 4 | (cell.attrs.blink ? 0x80 : 0));
}

int VtScreen::CursorRow() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtScreen::CursorColumn() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace tw
