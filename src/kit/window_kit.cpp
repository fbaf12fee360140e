/*
 * Draws text windows into an in-memory screen and runs the key wait that makes it visible. Windows
 * form a stack: opening one saves the cells beneath, closing puts them back, and window-relative
 * calls act on the top one. Most drawing changes only the model; WaitKey, Delay and RunOutside
 * pass it to the console. WaitKey also runs the idle hook and the hot-key actions, so both can
 * draw before the caller gets its key.
 */
#include "kit/window_kit.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace tw {
namespace {

// How long one key wait lasts before the idle hook runs again.
constexpr int kIdleSliceMs = 250;

struct BorderGlyphs {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};

// Code page 437 box characters of each style.
constexpr BorderGlyphs kBorders[] = {
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},  // single
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},  // double
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},  // double sides, single top and bottom
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},  // single sides, double top and bottom
    {0xDB, 0xDB, 0xDB, 0xDB, 0xDB, 0xDB},  // block
};

// Guards the index into kBorders; callers replace a style outside this range before using the
// table.
bool HasBorder(int border) { return border >= kBorderSingle && border <= kBorderBlock; }

// The joint where a horizontal line of one style meets a side of another:
// left and right.
std::pair<uint8_t, uint8_t> Joint(int lineBorder, int sideBorder) {
  // A block on either side wins, since no joint character mixes it with lines. Otherwise the line
  // and the side are each classed as single or double, which picks one of four pairs.
  if (lineBorder == kBorderBlock || sideBorder == kBorderBlock) return {0xDB, 0xDB};
  bool doubleLine = lineBorder == kBorderDouble || lineBorder == kBorderDoubleTop;
  bool doubleSide = sideBorder == kBorderDouble || sideBorder == kBorderDoubleSides;
  if (doubleLine) return doubleSide ? std::pair<uint8_t, uint8_t>{0xCC, 0xB9} : std::pair<uint8_t, uint8_t>{0xC6, 0xB5};
  return doubleSide ? std::pair<uint8_t, uint8_t>{0xC7, 0xB6} : std::pair<uint8_t, uint8_t>{0xC3, 0xB4};
}

}  // namespace

std::string DateString(const LocalTime& t) {
  char text[16];
  // The remainders keep each part to two digits, so the text fits the buffer whatever the fields
  // hold; the year 2024 gives 24.
  std::snprintf(text, sizeof text, "%02u-%02u-%02u", static_cast<unsigned>(t.month) % 100,
                static_cast<unsigned>(t.day) % 100, static_cast<unsigned>(t.year) % 100);
  return text;
}

std::string TimeString(const LocalTime& t) {
  // Twelve-hour time without an AM or PM mark: hours 0 and 12 both give 12, and 13 gives 01.
  unsigned hour = static_cast<unsigned>(t.hour) % 12;
  if (hour == 0) hour = 12;
  char text[16];
  std::snprintf(text, sizeof text, "%02u:%02u:%02u", hour, static_cast<unsigned>(t.minute) % 100,
                static_cast<unsigned>(t.second) % 100);
  return text;
}

WindowKit::WindowKit(KitConsole& console, Clock& clock) : console_(console), clock_(clock) {}

// ---------------------------------------------------------------------------
// Windows

void WindowKit::OpenWindow(int top, int left, int bottom, int right, int border, uint8_t borderAttr, uint8_t fillAttr) {
  Window w;
  w.outer = {top, left, bottom, right};
  w.border = HasBorder(border) ? border : kBorderNone;
  w.borderAttr = borderAttr;
  w.fillAttr = fillAttr;
  int inset = w.border == kBorderNone ? 0 : 1;
  // Corners are inclusive, so a border takes one cell from each side: rows 5 to 10 outside leave 6
  // to 9 inside.
  w.inner = {top + inset, left + inset, bottom - inset, right - inset};
  // Must come before any drawing, or CloseWindow would put back the new window's own border and
  // fill.
  w.saved = screen_.Save(w.outer);
  if (w.border != kBorderNone) DrawBorder(w);
  screen_.Fill(w.inner, ' ', fillAttr);
  windows_.push_back(std::move(w));
}

void WindowKit::DrawBorder(const Window& w) {
  const BorderGlyphs& g = kBorders[w.border];
  const ScreenRect& r = w.outer;
  // The sides stop short of the corners, which are put separately below.
  for (int col = r.left + 1; col < r.right; ++col) {
    screen_.Put(r.top, col, g.horizontal, w.borderAttr);
    screen_.Put(r.bottom, col, g.horizontal, w.borderAttr);
  }
  for (int row = r.top + 1; row < r.bottom; ++row) {
    screen_.Put(row, r.left, g.vertical, w.borderAttr);
    screen_.Put(row, r.right, g.vertical, w.borderAttr);
  }
  screen_.Put(r.top, r.left, g.topLeft, w.borderAttr);
  screen_.Put(r.top, r.right, g.topRight, w.borderAttr);
  screen_.Put(r.bottom, r.left, g.bottomLeft, w.borderAttr);
  screen_.Put(r.bottom, r.right, g.bottomRight, w.borderAttr);
}

void WindowKit::CloseWindow() {
  if (windows_.empty()) return;
  // The saved cells date from the opening, so windows must close in reverse order, and anything
  // drawn outside the top window in the meantime stays only where this rectangle does not cover
  // it.
  screen_.Restore(windows_.back().saved);
  windows_.pop_back();
}

ScreenRect WindowKit::Inner() const {
  const Window* w = Active();
  return w ? w->inner : ScreenRect{};
}

int WindowKit::WindowRows() const {
  ScreenRect r = Inner();
  // Both edges count, so top 6 and bottom 9 make 4 rows; a window too small for its border gives
  // 0, not a negative number.
  return std::max(0, r.bottom - r.top + 1);
}

int WindowKit::WindowColumns() const {
  ScreenRect r = Inner();
  return std::max(0, r.right - r.left + 1);
}

ScreenPos WindowKit::WindowToScreen(int row, int col) const {
  ScreenRect r = Inner();
  return {r.top + row, r.left + col};
}

uint8_t WindowKit::WindowFillAttr() const {
  const Window* w = Active();
  return w ? w->fillAttr : kDefaultAttribute;
}

void WindowKit::ClearWindow(uint8_t attr) {
  screen_.Fill(Inner(), ' ', attr);
  SetWindowCursor(0, 0);
}

void WindowKit::ClearWindow() { ClearWindow(WindowFillAttr()); }

void WindowKit::PrintInWindow(int row, int col, uint8_t attr, std::string_view text) {
  if (row < 0 || row >= WindowRows()) return;
  ScreenRect r = Inner();
  for (size_t i = 0; i < text.size(); ++i) {
    int c = col + static_cast<int>(i);
    // Text that starts left of the window loses its hidden part and the rest still lands in place:
    // at column -2, "Hello" shows "llo" from column 0.
    if (c < 0) continue;
    if (c >= WindowColumns()) break;
    screen_.Put(r.top + row, r.left + c, static_cast<uint8_t>(text[i]), attr);
  }
}

void WindowKit::CentreInWindow(int row, uint8_t attr, std::string_view text) {
  // An odd gap leaves the spare column on the right: 5 characters in 20 columns start at 7. Text
  // wider than the window starts at 0 and is cut at the right edge.
  int col = (WindowColumns() - static_cast<int>(text.size())) / 2;
  PrintInWindow(row, std::max(col, 0), attr, text);
}

void WindowKit::SetWindowCursor(int row, int col) {
  row = std::clamp(row, 0, std::max(0, WindowRows() - 1));
  col = std::clamp(col, 0, std::max(0, WindowColumns() - 1));
  // Each window keeps its own print position, so after one closes WindowPrint goes on where it had
  // stopped in the window beneath.
  if (!windows_.empty()) {
    windows_.back().cursorRow = row;
    windows_.back().cursorCol = col;
  } else {
    screenCursorRow_ = row;
    screenCursorCol_ = col;
  }
  ScreenPos p = WindowToScreen(row, col);
  screen_.SetCursor(p);
}

void WindowKit::WindowPrint(std::string_view text) {
  // References, so the position moves on in the window itself and the next call continues from
  // there.
  int& row = windows_.empty() ? screenCursorRow_ : windows_.back().cursorRow;
  int& col = windows_.empty() ? screenCursorCol_ : windows_.back().cursorCol;
  const int rows = WindowRows(), cols = WindowColumns();
  if (rows == 0 || cols == 0) return;
  const uint8_t attr = WindowFillAttr();
  auto newLine = [&] {
    col = 0;
    // Past the last row the contents scroll up by one and the position stays on the bottom row.
    if (++row >= rows) {
      screen_.ScrollUp(Inner(), 1, attr);
      row = rows - 1;
    }
  };
  for (char c : text) {
    if (c == '\n') {
      newLine();
      continue;
    }
    // The wrap waits for the next character, so text that exactly fills the last row does not
    // scroll it. The column can therefore equal the width between calls, which is why the cursor
    // is limited below.
    if (col >= cols) newLine();
    PrintInWindow(row, col++, attr, std::string_view(&c, 1));
  }
  ScreenPos p = WindowToScreen(row, std::min(col, cols - 1));
  screen_.SetCursor(p);
}

void WindowKit::DrawHorizontalLine(int row, int col, int length, int border, uint8_t attr) {
  int style = HasBorder(border) ? border : kBorderSingle;
  uint8_t ch = kBorders[style].horizontal;
  for (int i = 0; i < length; ++i) PrintInWindow(row, col + i, attr, std::string_view(reinterpret_cast<char*>(&ch), 1));
  const Window* w = Active();
  if (w == nullptr || w->border == kBorderNone || row < 0 || row >= WindowRows()) return;
  // The line itself is clipped to the inside, so the joints are put straight onto the border, and
  // only on a side the line reaches: in 40 columns, column 0 with length 40 joins both, with
  // length 20 only the left.
  auto [left, right] = Joint(style, w->border);
  int screenRow = w->inner.top + row;
  if (col <= 0 && col + length > 0) screen_.Put(screenRow, w->outer.left, left, attr);
  if (col < WindowColumns() && col + length >= WindowColumns()) screen_.Put(screenRow, w->outer.right, right, attr);
}

// ---------------------------------------------------------------------------
// The screen

void WindowKit::PrintAt(int row, int col, uint8_t attr, std::string_view text) {
  screen_.PutText(row, col, text, attr);
}

void WindowKit::PutCharAt(int row, int col, uint8_t attr, uint8_t ch) { screen_.Put(row, col, ch, attr); }

void WindowKit::ClearDisplay(uint8_t attr) { screen_.Clear(attr); }

// ---------------------------------------------------------------------------
// Keys and time

uint16_t WindowKit::WaitKey() {
  for (;;) {
    // The hook runs before Show, so what it draws appears in the same pass. It runs again after
    // each slice without a key, about four times a second.
    if (idle_) idle_();
    console_.Show(screen_);
    uint16_t key = console_.NextKey(kIdleSliceMs);
    if (key == 0) continue;
    auto hot = hotKeys_.find(key);
    // While an action runs, a nested WaitKey returns hot keys as ordinary keys, so actions cannot
    // start one another. The flag is cleared on an exception too, or hot keys would stay off
    // afterwards.
    if (!inHotKey_ && hot != hotKeys_.end()) {
      Action action = hot->second;  // the action may change the hot keys
      inHotKey_ = true;
      try {
        action();
      } catch (...) {
        inHotKey_ = false;
        throw;
      }
      inHotKey_ = false;
      console_.Show(screen_);
    }
    // The caller gets the key even when a hot-key action has just run for it.
    return key;
  }
}

void WindowKit::SetHotKey(uint16_t key, Action action) {
  if (action) {
    hotKeys_[key] = std::move(action);
  } else {
    // An empty action removes the key, so every action in the map can be called.
    hotKeys_.erase(key);
  }
}

KitShiftState WindowKit::ShiftState() {
  LockKeys locks = console_.Locks();
  return KitShiftState{insert_, locks.caps, locks.num};
}

void WindowKit::Delay(uint32_t ticks) {
  // Shown first, because drawing so far may exist only in the model. No keys are read and the idle
  // hook does not run during the sleep.
  console_.Show(screen_);
  clock_.SleepMs(static_cast<int>(TicksToMs(ticks)));
}

void WindowKit::RunOutside(const Action& action) {
  console_.Release();
  try {
    action();
  } catch (...) {
    // The terminal is taken back on this path as well, so the exception reaches callers with the
    // console in the kit's hands.
    console_.Reclaim();
    throw;
  }
  console_.Reclaim();
  console_.Show(screen_);
}

}  // namespace tw
