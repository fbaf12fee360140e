// A list to pick one line from, in a window of its own that closes again.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/window_kit.h"

namespace tw {

// Opens a window at the screen corners (border and its attribute, lines in
// textAttr), shows the lines in one column that scrolls, the bar (barAttr, as
// wide as the longest line) starting on `initial`. Up, Down, PgUp, PgDn, Home
// and End move it; Enter gives the line's index, Esc -1 (so does an empty list).
int PickFromList(WindowKit& kit, int top, int left, int bottom, int right, int border, uint8_t borderAttr,
                 uint8_t textAttr, uint8_t barAttr, const std::vector<std::string>& lines, int initial);

}  // namespace tw
