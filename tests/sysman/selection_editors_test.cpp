/*
 * Checks the bit maps that mark file directories or bulletins for a conference, and the screens
 * that edit them. The maps of one kind lie in one shared block: a conference holds the offset and
 * length of its map, and the header holds the used size, where a new map is added. The
 * SelectionBlocks tests call the map functions directly on small built configurations. The screen
 * tests type keys on a demo board and then follow the same offsets to the changed bits.
 */
#include "sysman/selection_editors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/format.h"
#include "sysman/field_rules.h"
#include "test_support/manager_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// A configuration with maps given as (conference, offset, bytes).
struct MapSpec {
  int conference;
  uint16_t offset;
  std::vector<uint8_t> bytes;
};

// Conferences must be 0 to 5 and maps must fit in the block. The used size comes from the caller
// and is not worked out from the maps, so a test can leave gaps between them.
DoorConfig WithMaps(SelectionKind kind, const std::vector<MapSpec>& maps, uint16_t used) {
  DoorConfig c;
  c.conferences.resize(6);
  std::vector<uint8_t>& block = kind == SelectionKind::kFiles ? c.fileSelection : c.bulletinSelection;
  block.assign(kManagerSelectionBlockSize, 0xEE);  // garbage between the maps
  for (const MapSpec& m : maps) {
    ConferenceConfig& conf = c.conferences[static_cast<size_t>(m.conference)];
    if (kind == SelectionKind::kFiles) {
      conf.fileMapOffset = m.offset;
      conf.fileMapLength = static_cast<uint8_t>(m.bytes.size());
    } else {
      conf.bulletinMapOffset = m.offset;
      conf.bulletinMapLength = static_cast<uint8_t>(m.bytes.size());
    }
    std::copy(m.bytes.begin(), m.bytes.end(), block.begin() + m.offset);
  }
  (kind == SelectionKind::kFiles ? c.header.fileBlockSize : c.header.bulletinBlockSize) = used;
  return c;
}

TEST(SelectionBlocks, CompactingPacksTheMapsInConferenceOrder) {
  // The maps start in the order 5, 3, 1 with gaps. Packed by conference number, their lengths 1, 2
  // and 1 give the offsets 0, 1 and 3 and a used size of 4.
  DoorConfig c = WithMaps(SelectionKind::kFiles, {{3, 10, {0x01, 0x02}}, {1, 20, {0x04}}, {5, 0, {0x80}}}, 21);
  CompactSelections(c, SelectionKind::kFiles, 5);
  EXPECT_EQ(c.header.fileBlockSize, 4);
  EXPECT_EQ(c.conferences[1].fileMapOffset, 0);
  EXPECT_EQ(c.conferences[3].fileMapOffset, 1);
  EXPECT_EQ(c.conferences[5].fileMapOffset, 3);
  EXPECT_EQ(std::vector<uint8_t>(c.fileSelection.begin(), c.fileSelection.begin() + 6),
            (std::vector<uint8_t>{0x04, 0x01, 0x02, 0x80, 0, 0}));  // nothing after the used end
}

TEST(SelectionBlocks, PreparingAMap) {
  // A map takes one bit per item, rounded up to whole bytes: 7 items need 1 byte and 9 need 2. In
  // the bulletin case packing moves the maps from 5 and 9 to 0 and 1, then the 2-byte copy goes to
  // offset 2. The old byte still counts, so the used size is 4. The largest map has 255 bytes, the
  // most the 8-bit length can hold, and a refused request leaves offset, length and used size at
  // 0.
  struct Case {
    const char* name;
    SelectionKind kind;
    int items;
    std::vector<MapSpec> maps;
    uint16_t used;
    bool ok;
    uint16_t offset2;  // conference 2's map afterwards
    uint8_t length2;
    uint16_t usedAfter;
  } cases[] = {
      {"a new map at the used end", SelectionKind::kFiles, 7, {{0, 0, {0x07}}}, 1, true, 1, 1, 2},
      {"long enough: left where it is", SelectionKind::kFiles, 7, {{2, 0, {0x05}}}, 1, true, 0, 1, 1},
      // 6 directories and the upload entry grow to 8 and the upload entry: 1 byte to 2, at the end.
      {"grown from 7 to 9 items", SelectionKind::kFiles, 9, {{2, 0, {0x41}}, {4, 1, {0x01}}}, 2, true, 2, 2, 4},
      {"bulletins are packed before they grow",
       SelectionKind::kBulletins,
       9,
       {{2, 5, {0x41}}, {4, 9, {0x01}}},
       10,
       true,
       2,
       2,
       4},
      {"more items than a map holds", SelectionKind::kFiles, kMaxSelectionItems + 1, {}, 0, false, 0, 0, 0},
      {"the most a map holds", SelectionKind::kFiles, kMaxSelectionItems, {}, 0, true, 0, 255, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DoorConfig config = WithMaps(c.kind, c.maps, c.used);
    EXPECT_EQ(PrepareSelectionMap(config, c.kind, 2, c.items, 5), c.ok);
    const ConferenceConfig& two = config.conferences[2];
    bool files = c.kind == SelectionKind::kFiles;
    EXPECT_EQ(files ? two.fileMapOffset : two.bulletinMapOffset, c.offset2);
    EXPECT_EQ(files ? two.fileMapLength : two.bulletinMapLength, c.length2);
    EXPECT_EQ(files ? config.header.fileBlockSize : config.header.bulletinBlockSize, c.usedAfter);
    // Only the cases that grow a map have two maps. The added byte must be cleared, or the 0xEE
    // filler would show up as marked items.
    if (c.maps.size() == 2 && c.ok) {
      const std::vector<uint8_t>& block = files ? config.fileSelection : config.bulletinSelection;
      EXPECT_EQ(block[c.offset2], 0x41);  // the bits of the shorter map come along
      EXPECT_EQ(block[c.offset2 + 1], 0);
    }
  }
}

TEST(SelectionBlocks, GrowPastAThousandBytesUpToWhatTheHeaderAddresses) {
  DoorConfig c;
  c.conferences.resize(300);
  c.fileSelection.assign(kManagerSelectionBlockSize, 0);
  // 100 items need 13 bytes, as 12 bytes hold only 96 bits.
  for (int n = 0; n < 300; ++n) ASSERT_TRUE(PrepareSelectionMap(c, SelectionKind::kFiles, n, 100, 299)) << n;
  EXPECT_EQ(c.header.fileBlockSize, 300 * 13);  // 3900 bytes: past the old 1000
  EXPECT_GE(c.fileSelection.size(), 3900u);
  std::vector<uint8_t> image = EncodeConfigFile(c);
  EXPECT_EQ(image.size(), 16 + 840 + 300 * 9 + 0 + 102 * 0 + 3900u + 0);
}

TEST(SelectionBlocks, AMapWithNothingMarkedIsDropped) {
  DoorConfig c = WithMaps(SelectionKind::kFiles, {{2, 4, {0x00, 0x00}}}, 6);
  DropEmptySelectionMap(c, SelectionKind::kFiles, 2, 9);
  EXPECT_EQ(c.conferences[2].fileMapLength, 0);
  EXPECT_EQ(c.conferences[2].fileMapOffset, 0);
  // Bit 0x01 of the second byte is item 8, the last of nine, so a check that looked only at the
  // first byte would wrongly drop this map.
  DoorConfig marked = WithMaps(SelectionKind::kFiles, {{2, 4, {0x00, 0x01}}}, 6);
  DropEmptySelectionMap(marked, SelectionKind::kFiles, 2, 9);
  EXPECT_EQ(marked.conferences[2].fileMapLength, 2);
}

TEST(FilesConfiguration, MarkingOnlyTheUploadDirectory) {
  // The list opens with the bar on the upload entry, which is bit 0, so the first Down reaches
  // directory 1. One Esc leaves the list and the second leaves the screen, which makes RunScreen
  // return true.
  ManagerFixture f;
  // Conference 0: the upload entry and directories 1 and 2 are marked; unmark 1 and 2.
  EXPECT_TRUE(f.RunScreen(FilesConfiguration, "{Enter}{Down}{Space}{Down}{Space}{Esc}{Esc}"));
  const DoorConfig& c = f.session.config;
  ASSERT_EQ(c.conferences[0].fileMapLength, 1);
  EXPECT_EQ(c.fileSelection[c.conferences[0].fileMapOffset], 0x01);

  ManagerFixture none;
  EXPECT_TRUE(none.RunScreen(FilesConfiguration, "{Enter}{Space}{Down}{Space}{Down}{Space}{Esc}{Esc}"));
  EXPECT_EQ(none.session.config.conferences[0].fileMapLength, 0);  // nothing marked: no map
  // The used size falls to 0 as well, so the dropped map leaves no byte behind in the block.
  EXPECT_EQ(none.session.config.header.fileBlockSize, 0);
}

TEST(FilesConfiguration, TheMarkOfAFiveDigitConferenceStaysBesideItsNumber) {
  ManagerFixture f;
  f.session.conferenceNames.resize(10001, "");
  f.session.conferenceNames[10000] = "LAST";
  ConferenceConfig& last = ConferenceEntry(f.session.config, 10000);
  // A one-byte map with a bit set is what gives the conference its mark in the list.
  last.fileMapOffset = 0;
  last.fileMapLength = 1;
  f.session.config.fileSelection[0] = 0x01;
  f.session.config.header.fileBlockSize = 1;
  // The conference has no directory list: choosing it changes nothing, and its line is drawn again.
  EXPECT_FALSE(f.RunScreen(FilesConfiguration, "{End}{Enter}"));
  // Without this flag the test would pass even if no row showed the conference.
  bool found = false;
  for (int row = 0; row < 25; ++row) {
    if (f.Row(row).find("10000") == std::string::npos) continue;
    found = true;
    EXPECT_THAT(f.Row(row), HasSubstr("10000 \xFB LAST")) << f.Row(row);
  }
  EXPECT_TRUE(found);
}

TEST(BulletinConfiguration, MarkingABulletin) {
  ManagerFixture f;
  // Conference 0 has bulletins 1 to 3 of 4 marked: mark the fourth.
  EXPECT_TRUE(f.RunScreen(BulletinConfiguration, "{Enter}{Down}{Down}{Down}{Space}{Esc}{Esc}"));
  const DoorConfig& c = f.session.config;
  // Bulletins have no upload entry before them, so bulletin 1 is bit 0: 0x07 with 0x08 added for
  // the fourth gives 0x0F.
  EXPECT_EQ(c.bulletinSelection[c.conferences[0].bulletinMapOffset], 0x0F);
}

TEST(SelectItems, MovingThroughALongList) {
  // The list shows 16 items, on rows 3 to 18, so PgDn goes from item 0 to item 16. Sixteen Downs
  // also reach item 16, less than a full page below the top of a scrolled list, where PgUp has to
  // stop at item 0.
  struct Case {
    const char* name;
    const char* keys;
    const char* topLine;      // the item on the list's first row afterwards
    const char* currentLine;  // the item under the bar
  } cases[] = {
      {"Down on the last puts it on the top row", "{PgDn}{PgDn}{PgDn}{Down}{Down}{Down}{Down}{Down}{Down}{Down}",
       "item 39", "item 39"},
      {"PgUp near the top stops at the first line",
       "{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}{Down}"
       "{Down}{Down}{Down}{Down}{Down}{Down}{PgUp}",
       "item 0", "item 0"},
      {"PgDn moves the page", "{PgDn}", "item 16", "item 16"},
      {"Up at the top", "{Up}", "item 0", "item 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManagerFixture f;
    std::vector<std::string> lines;
    for (int i = 0; i < 40; ++i) lines.push_back(Format("   item %-3d", i));
    DoorConfig& config = f.session.config;
    // The map for the 40 items is made first, since SelectItems is called here without the screen
    // around it. The window is opened by hand below for the same reason.
    ASSERT_TRUE(PrepareSelectionMap(config, SelectionKind::kBulletins, 1, 40, 29));
    std::string top, current;
    // The screen is read while SelectItems is still running. Later calls overwrite earlier ones,
    // so the last state seen is what gets compared.
    f.kit.kit.SetIdleHook([&] {
      top = TrimTrailingBlanks(f.Row(3).substr(4, 10));
      for (int row = 3; row < 19; ++row) {
        // The bar is found by its colour in column 1, the first column inside the border.
        if (f.kit.kit.screen().At(row, 1).attr == f.session.Colour(kColourFieldText)) {
          current = TrimTrailingBlanks(f.Row(row).substr(4, 10));
        }
      }
    });
    // No key leaves the list, so the run ends with KitEnd once the keys are used up, and the catch
    // below expects that.
    for (uint16_t k : ParseKeys(c.keys)) f.kit.console.Push(k);
    f.kit.kit.OpenWindow(0, 0, 24, 79, kBorderDouble, 0x01, 0x01);
    try {
      SelectItems(f.session, lines, config, SelectionKind::kBulletins, 1, 40);
    } catch (const KitEnd&) {
    }
    EXPECT_EQ(top, c.topLine);
    EXPECT_EQ(current, c.currentLine);
  }
}

}  // namespace
}  // namespace tw
