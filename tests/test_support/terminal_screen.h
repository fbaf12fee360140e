// A small terminal emulator for end-to-end tests of full-screen programs:
// it follows what a program writes (cursor addressing, erasing, UTF-8 text;
// colours and modes are passed over) and keeps the 25 x 80 characters a
// terminal would show, so a test looks at the screen rather than the stream.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tw {

class TerminalScreen {
 public:
  TerminalScreen();
  void Feed(std::string_view bytes);
  // Row r as UTF-8, every column.
  std::string Row(int r) const;
  bool Contains(std::string_view utf8) const;
  std::string Text() const;  // all rows, joined with '\n'

 private:
  void Put(char32_t c);
  void Control(char final, const std::string& params);
  std::vector<std::vector<char32_t>> cells_;
  int row_ = 0, col_ = 0;
  std::string pending_;  // an unfinished escape sequence or UTF-8 character
};

}  // namespace tw
