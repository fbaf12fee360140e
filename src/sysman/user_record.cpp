/*
 * Carries one caller's door record from disk to the editor's views and back. LoadUserRecord fills
 * a view with two equal copies of the door area; the field functions turn the working copy into
 * form text and edited text back into bits and numbers. SaveUserRecord writes only when the two
 * copies differ, then resets both if the save hands back what the area holds. A field that fails
 * its check leaves the stored value alone. The moving functions count records from 0 and take last
 * as the highest index.
 */
#include "sysman/user_record.h"

#include <algorithm>
#include <cstring>

#include "platform/text.h"
#include "shared/format.h"

namespace tw {

// ---------------------------------------------------------------- moving

uint64_t MoveRecord(RecordMove move, uint64_t current, uint64_t last) {
  switch (move) {
    case RecordMove::kPrevious:
      return current == 0 ? last : current - 1;
    case RecordMove::kNext:
      return current >= last ? 0 : current + 1;
    case RecordMove::kBack20:
      // The test comes before the subtraction because the index is unsigned: 5 - 20 would wrap to
      // a huge number.
      return current < 20 ? 0 : current - 20;
    case RecordMove::kForward20:
      return std::min(last, current + 20);
    case RecordMove::kTop:
      return 0;
    case RecordMove::kBottom:
      return last;
  }
  return current;
}

std::optional<uint64_t> JumpTarget(std::string_view typed, uint64_t last) {
  const std::string text = TrimTrailingBlanks(typed);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  if (i == text.size()) return std::nullopt;
  uint64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
    n = n * 10 + static_cast<uint64_t>(text[i] - '0');
    // Checking after each digit also keeps n from overflowing on a long entry. With last 99, 100
    // gives index 99 and 101 is refused at its third digit.
    if (n > last + 1) return std::nullopt;
  }
  if (n < 1) return std::nullopt;
  return n - 1;
}

int ScrollThumbRow(uint64_t current, uint64_t last) {
  if (last == 0) return 5;
  // Multiplying before dividing keeps the fraction: index 10 with last 30 gives 5 + 150 / 30, row
  // 10. The division rounds down, so row 20 is reached only at the last record.
  return 5 + static_cast<int>(std::min(current, last) * 15 / last);
}

// ---------------------------------------------------------------- the record

std::optional<UserRecordView> LoadUserRecord(HostUserFile& users, UserInfoFile& info, uint64_t index) {
  std::optional<HostUserEntry> user = users.Read(index);
  if (!user) return std::nullopt;
  UserRecordView v;
  v.index = index;
  v.securityLevel = user->securityLevel;
  v.infoRecord = user->infoRecord;
  v.name = info.ReadName(user->infoRecord).value_or(user->name);
  // Both copies start equal, so Changed() stays false until a field is edited. Without an area
  // hasDoorData stays false, and then Changed() is false whatever the copies hold.
  if (std::optional<DoorArea> area = info.ReadDoorArea(user->infoRecord)) {
    v.hasDoorData = true;
    v.asRead = *area;
    v.working = *area;
  }
  return v;
}

// ---------------------------------------------------------------- view 0

FixedViewFields FixedViewFieldsFrom(const UserTpaRecord& r) {
  const auto yn = [](bool on) { return std::string(on ? "Y" : "N"); };
  FixedViewFields f;
  f.netMail = yn(r.NetSysop());
  f.offlinePackets = yn(r.OfflinePackets());
  f.ownMail = yn(r.OwnMessages());
  f.expert = yn(r.Expert());
  const char letter = r.DefaultProtocol();
  // A blank shows as an empty field, which StoreFixedView takes as no change, so the stored byte
  // survives an untouched form.
  f.protocol = letter > ' ' ? std::string(1, letter) : std::string();
  f.msgsPerConf = Format("%d", r.MsgsPerConf());
  f.msgsPerPacket = Format("%d", r.MsgsPerPacket());
  f.packetSize = Format("%d", r.PacketSizeLimit());
  return f;
}

int ValidateU16Field(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && text[first] == ' ') ++first;
  size_t end = text.size();
  while (end > first && text[end - 1] == ' ') --end;
  uint32_t value = 0;
  for (size_t i = first; i < end; ++i) {
    if (text[i] < '0' || text[i] > '9') return static_cast<int>(i) + 1;
    value = value * 10 + static_cast<uint32_t>(text[i] - '0');
    // Stopping here keeps value within 32 bits however long the field is. 70000 fails at its fifth
    // digit and returns 1; 12a fails the digit test above and returns 3.
    if (value > 0xFFFF) return 1;
  }
  return 0;
}

std::optional<uint16_t> ParseU16Field(std::string_view text) {
  if (ValidateU16Field(text) != 0) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    // Skipping blanks cannot join two numbers, because validation has already refused a blank
    // between digits.
    if (c != ' ') value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return static_cast<uint16_t>(value);
}

void StoreFixedView(const FixedViewFields& f, UserTpaRecord& r) {
  const auto yes = [](const std::string& s) { return TrimTrailingBlanks(s) == "Y"; };
  r.SetNetSysop(yes(f.netMail));
  r.SetOfflinePackets(yes(f.offlinePackets));
  r.SetOwnMessages(yes(f.ownMail));
  r.SetExpert(yes(f.expert));
  const std::string letter = TrimTrailingBlanks(f.protocol);
  if (!letter.empty()) r.SetDefaultProtocol(letter[0]);
  // A blank number field passes validation and stores 0, unlike an empty protocol letter, which
  // keeps the old one.
  if (std::optional<uint16_t> n = ParseU16Field(f.msgsPerConf)) r.SetMsgsPerConf(*n);
  if (std::optional<uint16_t> n = ParseU16Field(f.msgsPerPacket)) r.SetMsgsPerPacket(*n);
  if (std::optional<uint16_t> n = ParseU16Field(f.packetSize)) r.SetPacketSizeLimit(*n);
}

std::string LastQwkDateText(uint32_t time, Clock& clock) {
  if (time == 0) return " N/A     ";
  const LocalTime t = clock.ToLocal(time);
  return Format("%02d/%02d/%02d ", t.month, t.day, t.year % 100);
}

std::string LastQwkTimeText(uint32_t time, Clock& clock) {
  if (time == 0) return " N/A     ";
  const LocalTime t = clock.ToLocal(time);
  return Format("%02d:%02d ", t.hour, t.minute);
}

// ---------------------------------------------------------------- conference pages

std::optional<int> ConferencePageOf(int view, bool netMail) {
  // Without the flag view 1 shows page 0; with it page 0 moves to view 2. View 0 comes out
  // negative either way.
  const int page = netMail ? view - 2 : view - 1;
  if (page < 0) return std::nullopt;
  return page;
}

uint8_t StoreConferenceLetters(std::string_view letters, uint8_t stored) {
  const std::string typed = TrimTrailingBlanks(letters);
  // This comparison comes first so that bits the letters cannot express are not rewritten when the
  // field was left as shown.
  if (typed == ConferenceFlagLetters(stored)) return stored;
  // The form's mask lets only S, Y, A, P and blanks through; anything else keeps the byte.
  std::optional<uint8_t> flags = ConferenceFlagsFromLetters(typed);
  if (!flags) return stored;
  constexpr uint8_t kLettered = kConfSelected | kConfOnlyToYou | kConfToAll | kConfPriority;
  // Only the lettered bits are replaced: stored 0x31 with new flags 0x03 gives 0x30 | 0x03, which
  // is 0x33.
  return static_cast<uint8_t>((stored & ~kLettered) | *flags);
}

// ---------------------------------------------------------------- saving

UserRecordSave SaveUserRecord(UserInfoFile& info, UserRecordView& view, Clock& clock, int lockRetrySeconds) {
  UserRecordSave s;
  // With nothing to write, saved stays false too, so only the empty message tells this case from a
  // failure.
  if (!view.Changed()) return s;
  DoorAreaSaveResult r = info.SaveDoorArea(view.infoRecord, view.asRead, view.working, clock, lockRetrySeconds);
  switch (r.outcome) {
    case DoorAreaSave::kSaved:
    case DoorAreaSave::kUnchanged:
      s.saved = true;
      break;
    case DoorAreaSave::kChangedOnDisk:
      s.message = "The Record was Changed on Disk Meanwhile -- Nothing Saved";
      break;
    case DoorAreaSave::kLocked:
      s.message = "The Record is Locked by Another Program -- Nothing Saved";
      break;
    case DoorAreaSave::kNoDoorData:
      s.message = "This Record has no Tarnwick Data -- Nothing Saved";
      break;
    case DoorAreaSave::kFailed:
      s.message = Format("Error Writing the Record: %s", std::strerror(r.systemErrno));
      break;
  }
  // This applies to whatever outcome brings the area along, so after a change on disk the sysop's
  // edits give way to the disk's state. Without it the working copy stays as edited and the save
  // can be tried again.
  if (r.onDisk) {
    view.asRead = *r.onDisk;
    view.working = *r.onDisk;
  }
  return s;
}

}  // namespace tw
