/*
 * Runs a form of text fields on the window kit's screen. Fields are defined first; ReadForm then
 * loads the buffers into working texts, edits them key by key and writes them back at the end.
 * Each text is kept exactly as wide as its parsed mask, which lets the code index text and mask by
 * the same position. Moving between fields goes through Leave, which may refuse, and then Enter.
 */
#include "kit/kit_form.h"

#include <algorithm>

#include "platform/key_decoder.h"
#include "platform/text.h"

namespace tw {
namespace {

constexpr std::string_view kNotInFileNames = "*?;,=+<>|/[]\"";

bool IsLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsCharacterKey(uint16_t key) { return key >= 0x20 && key < 0x100 && key != 0x7F; }

}  // namespace

bool EndsPagedForm(uint16_t key) {
  switch (key) {
    case kKeyPgUp:
    case kKeyPgDn:
    case kKeyCtrlPgUp:
    case kKeyCtrlPgDn:
    case kKeyF2:
    case 0x3000:  // Alt-B
    case 0x2100:  // Alt-F
    case 0x2400:  // Alt-J
    case 0x2600:  // Alt-L
    case 0x1900:  // Alt-P
    case 0x1300:  // Alt-R
    case 0x1F00:  // Alt-S
    case 0x1400:  // Alt-T
      return true;
    default:
      return false;
  }
}

// Gives one entry per character cell, so "<YN>%%" is three cells wide: the group YN and two of
// kind '%'. A '<' without a '>' takes the rest of the mask as its group.
std::vector<MaskPosition> ParseMask(std::string_view mask) {
  std::vector<MaskPosition> positions;
  for (size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == '<') {
      size_t end = mask.find('>', i + 1);
      if (end == std::string_view::npos) end = mask.size();
      positions.push_back(MaskPosition{'<', std::string(mask.substr(i + 1, end - i - 1))});
      i = end;
    } else {
      positions.push_back(MaskPosition{mask[i], {}});
    }
  }
  return positions;
}

// Returns the byte to store, or 0 when it does not fit; only kind 'U' changes the byte, to upper
// case.
uint8_t FitToMask(const MaskPosition& p, uint8_t c) {
  bool fits = false;
  switch (p.kind) {
    case '<':
      fits = p.group.find(static_cast<char>(c)) != std::string::npos;
      break;
    case '%':
      fits = c == ' ' || (c >= '0' && c <= '9');
      break;
    case '?':
      fits = c >= 0x20 && c != 0x7F;
      break;
    case 'A':
      fits = c == ' ' || IsLetter(c);
      break;
    case 'U':
      if (c == ' ' || IsLetter(c)) return UpperAscii(c);
      break;
    case 'Y':
      fits = UpperAscii(c) == 'Y' || UpperAscii(c) == 'N';
      break;
    case 'F':
      fits = c >= 0x20 && c < 0x7F && kNotInFileNames.find(static_cast<char>(c)) == std::string_view::npos;
      break;
    default:  // '*'
      fits = c >= 0x20 && c < 0x7F;
      break;
  }
  return fits ? c : 0;
}

KitForm::KitForm(WindowKit& kit, uint8_t fieldAttr, uint8_t textAttr)
    : kit_(kit), fieldAttr_(fieldAttr), textAttr_(textAttr) {}

int KitForm::DefineField(int row, int col, std::string* buffer, std::string_view mask, char conversion, int mode,
                         Validate validate) {
  Field f;
  // The position is turned into screen coordinates here, once, so a later change of window does
  // not move the field.
  f.at = kit_.WindowToScreen(row, col);
  // Kept by pointer: the string has to live until ReadForm has written it back.
  f.buffer = buffer;
  f.mask = ParseMask(mask);
  f.conversion = conversion;
  f.mode = mode;
  f.validate = std::move(validate);
  fields_.push_back(std::move(f));
  return static_cast<int>(fields_.size()) - 1;
}

void KitForm::SetFieldHooks(Hook onEnter, Hook onLeave) {
  if (fields_.empty()) return;
  fields_.back().onEnter = std::move(onEnter);
  fields_.back().onLeave = std::move(onLeave);
}

void KitForm::Draw(size_t index, bool current) {
  const Field& f = fields_[index];
  kit_.screen().PutText(f.at.row, f.at.column, f.text, current ? textAttr_ : fieldAttr_);
}

void KitForm::Enter(int index) {
  current_ = index;
  pos_ = 0;
  fresh_ = true;
  Draw(static_cast<size_t>(index), true);
  const Field& f = fields_[static_cast<size_t>(index)];
  if (f.onEnter) f.onEnter();
}

bool KitForm::Leave() {
  Field& f = fields_[static_cast<size_t>(current_)];
  // A wholly blank field skips the mask check and can be left even where the mask takes no blank.
  if (f.text.find_first_not_of(' ') != std::string::npos) {
    for (size_t i = 0; i < f.mask.size(); ++i) {
      if (FitToMask(f.mask[i], static_cast<uint8_t>(f.text[i])) == 0) {
        kit_.Beep();
        pos_ = static_cast<int>(i);
        return false;
      }
    }
  }
  if (f.validate) {
    // The validator answers with a position counted from 1, or 0 to accept: 3 puts the cursor on
    // the third cell.
    int refused = f.validate(f.text);
    // Keeps the mask's width whatever the validator did to the text.
    f.text.resize(f.mask.size(), ' ');
    Draw(static_cast<size_t>(current_), true);
    if (refused > 0) {
      pos_ = std::min(refused - 1, Width(f) - 1);
      return false;
    }
  }
  Draw(static_cast<size_t>(current_), false);
  if (f.onLeave) f.onLeave();
  return true;
}

void KitForm::Type(uint8_t ch) {
  Field& f = fields_[static_cast<size_t>(current_)];
  if (f.conversion == 'U') ch = UpperAscii(ch);
  // In a show-and-replace field the first typed character starts a new text at cell 0. The old
  // text is cleared only after that character has fitted, so a refused key loses nothing.
  bool replace = fresh_ && f.mode == kFieldShowReplace;
  int at = replace ? 0 : pos_;
  uint8_t fitted = FitToMask(f.mask[static_cast<size_t>(at)], ch);
  if (fitted == 0) {
    kit_.Beep();
    return;
  }
  if (replace) f.text.assign(f.mask.size(), ' ');
  fresh_ = false;
  if (kit_.InsertMode()) {
    // Inserting pushes the rest right and the last character off the end; the shifted ones meet
    // the mask again in Leave.
    f.text.insert(static_cast<size_t>(at), 1, static_cast<char>(fitted));
    f.text.pop_back();
  } else {
    f.text[static_cast<size_t>(at)] = static_cast<char>(fitted);
  }
  pos_ = std::min(at + 1, Width(f) - 1);
  Draw(static_cast<size_t>(current_), true);
}

void KitForm::WriteBack() {
  for (Field& f : fields_) {
    if (f.buffer != nullptr) *f.buffer = f.text;
  }
}

int KitForm::ReadForm(int mode) {
  if (fields_.empty()) return kFormNoFields;
  for (Field& f : fields_) {
    f.text = f.mode == kFieldBlank || f.buffer == nullptr ? std::string() : *f.buffer;
    f.text.resize(f.mask.size(), ' ');
  }
  for (size_t i = 0; i < fields_.size(); ++i) Draw(i, false);
  const bool cursorWasVisible = kit_.screen().CursorVisible();
  kit_.ShowCursor();
  const int count = static_cast<int>(fields_.size());
  Enter(0);
  bool left = false;  // the current field's leave hook has run
  int result = 0;
  auto move = [&](int to) {
    if (!Leave()) return;
    // Wraps at both ends: with 4 fields, up from field 0 gives (-1 + 4) % 4 = 3.
    Enter((to + count) % count);
  };
  for (bool reading = true; reading;) {
    const Field& f = fields_[static_cast<size_t>(current_)];
    kit_.screen().SetCursor({f.at.row, f.at.column + pos_});
    uint16_t key = kit_.WaitKey();
    // Esc and the paging keys end the form without Leave, so the current field's mask and
    // validator are not applied.
    if (key == kKeyEsc) {
      result = mode == kFormEscOnly ? 0 : kFormEscape;
      break;
    }
    if ((mode == kFormEnter && (key == kKeyPgUp || key == kKeyPgDn)) || (mode == kFormPages && EndsPagedForm(key))) {
      result = key;
      break;
    }
    Field& edited = fields_[static_cast<size_t>(current_)];
    const int width = Width(edited);
    switch (key) {
      case kKeyEnter:
        if (mode == kFormEnter) {
          if (Leave()) {
            left = true;
            reading = false;
          }
        } else {
          move(current_ + 1);
        }
        break;
      case kKeyUp:
      case kKeyShiftTab:
        move(current_ - 1);
        break;
      case kKeyDown:
      case kKeyTab:
        move(current_ + 1);
        break;
      case kKeyLeft:
        pos_ = std::max(pos_ - 1, 0);
        // Moving the cursor means editing the old text, so the next character no longer replaces
        // it.
        fresh_ = false;
        break;
      case kKeyRight:
        pos_ = std::min(pos_ + 1, width - 1);
        fresh_ = false;
        break;
      case kKeyHome:
        pos_ = 0;
        fresh_ = false;
        break;
      case kKeyEnd: {
        size_t last = edited.text.find_last_not_of(' ');
        // Just after the last character, or on the last cell when the field is full.
        pos_ = last == std::string::npos ? 0 : std::min(static_cast<int>(last) + 1, width - 1);
        fresh_ = false;
        break;
      }
      case kKeyBackspace:
        if (pos_ > 0) {
          edited.text.erase(static_cast<size_t>(pos_ - 1), 1);
          // The added blank keeps the text at the mask's width.
          edited.text.push_back(' ');
          --pos_;
          Draw(static_cast<size_t>(current_), true);
        }
        fresh_ = false;
        break;
      case kKeyDel:
        edited.text.erase(static_cast<size_t>(pos_), 1);
        edited.text.push_back(' ');
        Draw(static_cast<size_t>(current_), true);
        fresh_ = false;
        break;
      case kKeyIns:
        kit_.ToggleInsertMode();
        break;
      default:
        if (IsCharacterKey(key)) Type(static_cast<uint8_t>(key));
        break;
    }
  }
  const Field& last = fields_[static_cast<size_t>(current_)];
  // Leave has already run the hook when Enter ended the form; running it here too would call it
  // twice.
  if (!left) {
    Draw(static_cast<size_t>(current_), false);
    if (last.onLeave) last.onLeave();
  }
  // Happens after Esc too, so the buffers then hold the edited texts; an exception from WaitKey
  // skips it.
  WriteBack();
  if (!cursorWasVisible) kit_.HideCursor();
  return result;
}

}  // namespace tw
