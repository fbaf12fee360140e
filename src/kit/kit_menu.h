// A menu in the active window: items at fixed places, a selection bar that
// the arrows move over the items that can be chosen, and hot-key letters.
//
//   KitMenu menu(kit);                       // begin
//   menu.AddMenuItem(3, 17, " Paths", 'A', 0);
//   menu.EndMenu(lastTag, 31, text, hotKey, notSelectable, bar);
//   int tag = menu.RunMenu();                // -1 on Esc
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/window_kit.h"

namespace tw {

class KitMenu {
 public:
  explicit KitMenu(WindowKit& kit) : kit_(kit) {}

  void AddMenuItem(int row, int col, std::string text, char hotKey, int tag, bool notSelectable = false);
  // Draws the items; the bar starts on initialTag (or the next item that can
  // be chosen). The bar is barWidth columns wide; an item's hot-key letter,
  // where its text has it, is drawn in hotKeyAttr.
  void EndMenu(int initialTag, int barWidth, uint8_t textAttr, uint8_t hotKeyAttr, uint8_t notSelectableAttr,
               uint8_t barAttr);
  // Up and Down (Left and Right too) move the bar, wrapping, Home and End go
  // to the first and last item; Enter or an item's hot key (either case)
  // chooses. The chosen tag, -1 on Esc. An item that cannot be chosen is
  // passed over by the bar and its hot key does nothing.
  int RunMenu();

 private:
  struct Item {
    int row, col;
    std::string text;
    char hotKey;
    int tag;
    bool notSelectable;
  };
  void Draw(size_t index, bool bar);
  size_t Step(size_t from, int direction) const;

  WindowKit& kit_;
  std::vector<Item> items_;
  size_t current_ = 0;
  int barWidth_ = 0;
  uint8_t textAttr_ = 0, hotKeyAttr_ = 0, notSelectableAttr_ = 0, barAttr_ = 0;
};

}  // namespace tw
