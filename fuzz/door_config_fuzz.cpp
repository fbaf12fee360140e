// TARNWICK.DAT from random bytes, loaded by the door and by the manager for a
// board with a fuzzed highest conference: the tables must have the sizes the
// loading promises, a selection is never found outside its map or its block,
// and a save followed by a load and a second save writes the same file.
//
// Input: u8 (0 mod 16: a highest conference up to 65535, else up to 255), u16
// highest conference, u8 bit 0 normalise the protocol table before saving,
// then TARNWICK.DAT.

#include <algorithm>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "shared/door_config.h"

namespace {

using tw::ConfigUser;
using tw::DoorConfig;

constexpr size_t kMaxConferencesTried = 64;
constexpr size_t kMaxItemsTried = 300;

void CheckShape(const DoorConfig& c, unsigned highest, ConfigUser who) {
  TW_FUZZ_CHECK(c.conferences.size() >= size_t{highest} + 1);
  TW_FUZZ_CHECK(c.header.conferenceCount == std::min<size_t>(c.conferences.size(), 0xFFFF));
  TW_FUZZ_CHECK(c.header.protocolCount <= tw::kMaxProtocols);
  const size_t protocolSlots = who == ConfigUser::kManager ? tw::kManagerProtocolSlots : c.header.protocolCount;
  TW_FUZZ_CHECK(c.protocols.size() == protocolSlots);
  TW_FUZZ_CHECK(c.header.networkCount >= 1 && c.header.networkCount <= tw::kNetworkSlots);
  if (who == ConfigUser::kManager) {
    TW_FUZZ_CHECK(c.fileSelection.size() >= tw::kManagerSelectionBlockSize);
    TW_FUZZ_CHECK(c.bulletinSelection.size() >= tw::kManagerSelectionBlockSize);
  }
  TW_FUZZ_CHECK(c.fileSelection.size() >= c.header.fileBlockSize);
  TW_FUZZ_CHECK(c.bulletinSelection.size() >= c.header.bulletinBlockSize);
}

// A selected item lies inside the conference's map and inside the block.
void CheckSelections(const DoorConfig& c) {
  const size_t confs = std::min(c.conferences.size(), kMaxConferencesTried);
  std::vector<size_t> tried;
  for (size_t n = 0; n < confs; ++n) tried.push_back(n);
  for (size_t n : {c.conferences.size() - 1, c.conferences.size(), c.conferences.size() + 1, size_t{65535}, SIZE_MAX}) {
    tried.push_back(n);
  }
  for (size_t n : tried) {
    const tw::ConferenceConfig e = c.ConferenceFor(n);
    if (n >= c.conferences.size()) TW_FUZZ_CHECK(e == tw::ConferenceConfig{});
    (void)e.DaysToKeep();
    (void)e.YourMailAllowed();
    struct Map {
      size_t offset, length, block;
      bool (DoorConfig::*selected)(size_t, size_t) const;
    };
    const Map maps[] = {
        {e.fileMapOffset, e.fileMapLength, c.fileSelection.size(), &DoorConfig::FileDirectorySelected},
        {e.bulletinMapOffset, e.bulletinMapLength, c.bulletinSelection.size(), &DoorConfig::BulletinSelected},
    };
    for (const Map& m : maps) {
      std::vector<size_t> items;
      for (size_t k = 0; k < std::min(m.length * 8 + 9, kMaxItemsTried); ++k) items.push_back(k);
      for (size_t k : {m.length * 8 - 1, m.length * 8, size_t{1} << 20, SIZE_MAX}) items.push_back(k);
      for (size_t k : items) {
        if ((c.*m.selected)(n, k)) TW_FUZZ_CHECK(k / 8 < m.length && m.offset + k / 8 < m.block);
      }
    }
  }
  (void)c.AnyFileDirectories();
  (void)c.AnyBulletins();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tw::fuzz::ScratchBoard& board = tw::fuzz::ScratchBoard::Get();
  tw::fuzz::Input in(data, size);
  // PCBOARD.DAT line 108 is 16 bits; boards that large are slow to load, so
  // only one input in sixteen gets the whole range.
  const bool large = in.U8() % 16 == 0;
  const unsigned highest = large ? in.U16() : in.U16() & 0xFF;
  const bool normalise = in.Bool();
  const std::string rest = in.Rest();
  const std::vector<uint8_t> stored(rest.begin(), rest.end());
  board.Write(tw::kConfigFileName, stored.data(), stored.size());
  const std::string home = "C:\\ELSEWHERE\\USERS";  // not there: only the node directory counts

  DoorConfig door;
  TW_FUZZ_CHECK(tw::LoadConfig(board.fs(), home, highest, ConfigUser::kDoor, door).ok());
  CheckShape(door, highest, ConfigUser::kDoor);
  CheckSelections(door);

  DoorConfig manager;
  TW_FUZZ_CHECK(tw::LoadConfig(board.fs(), home, highest, ConfigUser::kManager, manager).ok());
  CheckShape(manager, highest, ConfigUser::kManager);
  CheckSelections(manager);
  // Both read the same stored tables.
  TW_FUZZ_CHECK(door.conferences == manager.conferences && door.networks == manager.networks);
  TW_FUZZ_CHECK(std::equal(door.protocols.begin(), door.protocols.end(), manager.protocols.begin()));
  TW_FUZZ_CHECK(std::equal(door.fileSelection.begin(), door.fileSelection.end(), manager.fileSelection.begin()));

  if (normalise) {
    tw::NormaliseProtocolTable(manager);
    TW_FUZZ_CHECK(manager.header.protocolCount <= tw::kMaxProtocols);
    for (size_t i = 0; i < manager.header.protocolCount; ++i) TW_FUZZ_CHECK(!manager.protocols[i].Unused());
  }

  // Save, load, save: the second file is the first, and ends at its last block.
  TW_FUZZ_CHECK(tw::SaveConfig(board.fs(), manager).ok());
  const std::string first = board.Read(tw::kConfigFileName);
  DoorConfig reloaded;
  TW_FUZZ_CHECK(tw::LoadConfig(board.fs(), home, highest, ConfigUser::kManager, reloaded).ok());
  CheckShape(reloaded, highest, ConfigUser::kManager);
  TW_FUZZ_CHECK(reloaded.conferences == manager.conferences);
  TW_FUZZ_CHECK(tw::SaveConfig(board.fs(), reloaded).ok());
  TW_FUZZ_CHECK(board.Read(tw::kConfigFileName) == first);
  std::vector<uint8_t> image = tw::EncodeConfigFile(reloaded);
  TW_FUZZ_CHECK(first == std::string(image.begin(), image.end()));

  // The door without any file: the failure; the manager makes one.
  board.Remove(tw::kConfigFileName);
  tw::Status st = tw::LoadConfig(board.fs(), home, highest, ConfigUser::kDoor, door);
  TW_FUZZ_CHECK(!st.ok() && st.failure().exitCode == tw::kExitFatal);
  return 0;
}
