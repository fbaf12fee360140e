// Golden screens of the manager: each case types its keys into the manager
// on the same demo board and compares every cell (character and attribute)
// with tests/sysman/golden/<name>.screen. TW_UPDATE_GOLDEN=1 writes the files
// anew from what the screens show (look at the diff before committing it).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/cp437.h"
#include "test_support/manager_fixture.h"

namespace tw {
namespace {

// The name is also the name of the golden file, so renaming a case means renaming its file.
struct GoldenCase {
  const char* name;
  const char* keys;  // from the start of sysman, for the screen as it then stands
  bool noBox = false;
};

// Each entry starts a manager of its own, so no keys carry over from the case before: the keys
// repeat the whole way to the screen, such as {Enter} before the letter of a configuration editor.
const GoldenCase kGoldenCases[] = {
    {"01-main-menu", ""},
    {"02-main-menu-bar-moved", "{Down}{Down}"},
    {"03-configuration-menu", "{Enter}"},
    {"04-paths-and-filenames", "{Enter}a"},
    {"05-paths-display-file-hint", "{Enter}a{Down}{Down}{Down}{Down}{Down}"},
    {"06-flags-and-baud-rates", "{Enter}b"},
    {"07-compression-methods", "{Enter}c"},
    {"08-network-list", "{Enter}d"},
    {"09-edit-network", "{Enter}d{Down}{Enter}"},
    {"10-conferences-individually", "{Enter}e"},
    {"11-conferences-second-page", "{Enter}e{PgDn}"},
    {"12-pick-network-for-a-conference", "{Enter}e{Down}{Down}{F2}"},
    {"13-conferences-by-range", "{Enter}f"},
    {"14-protocols-page-1", "{Enter}g"},
    {"15-protocols-page-5", "{Enter}g{PgUp}"},
    {"16-files-conferences", "{Enter}h"},
    {"17-files-select-directories", "{Enter}h{Enter}{Down}"},
    {"18-bulletin-conferences", "{Enter}i"},
    {"19-bulletins-select", "{Enter}i{Enter}"},
    {"20-save-prompt", "{Enter}{Esc}"},
    {"21-help-window", "{Enter}a{F1}"},
    {"22-trash-can-window", "{Enter}a{Down}{Down}{Down}{Down}{Down}{Down}{Down}{F2}"},
    {"23-main-menu-without-boxes", "", true},
    {"24-paths-without-boxes", "{Enter}a", true},
    {"25-user-record", "b"},
    {"26-user-record-conference-page", "b{F2}"},
    {"27-user-record-second-conference-page", "b{F2}{F2}"},
    {"28-user-record-save-question", "b{PgDn}{Down}{Down}{Down}{Down}{Down}250{PgDn}"},
    {"29-user-record-jump", "b{AltJ}"},
    {"30-user-record-find-name", "b{AltF}"},
    {"31-user-record-sound-alike", "b{AltF}ROSA MARTINES{Enter}"},
    {"32-user-record-without-boxes", "b", true},
    {"33-dupe-rebuild-dialog", "c"},
};

// The text comes first, then the attributes, then the cursor. The bar after each row keeps
// trailing blanks visible. A change to this layout makes the stored golden files differ, even
// where the screens have not changed.
std::string Dump(const ScreenModel& screen) {
  std::string out;
  for (int row = 0; row < kScreenRows; ++row) out += Cp437TextToUtf8(screen.RowText(row)) + "|\n";
  out += "\n";
  for (int row = 0; row < kScreenRows; ++row) out += screen.AttributeRuns(row) + "\n";
  out += screen.CursorVisible() ? "cursor shown" : "cursor hidden";
  out += " at " + std::to_string(screen.Cursor().row) + "," + std::to_string(screen.Cursor().column) + "\n";
  return out;
}

std::string GoldenPath(const char* name) {
  return std::string(TW_SOURCE_DIR) + "/tests/sysman/golden/" + name + ".screen";
}

TEST(GoldenScreens, EveryMenuAndEditor) {
  // The variable counts as set whatever its value, so 0 or an empty one also rewrites the files.
  const bool update = std::getenv("TW_UPDATE_GOLDEN") != nullptr;
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    ManagerEnvironment env;
    if (c.noBox) env.box = "no";
    ManagerFixture f(ManagerBoardOptions(), env);
    EXPECT_FALSE(f.Run(c.keys));  // still running at the screen
    std::string shown = Dump(f.kit.kit.screen());
    if (update) {
      // An update stores what is shown without comparing it, so a passing run in this mode says
      // nothing about whether the screens are right.
      std::ofstream(GoldenPath(c.name), std::ios::binary) << shown;
      continue;
    }
    std::ifstream in(GoldenPath(c.name), std::ios::binary);
    // A missing file ends the test with the cases after it unchecked, while a difference below is
    // reported and the loop goes on.
    ASSERT_TRUE(in) << "no golden file; run with TW_UPDATE_GOLDEN=1";
    std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(shown, golden);
  }
}

// The comparison looks at every cell: a single column moved fails it.
TEST(GoldenScreens, AShiftedColumnFails) {
  ManagerFixture f;
  f.Run("{Enter}b");
  std::string before = Dump(f.kit.kit.screen());
  // This is a copy, so the changes below leave the fixture's screen alone as the source of the old
  // attributes.
  ScreenModel shifted = f.kit.kit.screen();
  std::string row = shifted.RowText(3);
  // A blank in front and 79 of the 80 characters fill the row exactly. The call also paints the
  // row with 0x01, so the loop after it puts the old attributes back and just the characters
  // differ.
  shifted.PutText(3, 0, " " + row.substr(0, 79), 0x01);
  for (int col = 0; col < kScreenColumns; ++col)
    shifted.Put(3, col, shifted.At(3, col).ch, f.kit.kit.screen().At(3, col).attr);
  EXPECT_NE(Dump(shifted), before);
  ScreenModel recoloured = f.kit.kit.screen();
  // The character stays and the attribute changes, so the difference has to come from the
  // attribute part of the dump.
  recoloured.Put(3, 42, recoloured.At(3, 42).ch, 0x4F);
  EXPECT_NE(Dump(recoloured), before);
}

}  // namespace
}  // namespace tw
