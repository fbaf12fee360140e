// The user editor's record: one caller's door record loaded from USERS and
// USERS.INF, the working copy the sysop edits beside the copy as read, what
// the views show and how their fields go back into the working copy, and the
// save. Nothing here draws; the screens put it on the window kit.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "shared/host_users.h"
#include "shared/user_info_file.h"

namespace tw {

// ---------------------------------------------------------------- moving

enum class RecordMove { kPrevious, kNext, kBack20, kForward20, kTop, kBottom };

// PgUp and PgDn wrap round; the moves by 20 stop at the ends.
uint64_t MoveRecord(RecordMove move, uint64_t current, uint64_t last);
// The jump dialog's number n (1 .. last + 1) as index n - 1; none for a
// blank field, another number or anything else.
std::optional<uint64_t> JumpTarget(std::string_view typed, uint64_t last);
// The scroll bar thumb's screen row: 5 + current x 15 / last, row 5 when
// last is 0, so it stays between the arrows on rows 4 and 21.
int ScrollThumbRow(uint64_t current, uint64_t last);

// ---------------------------------------------------------------- the record

struct UserRecordView {
  uint64_t index = 0;         // in USERS, from 0
  std::string name;           // 25 characters, from USERS.INF (from USERS when it has no record)
  uint8_t securityLevel = 0;  // from USERS
  uint32_t infoRecord = 0;
  // Without door data (record 0, past the last, an area that does not fit)
  // nothing is shown to edit and nothing is ever written.
  bool hasDoorData = false;
  DoorArea asRead;
  DoorArea working;

  bool Changed() const { return hasDoorData && !(working == asRead); }
};

// None when the USERS record cannot be read.
std::optional<UserRecordView> LoadUserRecord(HostUserFile& users, UserInfoFile& info, uint64_t index);

// ---------------------------------------------------------------- view 0

// The fields of view 0 as the form holds them.
struct FixedViewFields {
  std::string netMail;  // "Y" / "N"
  std::string offlinePackets;
  std::string ownMail;
  std::string expert;
  std::string protocol;       // one letter
  std::string msgsPerConf;    // "%d"
  std::string msgsPerPacket;  // "%d"
  std::string packetSize;     // "%d", kilobytes
};

FixedViewFields FixedViewFieldsFrom(const UserTpaRecord& record);

// A number field of a 16-bit value: blank is 0; digits only (blanks around
// them allowed), at most 65535. Validation returns 0 to accept, else the
// 1-based position where the cursor goes (the first offending character, or
// 1 for a value too large).
int ValidateU16Field(std::string_view text);
std::optional<uint16_t> ParseU16Field(std::string_view text);

// Stores the fields into the record: a flag is set by "Y" and cleared by
// anything else; the protocol letter, trailing blanks removed, replaces the
// stored one unless it is empty; a number that does not pass its validation
// (the form can end inside a field) keeps the stored value.
void StoreFixedView(const FixedViewFields& fields, UserTpaRecord& record);

// "Date of Last QWK" and "Time of Last QWK" values: " N/A     " for time 0,
// else "%02d/%02d/%02d " (month, day, year mod 100) and "%02d:%02d " of the
// local time.
std::string LastQwkDateText(uint32_t time, Clock& clock);
std::string LastQwkTimeText(uint32_t time, Clock& clock);

// ---------------------------------------------------------------- conference pages

inline constexpr int kConferencesPerPage = 28;

// The conference page a view shows: view - 1, or view - 2 for a caller with
// the net-mail flag, whose view 1 has no page (none).
std::optional<int> ConferencePageOf(int view, bool netMail);

// A conference byte after its letters (ConferenceFlagLetters) were edited. Letters as shown leave
// the byte as it was. Otherwise bits 0x01 to 0x08 come from the letters: S
// selects, Y adds mail to the caller, A mail to ALL as well (each implying the
// ones before), P the priority of a selected conference; the other bits stay.
uint8_t StoreConferenceLetters(std::string_view letters, uint8_t stored);

// ---------------------------------------------------------------- saving

struct UserRecordSave {
  bool saved = false;
  std::string message;  // for the screen when not saved (empty when nothing needed saving)
};

// Writes the working copy's changes (see UserInfoFile::SaveDoorArea) and
// makes what the area now holds the new as-read and working copy; when the
// area changed on disk, shows it as it is now and writes nothing.
UserRecordSave SaveUserRecord(UserInfoFile& info, UserRecordView& view, Clock& clock, int lockRetrySeconds);

}  // namespace tw
