// The conference file from random bytes: every request, forward, backward, far
// off or negative, across releases and reopens, gives exactly the bytes the
// file holds for that conference (zeros where it has none), and every text
// accessor stays inside the record.
//
// Input: u8 the last conference of the forward and backward walks (0 to 200),
// u8 count of far requests (0 to 16), 16 x (u8 kind, u32 value), then the file.

#include <algorithm>
#include <array>
#include <climits>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shared/conference_table.h"
#include "shared/le.h"

namespace {

using tw::ConferenceInfo;
using tw::ConferenceTable;
using tw::kConferenceRecordSize;

constexpr char kName[] = "CNAMES.@@@";
constexpr int kMaxForward = 200;

// What conference n should read as, straight from the file's bytes.
std::array<uint8_t, kConferenceRecordSize> Expected(const std::vector<uint8_t>& file, int n) {
  std::array<uint8_t, kConferenceRecordSize> out{};
  if (n < 0 || file.size() < 2) return out;
  size_t r = tw::le::U16(file.data());
  if (r == 0 || r > tw::kMaxConferenceRecordSize) return out;
  uint64_t start = 2 + uint64_t(n) * r;
  for (size_t i = 0; i < std::min(r, kConferenceRecordSize); ++i) {
    if (start + i < file.size()) out[i] = file[static_cast<size_t>(start + i)];
  }
  return out;
}

void Check(ConferenceTable& table, const std::vector<uint8_t>& file, int n) {
  ConferenceInfo c = table.GetConference(n);
  if (n == tw::kReleaseConferences) {
    TW_FUZZ_CHECK(c.bytes() == ConferenceInfo{}.bytes());
    return;
  }
  TW_FUZZ_CHECK(c.bytes() == Expected(file, n));
  TW_FUZZ_CHECK(c.Name().size() < tw::kConfNameField + 1);
  TW_FUZZ_CHECK(c.MessageBase().size() <= tw::kConfMessageBaseField);
  TW_FUZZ_CHECK(c.NewsFile().size() <= tw::kConfNewsFileField);
  TW_FUZZ_CHECK(c.UploadDir().size() <= tw::kConfUploadDirField);
  TW_FUZZ_CHECK(c.BulletinList().size() <= tw::kConfBulletinListField);
  TW_FUZZ_CHECK(c.DirectoryList().size() <= tw::kConfDirectoryListField);
  (void)c.IsPublic();
  (void)c.PrivateMessages();
  (void)c.Echo();
  (void)c.JoinLevel();
  (void)c.AddedLevel();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  const int forward = in.U8() % (kMaxForward + 1);
  std::vector<int> jumps(in.U8() % 17);
  for (size_t i = 0; i < 16; ++i) {
    const uint8_t kind = in.U8();
    const int32_t value = in.I32();
    if (i >= jumps.size()) continue;
    switch (kind % 4) {
      case 0:
        jumps[i] = static_cast<int>(static_cast<uint32_t>(value) % 303) - 2;
        break;
      case 1:
        jumps[i] = tw::kReleaseConferences;
        break;
      case 2:
        jumps[i] = value;
        break;
      default:
        jumps[i] = value & 1 ? INT_MAX : INT_MIN;
        break;
    }
  }
  const std::string rest = in.Rest();
  const std::vector<uint8_t> file(rest.begin(), rest.end());
  board.Write(kName, file.data(), file.size());

  ConferenceTable table(board.fs(), kName);
  for (int n = 0; n <= forward; ++n) Check(table, file, n);
  TW_FUZZ_CHECK(table.FileFound());
  for (int n = forward; n >= 0; --n) Check(table, file, n);
  for (int n : jumps) Check(table, file, n);

  table.Release();
  TW_FUZZ_CHECK(table.RecordSize() == 0);
  Check(table, file, forward);
  Check(table, file, tw::kReleaseConferences);

  // The same table once the file is gone: zero records, no failure.
  board.Remove(kName);
  Check(table, {}, 0);
  TW_FUZZ_CHECK(!table.FileFound());
  return 0;
}
