/*
 * Checks a KitMenu: how its bar moves, which keys choose an item, and how the items are coloured.
 * Items are added first, EndMenu then sets the starting tag, bar width and attributes and paints
 * the menu, and RunMenu reads keys until it can return a tag, or -1 for Esc. The tests then read
 * the attributes left on the screen.
 */
#include "kit/kit_menu.h"

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "test_support/kit_fixture.h"

namespace tw {
namespace {

// Four items like the main menu's, the last of which cannot be chosen.
struct MenuCase {
  const char* name;
  int initialTag;
  std::vector<uint16_t> keys;
  std::optional<int> tag;  // nullopt: still waiting
  // Items with tags 0 to 3 stand on rows 3 to 6. A hot key returns its tag without moving the bar,
  // so 'c' gives tag 2 while the bar stays on row 3.
  int barRow;              // window row the bar stands on afterwards
};

const MenuCase kMenuCases[] = {
    {"Enter takes the initial item", 0, {kKeyEnter}, 0, 3},
    {"the bar starts on the tag chosen last", 2, {kKeyEnter}, 2, 5},
    {"Down moves the bar", 0, {kKeyDown, kKeyEnter}, 1, 4},
    {"Down passes over the item that cannot be chosen", 2, {kKeyDown, kKeyEnter}, 0, 3},
    {"Up from the first wraps to the last that can be chosen", 0, {kKeyUp, kKeyEnter}, 2, 5},
    {"Right and Left move like Down and Up", 0, {kKeyRight, kKeyRight, kKeyLeft, kKeyEnter}, 1, 4},
    {"End and Home", 1, {kKeyEnd}, std::nullopt, 5},
    {"Home", 2, {kKeyHome, kKeyEnter}, 0, 3},
    {"a hot key chooses at once", 0, {'c'}, 2, 3},
    {"hot keys in either case", 0, {'B'}, 1, 3},
    {"the letter of an item that cannot be chosen does nothing", 0, {'d', 'D'}, std::nullopt, 3},
    {"an initial tag that cannot be chosen starts on the next", 3, {kKeyEnter}, 0, 3},
    {"other keys do nothing", 0, {'z', kKeyF2, kKeyPgDn}, std::nullopt, 3},
    {"Esc gives -1", 1, {kKeyDown, kKeyEsc}, -1, 5},
};

TEST(KitMenu, BarMovementHotKeysAndItemsThatCannotBeChosen) {
  for (const MenuCase& c : kMenuCases) {
    SCOPED_TRACE(c.name);
    KitFixture f;
    f.kit.OpenWindow(4, 5, 23, 74, kBorderDoubleSides, 0x04, 0x04);
    KitMenu menu(f.kit);
    menu.AddMenuItem(3, 17, " Alpha", 'A', 0);
    menu.AddMenuItem(4, 17, " Bravo", 'B', 1);
    menu.AddMenuItem(5, 17, " Charlie", 'C', 2);
    menu.AddMenuItem(6, 17, " Delta", 'D', 3, true);
    menu.EndMenu(c.initialTag, 30, 0x0A, 0x0B, 0x07, 0x3E);
    for (uint16_t k : c.keys) f.console.Push(k);
    EXPECT_EQ(f.Run([&] { return menu.RunMenu(); }), c.tag);
    for (int row = 3; row <= 6; ++row) {
      bool bar = row == c.barRow;
      // The border puts the window's first inner cell at row 5, column 6 of the screen. The cell
      // read is the blank before the item's name, so the hot key's 0x0B does not come into it.
      EXPECT_EQ(f.Attr(5 + row, 6 + 17), bar ? 0x3E : row == 6 ? 0x07 : 0x0A) << row;
      // Column 29 of the item is the last of a bar 30 wide. On rows without the bar it must have
      // the window's 0x04, which also shows that a bar that moved on was wiped over its full
      // width.
      EXPECT_EQ(f.Attr(5 + row, 6 + 17 + 29), bar ? 0x3E : 0x04) << row;  // the bar's width
    }
  }
}

TEST(KitMenu, HotKeyLetterInTheTextIsHighlighted) {
  KitFixture f;
  f.kit.OpenWindow(0, 0, 10, 40, kBorderNone, 0x04, 0x04);
  KitMenu menu(f.kit);
  menu.AddMenuItem(1, 2, " Save", 's', 0);
  menu.AddMenuItem(2, 2, " Quit", 'X', 1);  // no X in its text
  menu.EndMenu(1, 6, 0x0A, 0x0E, 0x07, 0x3E);
  // The hot key 's' finds the capital S, so case does not matter. The window is 41 columns wide: 2
  // + 1 + 1 + 3 + 34, then 39 outside it.
  EXPECT_EQ(f.kit.screen().AttributeRuns(1), "04*2 0A*1 0E*1 0A*3 04*34 07*39");
  // The bar covers 6 columns, one more than " Quit", in a single attribute.
  EXPECT_EQ(f.kit.screen().AttributeRuns(2), "04*2 3E*6 04*33 07*39");
}

}  // namespace
}  // namespace tw
