// Golden screens of the manager: each case types its keys into the manager
// on the same demo board and compares every cell (character and attribute)
// with tests/sysman/golden/<name>.screen. TW_UPDATE_GOLDEN=1 writes the files
// anew from what the screens show (look at the diff before committing it).
// The 80x24 screens are what a terminal of that size shows once the screen
// has been painted on it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "platform/cp437.h"
#include "platform/terminal_display.h"
#include "test_support/manager_fixture.h"
#include "test_support/vt_screen.h"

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

// Every menu, an editor and the small windows on a terminal of 24 rows.
const GoldenCase kTwentyFourRowCases[] = {
    {"80x24-main-menu", ""},
    {"80x24-configuration-menu", "{Enter}"},
    {"80x24-paths-and-filenames", "{Enter}a"},
    {"80x24-save-prompt", "{Enter}{Esc}"},
    {"80x24-trash-can-window", "{Enter}a{Down}{Down}{Down}{Down}{Down}{Down}{Down}{F2}"},
    {"80x24-user-record", "b"},
    {"80x24-main-menu-without-boxes", "", true},
    {"80x24-configuration-menu-without-boxes", "{Enter}", true},
    {"80x24-paths-without-boxes", "{Enter}a", true},
    {"80x24-save-prompt-without-boxes", "{Enter}{Esc}", true},
    {"80x24-trash-can-window-without-boxes", "{Enter}a{Down}{Down}{Down}{Down}{Down}{Down}{Down}{F2}", true},
    {"80x24-user-record-without-boxes", "b", true},
};

std::string Dump(const ScreenModel& screen, int rows = kScreenRows) {
  std::string out;
  for (int row = 0; row < rows; ++row) out += Cp437TextToUtf8(screen.RowText(row)) + "|\n";
  out += "\n";
  for (int row = 0; row < rows; ++row) out += screen.AttributeRuns(row) + "\n";
  out += screen.CursorVisible() ? "cursor shown" : "cursor hidden";
  out += " at " + std::to_string(screen.Cursor().row) + "," + std::to_string(screen.Cursor().column) + "\n";
  return out;
}

// The byte whose glyph a terminal shows (the control range's glyphs too).
uint8_t GlyphByte(char32_t cp) {
  if (cp == 0) return ' ';
  for (int b = 1; b < 256; ++b) {
    if (Cp437ToUnicode(static_cast<uint8_t>(b)) == cp) return static_cast<uint8_t>(b);
  }
  return '?';
}

// The screen as a terminal of `rows` rows shows it after one paint, read
// back cell by cell from the terminal.
std::string PaintedDump(const ScreenModel& screen, int rows) {
  std::FILE* file = std::tmpfile();
  if (file == nullptr) return "no scratch file";
  {
    TerminalDisplay display(fileno(file));
    display.SetSize(rows, kScreenColumns);
    display.Update(screen);
  }
  std::string bytes;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) bytes += static_cast<char>(c);
  std::fclose(file);
  VtScreen vt(rows, kScreenColumns, true);
  vt.Feed(bytes);
  ScreenModel shown;
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < kScreenColumns; ++column) {
      shown.Put(row, column, GlyphByte(vt.CodePoint(row + 1, column + 1)), vt.Attribute(row + 1, column + 1));
    }
  }
  shown.SetCursor({vt.CursorRow() - 1, vt.CursorColumn() - 1});
  shown.SetCursorVisible(screen.CursorVisible());
  return Dump(shown, rows);
}

std::string GoldenPath(const char* name) {
  return std::string(TW_SOURCE_DIR) + "/tests/sysman/golden/" + name + ".screen";
}

void CompareWithGolden(const char* name, const std::string& shown) {
  if (std::getenv("TW_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(GoldenPath(name), std::ios::binary) << shown;
    return;
  }
  std::ifstream in(GoldenPath(name), std::ios::binary);
  ASSERT_TRUE(in) << "no golden file; run with TW_UPDATE_GOLDEN=1";
  std::string golden((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(shown, golden);
}

TEST(GoldenScreens, EveryMenuAndEditor) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    ManagerEnvironment env;
    if (c.noBox) env.box = "no";
    ManagerFixture f(ManagerBoardOptions(), env);
    EXPECT_FALSE(f.Run(c.keys));  // still running at the screen
    CompareWithGolden(c.name, Dump(f.kit.kit.screen()));
  }
}

TEST(GoldenScreens, TwentyFourRows) {
  for (const GoldenCase& c : kTwentyFourRowCases) {
    SCOPED_TRACE(c.name);
    ManagerEnvironment env;
    if (c.noBox) env.box = "no";
    ManagerFixture f(ManagerBoardOptions(), env);
    EXPECT_FALSE(f.Run(c.keys));
    CompareWithGolden(c.name, PaintedDump(f.kit.kit.screen(), kScreenRows - 1));
  }
}

// F1 is a key, not the label: it still opens the help on 24 rows.
TEST(GoldenScreens, TwentyFourRowsKeepHelp) {
  ManagerFixture f;
  EXPECT_FALSE(f.Run("{Enter}a{F1}"));
  EXPECT_NE(PaintedDump(f.kit.kit.screen(), kScreenRows - 1).find("Keys of this screen"), std::string::npos);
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
