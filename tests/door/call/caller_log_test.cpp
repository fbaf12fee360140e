/*
 * Pins down one caller log record: six blanks, the text in a field of 56 columns and a CR LF, 64
 * bytes in all, with control characters in the text turned into blanks.
 */
#include "door/call/caller_log.h"

#include <gtest/gtest.h>

#include <string>

namespace tw {
namespace {

TEST(LogLine, CutsLongTextsTo56Characters) {
  std::string seventy(70, 'x');
  EXPECT_EQ(FormatLogLine(seventy), "      " + std::string(56, 'x') + "\r\n");
}

TEST(LogLine, ControlBytesBecomeBlanks) {
  struct Case {
    const char* what;
    std::string text;
    std::string logged;
  };
  const Case cases[] = {
      {"plain text", "Bad Entry: A.TXT", "Bad Entry: A.TXT"},
      {"a line end forging a line", "X\r\n01-04-27 (08:00) FORGED", "X  01-04-27 (08:00) FORGED"},
      {"an escape sequence", "X\x1b[2J", "X [2J"},
      {"a NUL, which would cut the line", std::string("A\0B", 3), "A B"},
      {"a tab and a bell", "A\tB\a", "A B "},
      {"DEL", "A\x7f", "A "},
      {"a C1 control as UTF-8 (CSI)", "A\xc2\x9b" "2J", "A  2J"},
      {"the last C1 control", "A\xc2\x80" "B\xc2\x9f", "A  B  "},
      {"UTF-8 that is no control stays", "caf\xc3\xa9 \xc2\xa0", "caf\xc3\xa9 \xc2\xa0"},
      {"CP437 letters stay", "\x82\x8a\x9b\xe3", "\x82\x8a\x9b\xe3"},
      {"a lone 0xC2 at the end stays", "A\xc2", "A\xc2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Pads by hand to 56 columns: "X [2J" has 5 bytes and gets 51 blanks. A logged text over 56
    // bytes would wrap this unsigned subtraction and ask for a gigantic string.
    std::string padded = c.logged + std::string(56 - c.logged.size(), ' ');
    EXPECT_EQ(FormatLogLine(c.text), "      " + padded + "\r\n");
  }
}

}  // namespace
}  // namespace tw
