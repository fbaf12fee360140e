// Finding a caller in the host's user file for the user editor: by name
// through the name index (with a sound-alike fallback), by text in the name,
// or by security level. The search state lives for the whole run of sysman.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_path.h"
#include "shared/host_users.h"

namespace tw {

// The sound-alike code of a name: the first character is skipped; each
// following letter has a digit (B F P V 1, C G J K Q S X Z 2, D T 3, L 4,
// M N 5, R 6, vowels and H W Y 0); digits 0 and repeats of the previous digit
// are skipped, the others weigh 100, 10 and 1. SMITH and SMYTHE give the same
// code; JOHN SMITH gives 525.
int SoundAlikeCode(std::string_view text);

enum class UserSearchKind { kNone, kName, kText, kLevel };

struct UserSearchState {
  UserSearchKind kind = UserSearchKind::kNone;
  std::string text;  // upper case, as typed (blank-padded to 25 by the form)
  int level = 0;
};

// The first record from start on (index from 0) whose security level is the
// low byte of level; none when there is none or start is past the last.
std::optional<uint64_t> FindSecurityLevel(HostUserFile& users, uint64_t start, int level);
// The first record from start on whose name area (its first 26 bytes) holds
// the text without its trailing blanks.
std::optional<uint64_t> FindNameText(HostUserFile& users, uint64_t start, std::string_view text);

// The name index of the search text's first character, read whole.
std::vector<NameIndexEntry> NameIndexFor(const DosFileSystem& fs, std::string_view indexDir, std::string_view text);
// The user-file index (from 0) of the entry whose 25-character name equals
// the text blank-padded to 25, compared in full and with case; none when no
// entry has it or its record lies outside 1 .. recordCount.
std::optional<uint64_t> FindIndexedName(const std::vector<NameIndexEntry>& index, std::string_view text,
                                        uint64_t recordCount);
// The entries, in file order, whose names sound like the text, with a
// record inside 1 .. recordCount.
std::vector<NameIndexEntry> SoundAlikeNames(const std::vector<NameIndexEntry>& index, std::string_view text,
                                            uint64_t recordCount);

}  // namespace tw
