/*
 * Plays a stream of characters onto the screen model through a small state machine. Plain
 * characters go straight to Show, which draws them or moves the position; an ESC starts a sequence
 * whose bytes Store keeps until a command letter hands the collected parameters to Command. A
 * sequence that turns out not to be a command is shown as text instead. Position, colours and a
 * half-read sequence live in the object between calls, so a sequence may arrive in pieces.
 */
#include "door/screen/ansi_interpreter.h"

#include <algorithm>

namespace tw {
namespace {

constexpr uint8_t kEsc = 27;
constexpr std::string_view kCommandLetters = "HABCDfsuKmJ";

// The mask says which bits of the old attribute survive. From 0x07, the parameters 1, 33 and 44
// give 0x0F, 0x0E and 0x1E in turn: bright survives both colour changes.
struct SgrRule {
  uint8_t mask;
  uint8_t value;
};

// (attribute AND mask) OR value for one SGR parameter; false when the number
// has no meaning here.
bool SgrRuleFor(uint8_t n, SgrRule& rule) {
  static constexpr uint8_t kColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // ANSI -> PC colour number
  switch (n) {
    case 0:
      rule = {0x00, 0x07};
      return true;  // reset
    case 1:
      rule = {0xFF, 0x08};
      return true;  // bright
    case 4:
      rule = {0xF8, 0x01};
      return true;  // underline: blue
    case 5:
      rule = {0xFF, 0x80};
      return true;  // blink
    case 7:
      rule = {0xF8, 0x70};
      return true;  // reverse: white background
    case 8:
      rule = {0x88, 0x00};
      return true;  // concealed
    default:
      break;
  }
  if (n >= 30 && n <= 37) {
    rule = {0xF8, kColour[n - 30]};
    return true;
  }
  if (n >= 40 && n <= 47) {
    rule = {0x8F, static_cast<uint8_t>(kColour[n - 40] << 4)};
    return true;
  }
  return false;
}

}  // namespace

uint8_t StatusBarAttribute(size_t position) {
  size_t column = position % kScreenColumns;
  // Tests the position and not the column, so only the first row has these two cells; column 72
  // below matches positions 72 and 152.
  if (position < 2) return 0x4E;
  if (column == 72) return 0x9E;
  return 0x1E;
}

AnsiInterpreter::AnsiInterpreter(ScreenModel& screen) : screen_(screen) { SyncCursor(); }

void AnsiInterpreter::LocalPutText(std::string_view text) {
  for (char c : text) LocalPutChar(static_cast<uint8_t>(c));
}

void AnsiInterpreter::LocalPutChar(uint8_t c) {
  switch (state_) {
    case State::kText:
      if (c == kEsc) {
        Store(c);
        state_ = State::kEscape;
      } else {
        Show(c);
      }
      break;
    case State::kEscape:
      // Anything but '[' shows as text, and the ESC stays waiting for one.
      if (c == '[') {
        if (Store(c)) state_ = State::kBracket;
      } else {
        Show(c);
      }
      break;
    case State::kBracket:
      if (c == '2') {
        if (Store(c)) state_ = State::kBracketTwo;
      } else {
        // The state is set first because Parameter may finish the sequence and go back to kText;
        // set afterwards, it would undo that.
        state_ = State::kParameters;
        Parameter(c);
      }
      break;
    case State::kBracketTwo:
      if (c == 'J') {
        ClearTextArea();
        Reset();
      } else {
        // The 2 was stored but not yet counted as a digit. For ESC[25;1H the 5 then makes 2 * 10 +
        // 5 = 25.
        parameters_[0] = 2;
        state_ = State::kParameters;
        Parameter(c);
      }
      break;
    case State::kParameters:
      Parameter(c);
      break;
  }
  SyncCursor();
}

// Keeps a character of the sequence; a sequence that would grow past its
// limit is shown as text instead, this character last.
bool AnsiInterpreter::Store(uint8_t c) {
  // False means the sequence has already been shown and reset, so the caller must leave the state
  // and the parameters alone.
  if (sequenceLength_ < sequence_.size()) {
    sequence_[sequenceLength_++] = c;
    return true;
  }
  ShowSequenceAsText();
  Show(c);
  Reset();
  return false;
}

void AnsiInterpreter::Parameter(uint8_t c) {
  if (!Store(c)) return;
  if (c == ';') {
    // A sequence short enough to store has fewer ';' than parameter slots.
    parameterIndex_ = std::min(parameterIndex_ + 1, parameters_.size() - 1);
  } else if (c >= '0' && c <= '9') {
    // Numbers are held in one byte and wrap at 256: 300 ends up as 44.
    parameters_[parameterIndex_] = static_cast<uint8_t>(parameters_[parameterIndex_] * 10 + (c - '0'));
  } else if (kCommandLetters.find(static_cast<char>(c)) != std::string_view::npos) {
    Command(c);
    Reset();
  } else {
    ShowSequenceAsText();
    Reset();
  }
}

void AnsiInterpreter::ShowSequenceAsText() {
  for (size_t i = 0; i < sequenceLength_; ++i) Show(sequence_[i]);
}

int AnsiInterpreter::Count(int index) const {
  int n = parameters_[index];
  return n == 0 ? 1 : n;
}

void AnsiInterpreter::Command(uint8_t letter) {
  switch (letter) {
    case 'H':
    case 'f': {
      int row = Count(0);
      int column = Count(1);
      // A target outside the text area is ignored, not clamped: row 24 leaves the cursor where it
      // was.
      if (row <= kTextAreaRows && column <= kScreenColumns) {
        row_ = row - 1;
        column_ = column - 1;
      }
      break;
    }
    case 'A':
      row_ = std::max(0, row_ - Count(0));
      break;
    case 'B':
      row_ = std::min(kTextAreaRows - 1, row_ + Count(0));
      break;
    case 'C':
      // At column 80, just past the row, the position stays; without the test, min would pull it
      // back to 79.
      if (column_ < kScreenColumns - 1) column_ = std::min(kScreenColumns - 1, column_ + Count(0));
      break;
    case 'D':
      column_ = std::max(0, column_ - Count(0));
      break;
    case 's':
      savedRow_ = row_;
      savedColumn_ = column_;
      break;
    case 'u':
      row_ = savedRow_;
      column_ = savedColumn_;
      break;
    case 'K':
      screen_.Fill({row_, column_, row_, kScreenColumns - 1}, ' ', attribute_);
      break;
    case 'J':
      ClearTextArea();
      break;
    case 'm': {
      // With no number at all there is still one parameter, 0, so ESC[m resets the colours.
      size_t count = parameterIndex_ + 1;
      for (size_t i = 0; i < count; ++i) {
        SgrRule rule;
        if (SgrRuleFor(parameters_[i], rule)) attribute_ = static_cast<uint8_t>((attribute_ & rule.mask) | rule.value);
      }
      break;
    }
    default:
      break;
  }
}

void AnsiInterpreter::Show(uint8_t c) {
  switch (c) {
    case 7:
      break;
    case 8:
      // Erases the cell it steps back onto; from column 80 that is the last cell, 79.
      if (column_ > 0) {
        --column_;
        screen_.Put(row_, column_, ' ', attribute_);
      }
      break;
    case 9: {
      // Up to the next multiple of 8, but never past the end of the row.
      int stop = std::min(kScreenColumns, (column_ / 8 + 1) * 8);
      while (column_ < stop) screen_.Put(row_, column_++, ' ', attribute_);
      break;
    }
    case 13:
      column_ = 0;
      break;
    case 10:
      LineFeed();
      break;
    default:
      if (column_ < kScreenColumns) screen_.Put(row_, column_++, c, attribute_);
      break;
  }
}

void AnsiInterpreter::LineFeed() {
  if (row_ < kTextAreaRows - 1) {
    ++row_;
  } else {
    // Scrolls only the text-area rows, so the status bar below stays put. The column is kept, as
    // only CR returns to the start of the row.
    screen_.ScrollUp({0, 0, kTextAreaRows - 1, kScreenColumns - 1}, 1, attribute_);
  }
}

void AnsiInterpreter::ClearTextArea() {
  screen_.Fill({0, 0, kTextAreaRows - 1, kScreenColumns - 1}, ' ', attribute_);
  row_ = 0;
  column_ = 0;
}

// Forgets only the sequence; the colours and the saved position must outlast it.
void AnsiInterpreter::Reset() {
  sequenceLength_ = 0;
  parameters_.fill(0);
  parameterIndex_ = 0;
  state_ = State::kText;
}

void AnsiInterpreter::SyncCursor() { screen_.SetCursor({row_, column_}); }

void AnsiInterpreter::WriteStatusBar(std::string_view text) {
  for (size_t i = 0; i < kStatusBarLength; ++i) {
    uint8_t ch = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    screen_.Put(kStatusBarRow + static_cast<int>(i / kScreenColumns), static_cast<int>(i % kScreenColumns), ch,
                StatusBarAttribute(i));
  }
}

void AnsiInterpreter::ClearLocalScreen() {
  screen_.Clear(kDefaultAttribute);
  row_ = 0;
  column_ = 0;
  SyncCursor();
}

}  // namespace tw
