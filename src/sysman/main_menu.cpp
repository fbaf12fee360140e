/*
 * Shows the main menu in a loop and runs the screen chosen from it. The menu's window is closed
 * before that screen starts and is built anew afterwards, and the session remembers the chosen tag
 * so that the bar returns to it. Esc ends the loop and with it the manager's screens.
 */
#include "sysman/main_menu.h"

#include "kit/kit_menu.h"
#include "sysman/config_menu.h"
#include "sysman/dupe_rebuild_dialog.h"
#include "sysman/manager_frame.h"
#include "sysman/user_maintenance.h"

namespace tw {
namespace {

struct MainItem {
  int row;
  char letter;
  const char* text;
  bool notSelectable;
};
// An item's place in this table is its tag, and the switch in MainMenu relies on it, so reordering
// the items means renumbering the cases.
constexpr MainItem kMainItems[] = {
    {3, 'A', " Tarnwick System Configuration", false},
    {4, 'B', " User File/TPA Maintenance", false},
    {5, 'C', " Create Dupe-Checking Files", false},
    {6, 'D', " Report Generation", true},  // stands in the menu; there is no screen behind it
};

}  // namespace

void MainMenu(ManagerSession& s) {
  WindowKit& kit = s.kit;
  HelpScope help(s, MenuHelp());
  for (;;) {
    OpenMenuWindow(s, "Main Menu ");
    kit.PrintInWindow(0, 48, s.Colour(kColourMenuItem), "Use w/ Tarnwick 2.x");
    KitMenu menu(kit);
    for (int tag = 0; tag < 4; ++tag) {
      const MainItem& item = kMainItems[tag];
      kit.PrintInWindow(item.row, 15, s.Colour(item.notSelectable ? kColourNotSelectable : kColourMenuItem),
                        std::string(1, item.letter));
      menu.AddMenuItem(item.row, 17, item.text, item.letter, tag, item.notSelectable);
    }
    menu.EndMenu(s.mainMenuTag, 30, s.Colour(kColourMenuItem), s.Colour(kColourMenuItem),
                 s.Colour(kColourNotSelectable), s.Colour(kColourMenuBar));
    kit.HideCursor();
    int tag = menu.RunMenu();
    kit.CloseWindow();
    // Tested before the tag is stored, so the remembered item stays a valid one.
    if (tag < 0) return;
    s.mainMenuTag = tag;
    switch (tag) {
      case 0:
        ConfigurationMenu(s);
        break;
      case 1:
        UserMaintenance(s);
        break;
      case 2:
        DupeRebuildDialog(s);
        break;
      default:
        break;
    }
  }
}

}  // namespace tw
