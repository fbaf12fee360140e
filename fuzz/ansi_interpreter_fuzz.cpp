// Whatever the caller's stream holds, the local screen's interpreter keeps to
// the text area: the status bar never changes and the cursor stays on the area.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/screen/ansi_interpreter.h"
#include "door/screen/child_output_window.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::ScreenModel screen;
  tw::AnsiInterpreter ansi(screen);
  ansi.WriteStatusBar(std::string(tw::kStatusBarLength, '#'));
  const std::string row24 = screen.RowText(23), row25 = screen.RowText(24);
  for (size_t i = 0; i < size; ++i) {
    ansi.LocalPutChar(data[i]);
    if (ansi.LocalCursorRow() < 0 || ansi.LocalCursorRow() >= tw::kTextAreaRows || ansi.LocalCursorColumn() < 0 ||
        ansi.LocalCursorColumn() > tw::kScreenColumns) {
      std::abort();
    }
  }
  if (screen.RowText(23) != row24 || screen.RowText(24) != row25) std::abort();

  // The same bytes as a child's output stay inside the window's text area.
  tw::ScreenModel before = screen;
  tw::ChildOutputWindow window(screen);
  window.Open(tw::FrameTitle(" T "));
  const std::string frameTop = screen.RowText(3), frameBottom = screen.RowText(13);
  window.Put(std::string(reinterpret_cast<const char*>(data), size));
  if (screen.RowText(3) != frameTop || screen.RowText(13) != frameBottom) std::abort();
  window.Close();
  for (int row = 0; row < tw::kScreenRows; ++row) {
    if (screen.RowText(row) != before.RowText(row)) std::abort();
  }
  return 0;
}
