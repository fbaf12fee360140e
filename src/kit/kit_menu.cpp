/*
 * Keeps a list of placed items and a bar on one of them, and turns keys into a chosen tag. Items
 * are added first, then EndMenu fixes the colours, places the bar and draws everything, and
 * RunMenu loops on keys. Moving the bar repaints only the item it leaves and the one it reaches.
 * The bar's position stays in the object, so a second RunMenu starts where the last one ended.
 */
#include "kit/kit_menu.h"

#include <algorithm>

#include "platform/key_decoder.h"
#include "platform/text.h"

namespace tw {

void KitMenu::AddMenuItem(int row, int col, std::string text, char hotKey, int tag, bool notSelectable) {
  items_.push_back(Item{row, col, std::move(text), hotKey, tag, notSelectable});
}

void KitMenu::EndMenu(int initialTag, int barWidth, uint8_t textAttr, uint8_t hotKeyAttr, uint8_t notSelectableAttr,
                      uint8_t barAttr) {
  barWidth_ = barWidth;
  textAttr_ = textAttr;
  hotKeyAttr_ = hotKeyAttr;
  notSelectableAttr_ = notSelectableAttr;
  barAttr_ = barAttr;
  current_ = 0;
  // An unknown tag leaves the bar on the first item; if several items share the tag, the last of
  // them gets it.
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].tag == initialTag) current_ = i;
  }
  if (!items_.empty() && items_[current_].notSelectable) current_ = Step(current_, +1);
  for (size_t i = 0; i < items_.size(); ++i) Draw(i, false);
  if (!items_.empty()) Draw(current_, true);
}

void KitMenu::Draw(size_t index, bool bar) {
  const Item& item = items_[index];
  uint8_t attr = bar ? barAttr_ : item.notSelectable ? notSelectableAttr_ : textAttr_;
  int width = std::max(barWidth_, static_cast<int>(item.text.size()));
  std::string text = item.text;
  text.resize(static_cast<size_t>(width), ' ');
  // Past its text an item off the bar shows the window's own fill.
  kit_.PrintInWindow(item.row, item.col, attr, text.substr(0, item.text.size()));
  kit_.PrintInWindow(item.row, item.col + static_cast<int>(item.text.size()), bar ? barAttr_ : kit_.WindowFillAttr(),
                     text.substr(item.text.size()));
  if (!bar && !item.notSelectable && item.hotKey != 0) {
    size_t at = item.text.find(item.hotKey);
    // The exact letter is looked for first, so a capital hot key marks its capital even when the
    // small letter comes earlier; case is ignored only when that fails.
    if (at == std::string::npos) at = UpperAscii(item.text).find(UpperAscii(item.hotKey));
    if (at != std::string::npos) {
      kit_.PrintInWindow(item.row, item.col + static_cast<int>(at), hotKeyAttr_, item.text.substr(at, 1));
    }
  }
}

// Returns the nearest selectable item in that direction, wrapping, or the start itself when there
// is none. Adding n first keeps the unsigned sum from going below zero: from 0 with 5 items and
// direction -1, (0 + 5 - 1) % 5 gives 4.
size_t KitMenu::Step(size_t from, int direction) const {
  size_t n = items_.size();
  size_t at = from;
  for (size_t tries = 0; tries < n; ++tries) {
    at = (at + n + static_cast<size_t>(direction)) % n;
    if (!items_[at].notSelectable) return at;
  }
  return from;
}

int KitMenu::RunMenu() {
  bool any = std::any_of(items_.begin(), items_.end(), [](const Item& i) { return !i.notSelectable; });
  for (;;) {
    uint16_t key = kit_.WaitKey();
    if (key == kKeyEsc) return -1;
    // Without a selectable item only Esc works; this also keeps the indexing below away from an
    // empty list.
    if (!any) continue;
    size_t next = current_;
    switch (key) {
      case kKeyUp:
      case kKeyLeft:
        next = Step(current_, -1);
        break;
      case kKeyDown:
      case kKeyRight:
        next = Step(current_, +1);
        break;
      case kKeyHome:
        // Starting on the last item and stepping forward tests item 0 first, so Home skips leading
        // items that cannot be chosen; End mirrors it.
        next = Step(items_.size() - 1, +1);
        break;
      case kKeyEnd:
        next = Step(0, -1);
        break;
      case kKeyEnter:
        return items_[current_].tag;
      default:
        if (key > 0 && key < 0x100) {
          char typed = UpperAscii(static_cast<char>(key));
          for (const Item& item : items_) {
            if (!item.notSelectable && item.hotKey != 0 && UpperAscii(item.hotKey) == typed) return item.tag;
          }
        }
        continue;
    }
    if (next != current_) {
      Draw(current_, false);
      current_ = next;
      Draw(current_, true);
    }
  }
}

}  // namespace tw
