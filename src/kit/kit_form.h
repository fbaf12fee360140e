// Data-entry forms in the active window: fields at fixed places, each with a
// mask that says what every position takes, read together by ReadForm.
//
//   KitForm form(kit, fieldAttr, textAttr);               // begin
//   form.DefineField(2, 41, &text, "FFFF", 'U', kFieldShow, validate);
//   form.SetFieldHooks(onEnter, onLeave);                 // of the last field
//   int code = form.ReadForm(kFormPages);
//
// Mask positions: a group in angle brackets ("<YN>") takes one character of
// the group (a blank only when listed); '%' a digit or blank; '*' any
// printable ASCII character; '?' any character but a control code; 'A' a
// letter or blank; 'U' a letter or blank, upper-cased; 'Y' Y, N, y or n; 'F'
// a character of a DOS file name (anything printable but * ? ; , = + < > | /
// [ ] and the double quote). The width is the number of positions.
//
// Fields are drawn in fieldAttr, the one being edited in textAttr.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "kit/window_kit.h"

namespace tw {

// How a field starts.
enum KitFieldMode : int {
  kFieldBlank = 0,        // blank
  kFieldShow = 1,         // the buffer, padded or cut to the width
  kFieldShowReplace = 2,  // as kFieldShow, but the first character typed clears it
};

// How a form ends (ReadForm's mode).
enum KitFormMode : int {
  kFormEscOnly = 0,  // only Esc ends it (giving 0); Enter goes to the next field
  kFormEnter = 1,    // Enter ends it (0, after the field is left), Esc 1, PgUp and PgDn their codes
  kFormPages = 2,    // Esc 1; PgUp, PgDn, Ctrl-PgUp, Ctrl-PgDn, F2 and Alt-B F J L P R S T their
                     // codes; Enter goes to the next field
};

inline constexpr int kFormEscape = 1;
// What ReadForm gives at once for a form without fields.
inline constexpr int kFormNoFields = 0xFFFF;
// Whether a key ends a form read in kFormPages mode (giving its code).
bool EndsPagedForm(uint16_t key);

// One position of a mask.
struct MaskPosition {
  char kind = '*';    // '<' for a group, else the mask character
  std::string group;  // the characters of a group
};
std::vector<MaskPosition> ParseMask(std::string_view mask);
// The character as the position takes it (upper-cased for 'U'), or 0 when it does not fit.
uint8_t FitToMask(const MaskPosition& position, uint8_t ch);

class KitForm {
 public:
  // Returns 0 to accept the field's text, or n > 0 to refuse it and put the
  // cursor on position n (from 1). It may change the text.
  using Validate = std::function<int(std::string& text)>;
  using Hook = std::function<void()>;

  KitForm(WindowKit& kit, uint8_t fieldAttr, uint8_t textAttr);

  // buffer must outlive ReadForm; it comes back blank-padded to the width.
  // conversion 'U' upper-cases letters typed. The field's index.
  int DefineField(int row, int col, std::string* buffer, std::string_view mask, char conversion, int mode,
                  Validate validate = {});
  // Of the last field defined: run when the cursor enters it and when it
  // leaves it (also when the form ends on it).
  void SetFieldHooks(Hook onEnter, Hook onLeave);

  // Keys: Left, Right, Home, End (after the text), Backspace, Del, Ins (the
  // kit's insert state); Up and Shift-Tab go to the previous field, Down and
  // Tab to the next, wrapping. Leaving a field (by these keys, by Enter) first
  // checks it: unless it is all blank every character must fit its position,
  // then the validate function must accept it. Esc, PgUp, PgDn and the other
  // codes end the form without leaving the field. Every buffer is written
  // back however the form ends.
  int ReadForm(int mode);

  // While the form is read (from hot-key actions and hooks).
  int CurrentField() const { return current_; }
  const std::string& CurrentText() const { return fields_[static_cast<size_t>(current_)].text; }
  size_t FieldCount() const { return fields_.size(); }

 private:
  struct Field {
    ScreenPos at;  // on the screen
    std::string* buffer;
    std::vector<MaskPosition> mask;
    char conversion;
    int mode;
    Validate validate;
    Hook onEnter, onLeave;
    std::string text;
  };
  void Draw(size_t index, bool current);
  void Enter(int index);
  bool Leave();
  int Width(const Field& f) const { return static_cast<int>(f.mask.size()); }
  void Type(uint8_t ch);
  void WriteBack();

  WindowKit& kit_;
  uint8_t fieldAttr_, textAttr_;
  std::vector<Field> fields_;
  int current_ = 0;
  int pos_ = 0;
  bool fresh_ = false;  // nothing typed in this field since it was entered
};

}  // namespace tw
