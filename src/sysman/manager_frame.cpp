/*
 * Draws what the manager's screens share: titles, menu window, status line and pop-up text. Help
 * and messages take the same path: ShowLinesUntilKey splits and wraps the lines, sizes a window
 * around them and waits for a key. Help takes its lines from the top of the session's help stack,
 * so it follows the screen that is running.
 */
#include "sysman/manager_frame.h"

#include <algorithm>

#include "shared/format.h"
#include "shared/version.h"

namespace tw {
namespace {

// Both words are three characters wide, like "---", so a new state fully covers the old one on the
// status line.
std::string OnOff(bool on) { return on ? "ON " : "OFF"; }
std::string Lock(const std::optional<bool>& state) { return state ? OnOff(*state) : "---"; }

constexpr size_t kMessageWidth = 70;

// A failure's text ends its lines with "\n": each is a line of the window.
std::vector<std::string> SplitLines(const std::vector<std::string>& given) {
  std::vector<std::string> lines;
  for (const std::string& text : given) {
    size_t from = 0;
    for (size_t end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
      lines.push_back(text.substr(from, end - from));
    if (from < text.size() || from == 0) lines.push_back(text.substr(from));
  }
  return lines;
}

// Long lines (a path in a failure) are broken after a blank or a separator.
std::vector<std::string> Wrap(const std::vector<std::string>& given) {
  std::vector<std::string> out;
  for (std::string line : SplitLines(given)) {
    while (line.size() > kMessageWidth) {
      size_t cut = line.find_last_of(" \\/", kMessageWidth - 1);
      cut = cut == std::string::npos || cut == 0 ? kMessageWidth : cut + 1;
      out.push_back(line.substr(0, cut));
      line = "  " + line.substr(cut);
    }
    out.push_back(line);
  }
  return out;
}

// Opens a window just large enough for the lines, centred, with a title and
// a last line; waits for a key and closes it.
void ShowLinesUntilKey(ManagerSession& s, const std::string& title, const std::vector<std::string>& given,
                       uint8_t textAttr) {
  WindowKit& kit = s.kit;
  const std::vector<std::string> lines = Wrap(given);
  size_t width = title.size();
  for (const std::string& line : lines) width = std::max(width, line.size());
  const std::string footer = "Press any key to go on";
  // Two columns of margin on each side are added to the widest text. With short lines the 22
  // characters of the footer decide: width 26, so the window runs from column 26 to 53, borders
  // included.
  width = std::min<size_t>(std::max(width, footer.size()) + 4, 76);
  int height = std::min<int>(static_cast<int>(lines.size()) + 6, 23);
  int top = (25 - height) / 2, left = (80 - static_cast<int>(width) - 2) / 2;
  kit.OpenWindow(top, left, top + height - 1, left + static_cast<int>(width) + 1, s.Border(kBorderSingle),
                 s.Colour(kColourMenu), s.Colour(kColourMenu));
  kit.CentreInWindow(0, s.Colour(kColourMenuTitle), title);
  // Stops short of the footer. At the full height of 23 there is room for 18 lines; further ones
  // are not shown.
  for (size_t i = 0; i < lines.size() && static_cast<int>(i) + 2 < height - 3; ++i) {
    kit.PrintInWindow(static_cast<int>(i) + 2, 2, textAttr, lines[i]);
  }
  // Rows count from inside the border, so the last one is height - 3 with a border and height - 1
  // without.
  kit.CentreInWindow(height - (s.Border(kBorderSingle) == kBorderNone ? 1 : 3), s.Colour(kColourNote), footer);
  // The window can open over a form, so the cursor is shown again only if it was visible before.
  bool cursor = kit.screen().CursorVisible();
  kit.HideCursor();
  kit.WaitKey();
  if (cursor) kit.ShowCursor();
  kit.CloseWindow();
}

}  // namespace

void RedrawTitle(ManagerSession& s) {
  s.kit.CentreInWindow(0, s.Colour(kColourTitle), kTitleText);
  s.kit.CentreInWindow(1, s.Colour(kColourTitle), Format("Version %s", kVersionText));
  if (!s.noBox) s.kit.PrintAt(24, 32, s.Colour(kColourHelpLabel), " F1 = Help ");
}

// Uses fixed screen positions rather than the window, so it works whichever window is active. The
// pieces leave room for the F1 label at column 32.
void DrawStatusLine(ManagerSession& s) {
  LocalTime now = s.kit.clock().LocalNow();
  uint8_t attr = s.Colour(kColourStatus);
  s.kit.PrintAt(24, 3, attr, " " + TimeString(now) + " ");
  s.kit.PrintAt(24, 17, attr, " " + DateString(now) + " ");
  KitShiftState shift = s.kit.ShiftState();
  s.kit.PrintAt(24, 47, attr,
                Format(" caps: %s  num: %s  ins: %s ", Lock(shift.caps).c_str(), Lock(shift.num).c_str(),
                       OnOff(shift.insert).c_str()));
}

void OpenMenuWindow(ManagerSession& s, const char* title) {
  WindowKit& kit = s.kit;
  kit.OpenWindow(4, 5, 23, 74, s.Border(kBorderDoubleSides), s.Colour(kColourMenu), s.Colour(kColourMenu));
  // The window spans 70 columns, of which the two borders take 2, hence a length of 68.
  kit.DrawHorizontalLine(1, 0, 68, kBorderDoubleSides, s.Colour(kColourMenu));
  kit.CentreInWindow(0, s.Colour(kColourMenuTitle), title);
  kit.PrintAt(23, 6, s.Colour(kColourHelpLine), "   Use arrow keys to move bar, press ENTER to select, ESC to exit   ");
}

void ShowHelp(ManagerSession& s) {
  static const std::vector<std::string> kNone = {"No help for this screen."};
  // The innermost screen's lines are last on the stack; with no screen on it, the fallback line is
  // shown.
  const std::vector<std::string>& lines = s.help.empty() ? kNone : *s.help.back();
  ShowLinesUntilKey(s, "Keys of this screen", lines, s.Colour(kColourLabel));
}

const std::vector<std::string>& MenuHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down        move the bar",
      "Enter           choose the item under the bar",
      "a letter        choose the item of that letter",
      "Esc             leave this menu",
      "F1 or Alt-H     this help",
  };
  return kLines;
}

void ShowMessage(ManagerSession& s, const std::vector<std::string>& lines) {
  s.kit.Beep();
  ShowLinesUntilKey(s, "Tarnwick System Manager", lines, s.Colour(kColourLabel));
}

}  // namespace tw
