/*
 * Looks a caller up either by scanning the user file from a given record or through a name index
 * read into memory. The index route starts with NameIndexFor, whose entries serve both the exact
 * match and the sound-alike list. Results of the scans and of the exact match are user-file
 * indexes from 0, while the index entries themselves count records from 1.
 */
#include "sysman/user_search.h"

#include "platform/text.h"

namespace tw {

namespace {

int SoundDigit(char c) {
  switch (c) {
    case 'B':
    case 'F':
    case 'P':
    case 'V':
      return 1;
    case 'C':
    case 'G':
    case 'J':
    case 'K':
    case 'Q':
    case 'S':
    case 'X':
    case 'Z':
      return 2;
    case 'D':
    case 'T':
      return 3;
    case 'L':
      return 4;
    case 'M':
    case 'N':
      return 5;
    case 'R':
      return 6;
    default:
      return 0;
  }
}

std::string Padded(std::string_view text) {
  std::string s(text.substr(0, host_user_field::kNameSize));
  s.resize(host_user_field::kNameSize, ' ');
  return s;
}

// Refusing record 0 keeps the subtraction in FindIndexedName from wrapping.
bool InRange(const NameIndexEntry& e, uint64_t recordCount) { return e.userRecord >= 1 && e.userRecord <= recordCount; }

}  // namespace

int SoundAlikeCode(std::string_view text) {
  int value = 0, weight = 100, previous = 0;
  for (size_t i = 1; i < text.size() && weight > 0; ++i) {
    const char c = UpperAscii(text[i]);
    if (c < 'A' || c > 'Z') continue;
    const int digit = SoundDigit(c);
    // A skipped vowel does not reset previous, so BANANA has a single 5 and gives 500, while SMITH
    // gives 530. After three digits weight falls to 0 and ends the loop.
    if (digit == 0 || digit == previous) continue;
    value += weight * digit;
    weight /= 10;
    previous = digit;
  }
  return value;
}

std::optional<uint64_t> FindSecurityLevel(HostUserFile& users, uint64_t start, int level) {
  const auto wanted = static_cast<uint8_t>(level & 0xFF);
  for (uint64_t i = start; i < users.RecordCount(); ++i) {
    std::optional<HostUserEntry> e = users.Read(i);
    // A record that cannot be read ends the search as not found; the records after it are not
    // tried.
    if (!e) return std::nullopt;
    if (e->securityLevel == wanted) return i;
  }
  return std::nullopt;
}

std::optional<uint64_t> FindNameText(HostUserFile& users, uint64_t start, std::string_view text) {
  const std::string wanted = TrimTrailingBlanks(text);
  for (uint64_t i = start; i < users.RecordCount(); ++i) {
    std::optional<HostUserEntry> e = users.Read(i);
    if (!e) return std::nullopt;
    // Case counts here, and a blank text is trimmed to nothing and so matches the start record.
    if (e->nameArea.find(wanted) != std::string::npos) return i;
  }
  return std::nullopt;
}

std::vector<NameIndexEntry> NameIndexFor(const DosFileSystem& fs, std::string_view indexDir, std::string_view text) {
  if (text.empty()) return {};
  return ReadNameIndex(fs, NameIndexFileName(indexDir, text[0]));
}

std::optional<uint64_t> FindIndexedName(const std::vector<NameIndexEntry>& index, std::string_view text,
                                        uint64_t recordCount) {
  const std::string wanted = Padded(text);
  for (const NameIndexEntry& e : index) {
    // The range is part of the match, so an entry with a bad record number does not hide a later
    // one of the same name.
    if (e.name == wanted && InRange(e, recordCount)) return e.userRecord - 1u;
  }
  return std::nullopt;
}

std::vector<NameIndexEntry> SoundAlikeNames(const std::vector<NameIndexEntry>& index, std::string_view text,
                                            uint64_t recordCount) {
  // A text with no coded letter after its first character has code 0 and matches the names that
  // also have none.
  const int code = SoundAlikeCode(text);
  std::vector<NameIndexEntry> found;
  for (const NameIndexEntry& e : index) {
    if (InRange(e, recordCount) && SoundAlikeCode(e.name) == code) found.push_back(e);
  }
  return found;
}

}  // namespace tw
