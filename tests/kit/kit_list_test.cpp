/*
 * Checks PickFromList, which opens a window, lets keys move a bar over the lines and returns the
 * index of the chosen line, or -1. The window is closed before the call returns, so the tests
 * capture what it showed from the idle hook, which runs before the closing key is handled.
 */
#include "kit/kit_list.h"

#include <gtest/gtest.h>

#include "platform/key_decoder.h"
#include "test_support/kit_fixture.h"

namespace tw {
namespace {

// Numbers below 10 get a leading blank, so that up to 99 lines are all 11 characters wide, the
// width the scrolling test cuts from the screen. The numbers count from 1 but the picked index
// from 0.
std::vector<std::string> Lines(int n) {
  std::vector<std::string> lines;
  for (int i = 1; i <= n; ++i) lines.push_back((i < 10 ? " " : "") + std::to_string(i) + ") Network");
  return lines;
}

TEST(PickFromList, KeysMoveTheBarAndTheListScrolls) {
  struct Case {
    const char* name;
    int count, initial;
    std::vector<uint16_t> keys;
    std::optional<int> picked;
    int firstShown;  // line index on the window's top row afterwards
  } cases[] = {
      {"Enter picks the initial line", 20, 3, {kKeyEnter}, 3, 0},
      {"Down, Down, Up", 20, 0, {kKeyDown, kKeyDown, kKeyUp, kKeyEnter}, 1, 0},
      {"Up at the top stays", 20, 0, {kKeyUp, kKeyEnter}, 0, 0},
      {"Down past the window scrolls one line", 20, 14, {kKeyDown, kKeyEnter}, 15, 1},
      {"PgDn moves a window's height", 65, 0, {kKeyPgDn, kKeyEnter}, 15, 1},
      {"End shows the last line at the bottom", 65, 0, {kKeyEnd, kKeyEnter}, 64, 50},
      {"Home goes back", 65, 64, {kKeyHome, kKeyEnter}, 0, 0},
      {"PgUp at the top", 65, 3, {kKeyPgUp, kKeyEnter}, 0, 0},
      {"an initial line below the window is shown", 65, 40, {kKeyEnter}, 40, 26},
      {"Esc gives -1", 20, 5, {kKeyDown, kKeyEsc}, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KitFixture f;
    std::vector<std::string> lines = Lines(c.count);
    std::string shownTop;
    for (uint16_t k : c.keys) f.console.Push(k);
    f.kit.SetIdleHook([&] { shownTop = f.Row(8).substr(6, 11); });
    std::optional<int> got =
        f.Run([&] { return PickFromList(f.kit, 8, 6, 22, 73, kBorderNone, 0x0A, 0x0A, 0x3E, lines, c.initial); });
    EXPECT_EQ(got, c.picked);
    EXPECT_EQ(shownTop, lines[static_cast<size_t>(c.firstShown)]);
    EXPECT_EQ(f.kit.WindowCount(), 0u);  // the list's window is closed again
    EXPECT_EQ(f.Row(8), std::string(80, ' '));
  }
}

TEST(PickFromList, TheBarIsAsWideAsTheLongestLine) {
  KitFixture f;
  std::vector<std::string> lines = {"short", "a longer line", "mid"};
  std::string runs;
  f.kit.SetIdleHook([&] { runs = f.kit.screen().AttributeRuns(9); });
  f.Keys({kKeyDown, kKeyEsc});
  f.Run([&] { return PickFromList(f.kit, 8, 6, 22, 73, kBorderNone, 0x05, 0x0A, 0x3E, lines, 0); });
  // Adds up to the 80 columns: 6 left of the window, 13 for "a longer line", the remaining 55 of
  // the window's 68, and 6 to its right.
  EXPECT_EQ(runs, "07*6 3E*13 0A*55 07*6");
  // An empty list gives the same -1 as Esc, without waiting for a key.
  EXPECT_EQ(PickFromList(f.kit, 8, 6, 22, 73, kBorderNone, 0x05, 0x0A, 0x3E, {}, 0), -1);
}

}  // namespace
}  // namespace tw
