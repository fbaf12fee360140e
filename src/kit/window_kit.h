// The window kit the manager draws every screen with: a stack of windows on
// the 80x25 cell model (each saves what it covers and gives it back when it
// closes), text in PC attributes, the key wait with hot keys and an idle
// hook. Menus, lists and forms are built on it (kit_menu.h, kit_list.h,
// kit_form.h).
//
// Screen calls take screen rows and columns from 0; window calls take rows
// and columns from 0 inside the active window's border. Text is code page
// 437; what passes the window's edge is cut.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/kit_console.h"
#include "platform/clock.h"
#include "platform/screen_model.h"

namespace tw {

// Border styles.
enum KitBorder : int {
  kBorderSingle = 0,
  kBorderDouble = 1,
  kBorderDoubleSides = 2,  // double sides, single top and bottom
  kBorderDoubleTop = 3,    // single sides, double top and bottom
  kBorderBlock = 4,
  kBorderNone = 5,
};

// "%02u-%02u-%02u": month, day, the year mod 100.
std::string DateString(const LocalTime& t);
// "%02u:%02u:%02u" on a 12-hour clock, hour 0 shown as 12.
std::string TimeString(const LocalTime& t);

// What the status line shows of the keyboard: the kit's Insert state, and
// Caps Lock and Num Lock where the terminal can tell.
struct KitShiftState {
  bool insert = false;
  std::optional<bool> caps;
  std::optional<bool> num;
};

class WindowKit {
 public:
  using Action = std::function<void()>;

  WindowKit(KitConsole& console, Clock& clock);

  ScreenModel& screen() { return screen_; }
  const ScreenModel& screen() const { return screen_; }
  KitConsole& console() { return console_; }
  Clock& clock() { return clock_; }

  // Windows. A border takes the outer cells; the inside is filled with fillAttr.
  void OpenWindow(int top, int left, int bottom, int right, int border, uint8_t borderAttr, uint8_t fillAttr);
  // Closes the active window and restores what it covered (and the cursor).
  void CloseWindow();
  size_t WindowCount() const { return windows_.size(); }

  // In the active window (the whole screen when none is open).
  void ClearWindow(uint8_t attr);
  void ClearWindow();  // in its fill attribute
  void PrintInWindow(int row, int col, uint8_t attr, std::string_view text);
  void CentreInWindow(int row, uint8_t attr, std::string_view text);
  void SetWindowCursor(int row, int col);
  // At the window cursor in the fill attribute; "\n" starts a new line, a
  // line past the bottom scrolls the window up. Callers format the text
  // with Format (shared/format.h): this layer cannot include it.
  void WindowPrint(std::string_view text);
  // A line in the border style's horizontal character; where it meets the
  // window's own border the border gets the matching joint.
  void DrawHorizontalLine(int row, int col, int length, int border, uint8_t attr);
  int WindowRows() const;
  int WindowColumns() const;
  // Screen position of a window position.
  ScreenPos WindowToScreen(int row, int col) const;
  uint8_t WindowFillAttr() const;

  // On the screen.
  void PrintAt(int row, int col, uint8_t attr, std::string_view text);
  void PutCharAt(int row, int col, uint8_t attr, uint8_t ch);
  void ClearDisplay(uint8_t attr);
  void HideCursor() { screen_.SetCursorVisible(false); }
  void ShowCursor() { screen_.SetCursorVisible(true); }

  // Keys. WaitKey runs the idle hook and shows the screen, then waits; a key
  // with a hot key runs its action (hot keys rest meanwhile) and is then
  // handed on. Plain keys come as their character with scan byte 0.
  uint16_t WaitKey();
  void SetHotKey(uint16_t key, Action action);  // an empty action removes it
  void SetIdleHook(Action hook) { idle_ = std::move(hook); }

  bool InsertMode() const { return insert_; }
  void ToggleInsertMode() { insert_ = !insert_; }
  KitShiftState ShiftState();

  // Shows the screen now.
  void Refresh() { console_.Show(screen_); }
  // Shows the screen and waits (18.2 ticks a second).
  void Delay(uint32_t ticks);
  void Beep() { console_.Beep(); }
  // Hands the terminal to another program while action runs, then takes it
  // back and repaints everything.
  void RunOutside(const Action& action);

 private:
  struct Window {
    ScreenRect outer;
    ScreenRect inner;
    int border = kBorderNone;
    uint8_t borderAttr = 0;
    uint8_t fillAttr = 0;
    SavedArea saved;
    int cursorRow = 0;
    int cursorCol = 0;
  };
  const Window* Active() const { return windows_.empty() ? nullptr : &windows_.back(); }
  ScreenRect Inner() const;
  void DrawBorder(const Window& w);

  KitConsole& console_;
  Clock& clock_;
  ScreenModel screen_;
  std::vector<Window> windows_;
  std::map<uint16_t, Action> hotKeys_;
  bool inHotKey_ = false;
  Action idle_;
  bool insert_ = false;
  int screenCursorRow_ = 0;  // the window cursor when no window is open
  int screenCursorCol_ = 0;
};

}  // namespace tw
