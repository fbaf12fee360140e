// The local screen's picture of the call: the character stream sent to the
// caller is fed here byte by byte, so the sysop sees what an ANSI terminal at
// the caller's end shows. Rows 1-23 are the text area; rows 24 and 25 are the
// sysop's status bar, which the stream never reaches.
//
// Positions in this interface count from 0: text-area rows 0-22, columns
// 0-80 (80 stands just past the last column; the line has no wrap).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/screen_model.h"

namespace tw {

inline constexpr int kTextAreaRows = 23;
inline constexpr int kStatusBarRow = 23;         // first of the two status-bar rows
inline constexpr size_t kStatusBarLength = 160;  // two full rows
inline constexpr size_t kMaxEscapeSequence = 32;

class AnsiInterpreter {
 public:
  explicit AnsiInterpreter(ScreenModel& screen);

  // Feeds one character of the caller's stream.
  void LocalPutChar(uint8_t c);
  void LocalPutText(std::string_view text);

  // Column of the text-area cursor (0-80).
  int LocalCursorColumn() const { return column_; }
  int LocalCursorRow() const { return row_; }
  uint8_t Attribute() const { return attribute_; }

  // Writes rows 24 and 25 (160 characters; a shorter text is padded with
  // blanks, a longer one cut) with the fixed colours of the status bar. The
  // text-area cursor does not move.
  void WriteStatusBar(std::string_view text);

  // Blanks all 25 rows in 0x07 and homes the cursor (at logoff).
  void ClearLocalScreen();

 private:
  enum class State { kText, kEscape, kBracket, kBracketTwo, kParameters };

  void Parameter(uint8_t c);
  bool Store(uint8_t c);
  void ShowSequenceAsText();
  void Command(uint8_t letter);
  void Show(uint8_t c);
  void LineFeed();
  void ClearTextArea();
  void Reset();
  void SyncCursor();
  int Count(int index) const;  // a parameter where 0 or missing means 1

  ScreenModel& screen_;
  int row_ = 0;
  int column_ = 0;
  uint8_t attribute_ = kDefaultAttribute;
  State state_ = State::kText;
  std::array<uint8_t, kMaxEscapeSequence> sequence_{};
  size_t sequenceLength_ = 0;
  std::array<uint8_t, kMaxEscapeSequence> parameters_{};
  size_t parameterIndex_ = 0;  // the parameter digits go to
  int savedRow_ = 0;
  int savedColumn_ = 0;
};

// The status bar's colour of one of its 160 positions: the node number (row
// 24, columns 1-2) yellow on red, the next-caller flag and the page mark
// (column 73 of both rows) blinking yellow on blue, the rest yellow on blue.
uint8_t StatusBarAttribute(size_t position);

}  // namespace tw
