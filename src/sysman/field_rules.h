// The clean-up rules of the configuration editors, apart from the screens:
// what a field's text becomes in the configuration. Number fields never store
// a value wider than their stored field: such a value is refused where the
// field is left and, should the form end on it, keeps the old value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "kit/kit_form.h"
#include "shared/door_config.h"

namespace tw {

inline constexpr long kMaxU16 = 0xFFFF;
inline constexpr long kMaxDays = 0xFF;

// Conference n's entry, the table grown to hold it.
ConferenceConfig& ConferenceEntry(DoorConfig& config, int n);

// "%d" of a field: blanks, a sign and digits; nullopt when no number starts it.
std::optional<long> ScanNumber(std::string_view text);

// The validate function of a number field: a number above max or below 0 is
// refused with a beep (the cursor stays on the field); a blank field passes.
KitForm::Validate NumberUpTo(WindowKit& kit, long max);

// What a number field stores: its number when it is within 0..max; a field
// without a number gives blank (the old value where blank is nullopt); a
// number out of range keeps the old value.
uint16_t StoreNumber(std::string_view text, uint16_t old, long max, std::optional<uint16_t> blank = std::nullopt);

// The directories' rule: from the second character on, the first blank after
// a character that is not a blank becomes a backslash unless that character
// is one. "C:\PCB" + blanks gives "C:\PCB\", "C:\MY DIR" "C:\MY\DIR".
int ApplyPathRule(std::string& text);

// A conference's flag letters in the order E F N P Y D (Y when only-your-mail
// may be chosen, that is when bit 0x10 is clear), and back: each of E F N P D
// set when its letter is there, cleared otherwise, Y allowed when there.
std::string ConferenceFlagLetters(const ConferenceConfig& conf);
void StoreConferenceFlagLetters(std::string_view letters, ConferenceConfig& conf);
// The range editor's actions: 'S' sets the flags to the letters as above,
// 'A' adds those present, 'D' removes those present; letters not present are
// left alone by A and D.
void ApplyRangeFlags(char action, std::string_view letters, ConferenceConfig& conf);

// The mask of the flag letters: one position per flag, so that a conference
// with all six keeps them all.
inline constexpr char kFlagLetterMask[] = "<EFNPYD ><EFNPYD ><EFNPYD ><EFNPYD ><EFNPYD ><EFNPYD >";

}  // namespace tw
