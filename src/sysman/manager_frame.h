// The frame every screen of the manager draws into: the title lines, the
// " F1 = Help " label, the status line and the F1 help window.
#pragma once

#include <string>
#include <vector>

#include "sysman/manager_session.h"

namespace tw {

inline constexpr char kTitleText[] = "Tarnwick System Manager";

// In the active window (the background window): the two title lines, and
// the F1 label unless NoBoxMode.
void RedrawTitle(ManagerSession& session);

// The window of the menus and lists (rows 4-23, columns 5-74) with the line
// under its title, the title and the menus' help line.
void OpenMenuWindow(ManagerSession& session, const char* title);

// Row 24 while a key is awaited: time, date and the keyboard's lock states
// ("---" where the terminal cannot tell them).
void DrawStatusLine(ManagerSession& session);

// F1: a window with the lines of the current screen, until a key.
void ShowHelp(ManagerSession& session);

// The help lines of the screens.
const std::vector<std::string>& MenuHelp();

// A message in a small window until a key (failures the sysop must read).
void ShowMessage(ManagerSession& session, const std::vector<std::string>& lines);

}  // namespace tw
