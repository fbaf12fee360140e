// USERS.INF whose header, directory and records say anything: opening fails
// cleanly or gives a layout the file holds; a record has a door area exactly
// when it lies inside the file and inside its record; a save changes exactly
// the bytes edited inside that area, and nothing at all when it is refused.
//
// Input: u32 record number, u16 byte of the area to change, u8 new value, then USERS.INF.

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/clock.h"
#include "shared/user_info_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  const uint32_t record = in.U32();
  const uint16_t at = in.U16();
  const uint8_t value = in.U8();
  const std::string file = in.Rest();
  board.Write("USERS.INF", file);

  tw::UserInfoFile info;
  if (tw::Status s = tw::UserInfoFile::Open(board.fs(), "C:\\NODE\\USERS.INF", info); !s.ok()) {
    TW_FUZZ_CHECK(!s.failure().text.empty());
    return 0;
  }
  const tw::UserInfoLayout& l = info.layout();
  TW_FUZZ_CHECK(l.DirectoryEnd() <= file.size());
  TW_FUZZ_CHECK(l.applications.size() == l.header.applicationCount);
  TW_FUZZ_CHECK(l.header.recordSize > 0);
  TW_FUZZ_CHECK(info.RecordCount() == (file.size() - l.DirectoryEnd()) / l.header.recordSize);

  for (uint32_t k : {uint32_t{0}, uint32_t{1}, record, static_cast<uint32_t>(info.RecordCount()),
                     static_cast<uint32_t>(info.RecordCount() + 1)}) {
    std::optional<tw::DoorArea> area = info.ReadDoorArea(k);
    std::optional<uint64_t> start = l.DoorAreaStart(k, file.size());
    TW_FUZZ_CHECK(area.has_value() == start.has_value());
    TW_FUZZ_CHECK(info.ReadName(k).has_value() == (k >= 1 && k <= info.RecordCount()));
    if (!area) continue;
    TW_FUZZ_CHECK(k >= 1 && k <= info.RecordCount() && l.DoorAreaFits());
    TW_FUZZ_CHECK(*start + l.DoorAreaSize() <= l.RecordStart(k) + l.header.recordSize);
    const std::vector<uint8_t> bytes = area->Bytes();
    TW_FUZZ_CHECK(bytes.size() == l.DoorAreaSize());
    TW_FUZZ_CHECK(file.compare(*start, bytes.size(), std::string(bytes.begin(), bytes.end())) == 0);
  }

  std::optional<tw::DoorArea> asRead = info.ReadDoorArea(record);
  tw::DoorArea edited;
  if (asRead) {
    edited = *asRead;
    const size_t i = at % l.DoorAreaSize();
    if (i < tw::kUserTpaRecordSize) {
      edited.fixed.bytes[i] = value;
    } else {
      edited.conferences[i - tw::kUserTpaRecordSize] = value;
    }
  } else {
    edited.fixed.bytes.assign(tw::kUserTpaRecordSize, value);
    edited.conferences.assign(l.ConferencePartSize(), value);
  }
  tw::FakeClock clock;
  tw::DoorAreaSaveResult r = info.SaveDoorArea(record, asRead.value_or(edited), edited, clock, 0);
  const std::string after = board.Read("USERS.INF");
  TW_FUZZ_CHECK(after.size() == file.size());
  if (r.outcome != tw::DoorAreaSave::kSaved) {
    TW_FUZZ_CHECK(after == file);
    TW_FUZZ_CHECK(asRead || r.outcome == tw::DoorAreaSave::kNoDoorData || r.outcome == tw::DoorAreaSave::kUnchanged);
    return 0;
  }
  std::string expected = file;
  const std::vector<uint8_t> bytes = edited.Bytes();
  std::copy(bytes.begin(), bytes.end(),
            expected.begin() + static_cast<std::ptrdiff_t>(*l.DoorAreaStart(record, file.size())));
  TW_FUZZ_CHECK(after == expected);
  TW_FUZZ_CHECK(r.onDisk && *r.onDisk == edited);
  return 0;
}
