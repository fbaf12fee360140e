// A VT-style terminal (libvterm) on the caller's side of a test: the bytes
// the door sends to the line drawn as xterm, PuTTY or the Linux console draw
// them, where ESC[2J clears without moving the cursor. For ASCII screens:
// bytes 128 and up are not CP437 here. With utf8 the bytes are read as UTF-8
// (a full-screen program's box lines); characters past ASCII read as '?'.
#pragma once

#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace tw {

class VtScreen {
 public:
  explicit VtScreen(int rows = 24, int columns = 80, bool utf8 = false);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void Feed(std::string_view bytes);
  // Row r (1-based, as ANSI counts), trailing blanks removed.
  std::string Row(int r) const;
  // The text from column c (1-based) of row r, n cells long.
  std::string Cells(int r, int c, int n) const;
  // Every row, numbered, for failure messages.
  std::string Text() const;
  // The character of a cell (1-based) as a code point, 0 for an empty cell,
  // and its colours as a PC attribute (ANSI colour numbers back in PC order,
  // bold as bright, blink as bit 7; the terminal's default colours as 0x07).
  char32_t CodePoint(int r, int c) const;
  uint8_t Attribute(int r, int c) const;
  int CursorRow() const;     // 1-based
  int CursorColumn() const;  // 1-based

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int rows_, columns_;
};

}  // namespace tw
