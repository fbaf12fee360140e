/*
 * Runs a modal pick list: it opens its own window, redraws the visible lines before each key wait,
 * and turns keys into a new bar position until Enter or Esc ends the loop. The bar's index and the
 * first visible line are kept apart, and the scroll follows the bar. Both ways out pass through
 * the same ending, which puts the cursor's visibility back and closes the window.
 */
#include "kit/kit_list.h"

#include <algorithm>

#include "platform/key_decoder.h"

namespace tw {

int PickFromList(WindowKit& kit, int top, int left, int bottom, int right, int border, uint8_t borderAttr,
                 uint8_t textAttr, uint8_t barAttr, const std::vector<std::string>& lines, int initial) {
  if (lines.empty()) return -1;
  kit.OpenWindow(top, left, bottom, right, border, borderAttr, textAttr);
  const int count = static_cast<int>(lines.size());
  const int rows = std::max(1, kit.WindowRows());
  size_t width = 0;
  for (const std::string& line : lines) width = std::max(width, line.size());
  int current = std::clamp(initial, 0, count - 1);
  // Scrolls just far enough for the starting line to show, on the bottom row if need be: with 30
  // lines, 10 rows and initial 15 the first line is 6.
  int first = std::clamp(current - rows + 1, 0, std::max(0, count - rows));
  bool cursorWasVisible = kit.screen().CursorVisible();
  kit.HideCursor();

  auto draw = [&] {
    kit.ClearWindow(textAttr);
    for (int row = 0; row < rows && first + row < count; ++row) {
      int index = first + row;
      std::string text = lines[static_cast<size_t>(index)];
      text.resize(width, ' ');
      kit.PrintInWindow(row, 0, index == current ? barAttr : textAttr, text);
    }
  };
  int result = -1;
  for (;;) {
    draw();
    uint16_t key = kit.WaitKey();
    int next = current;
    if (key == kKeyEsc) break;
    if (key == kKeyEnter) {
      result = current;
      break;
    }
    switch (key) {
      case kKeyUp:
        next = current - 1;
        break;
      case kKeyDown:
        next = current + 1;
        break;
      case kKeyPgUp:
        next = current - rows;
        break;
      case kKeyPgDn:
        next = current + rows;
        break;
      case kKeyHome:
        next = 0;
        break;
      case kKeyEnd:
        next = count - 1;
        break;
      default:
        break;
    }
    // Page moves may overshoot either end, so the clamp makes them stop there instead of wrapping.
    current = std::clamp(next, 0, count - 1);
    if (current < first) first = current;
    if (current >= first + rows) first = current - rows + 1;
  }
  if (cursorWasVisible) kit.ShowCursor();
  kit.CloseWindow();
  return result;
}

}  // namespace tw
