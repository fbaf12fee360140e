// A window kit on a scripted console and a fake clock, for the kit's tests
// and the manager's screens.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "kit/kit_console.h"
#include "kit/window_kit.h"
#include "platform/clock.h"

namespace tw {

struct KitFixture {
  ScriptedConsole console;
  FakeClock clock{1798047296};  // 23 December 2026, 17:34:56 UTC
  WindowKit kit{console, clock};

  void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) console.Push(k);
  }
  void Text(const std::string& text) { console.PushText(text); }
  // Runs fn; its result, or nullopt when the keys ran out first.
  std::optional<int> Run(const std::function<int()>& fn) {
    try {
      return fn();
    } catch (const KitEnd&) {
      return std::nullopt;
    }
  }
  std::string Row(int row) const { return kit.screen().RowText(row); }
  uint8_t Attr(int row, int col) const { return kit.screen().At(row, col).attr; }
  uint8_t Char(int row, int col) const { return kit.screen().At(row, col).ch; }
};

}  // namespace tw
