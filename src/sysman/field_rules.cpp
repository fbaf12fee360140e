/*
 * Converts between the text of configuration fields and the values stored for them. Numbers go
 * through ScanNumber both when a field is checked and when it is stored, so the two steps agree on
 * what counts as a number. Flag letters are driven by one table, whose order is also the order in
 * which they are shown, and are written through SetLetter.
 */
#include "sysman/field_rules.h"

#include "platform/text.h"

namespace tw {
namespace {

struct FlagLetter {
  char letter;
  uint16_t bit;
};
constexpr FlagLetter kFlagLetters[] = {{'E', kConfIgnoreEcho},         {'F', kConfForce},      {'N', kConfNewUser},
                                       {'P', kConfIgnoreRegistration}, {'Y', kConfNoYourMail}, {'D', kConfCheckDupes}};

bool Has(std::string_view letters, char c) { return letters.find(c) != std::string_view::npos; }

// Y is the one whose bit says the opposite of its letter.
void SetLetter(ConferenceConfig& conf, const FlagLetter& f, bool present) {
  conf.SetFlag(f.bit, f.letter == 'Y' ? !present : present);
}

}  // namespace

ConferenceConfig& ConferenceEntry(DoorConfig& config, int n) {
  // The result refers into the table, and a later call with a higher number can resize it, so do
  // not keep a reference across such a call.
  if (static_cast<size_t>(n) >= config.conferences.size()) config.conferences.resize(static_cast<size_t>(n) + 1);
  return config.conferences[static_cast<size_t>(n)];
}

std::optional<long> ScanNumber(std::string_view text) { return ReadFrozenSigned(text, 100000000); }

KitForm::Validate NumberUpTo(WindowKit& kit, long max) {
  return [&kit, max](std::string& text) {
    std::optional<long> n = ScanNumber(text);
    if (n && (*n < 0 || *n > max)) {
      kit.Beep();
      return 1;
    }
    return 0;
  };
}

uint16_t StoreNumber(std::string_view text, uint16_t old, long max, std::optional<uint16_t> blank) {
  std::optional<long> n = ScanNumber(text);
  if (!n) return blank.value_or(old);
  if (*n < 0 || *n > max) return old;
  return static_cast<uint16_t>(*n);
}

int ApplyPathRule(std::string& text) {
  for (size_t i = 1; i < text.size(); ++i) {
    if (text[i] != ' ') continue;
    if (text[i - 1] != ' ' && text[i - 1] != '\\') text[i] = '\\';
    // Stops at the first blank even when nothing was changed, so padding after a closing backslash
    // stays as it is.
    break;
  }
  return 0;
}

std::string ConferenceFlagLetters(const ConferenceConfig& conf) {
  std::string letters;
  for (const FlagLetter& f : kFlagLetters) {
    // For Y the comparison turns the bit round: a clear bit gives false, false != true holds, and
    // the letter is shown.
    if (conf.Flag(f.bit) != (f.letter == 'Y')) letters += f.letter;
  }
  return letters;
}

void StoreConferenceFlagLetters(std::string_view letters, ConferenceConfig& conf) {
  for (const FlagLetter& f : kFlagLetters) SetLetter(conf, f, Has(letters, f.letter));
}

void ApplyRangeFlags(char action, std::string_view letters, ConferenceConfig& conf) {
  for (const FlagLetter& f : kFlagLetters) {
    bool present = Has(letters, f.letter);
    // S works on all six flags, A and D only on the letters given: for a conference showing EY,
    // the letter D gives EYD under A but D alone under S.
    if (action == 'S') {
      SetLetter(conf, f, present);
    } else if (present && action == 'A') {
      SetLetter(conf, f, true);
    } else if (present && action == 'D') {
      SetLetter(conf, f, false);
    }
  }
}

}  // namespace tw
