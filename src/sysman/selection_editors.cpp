/*
 * Lets the sysop mark which file directories or bulletins belong to a conference, stored as one
 * bit per item in a byte block that the conferences share. RunSelectionScreen lists the
 * conferences and passes the picked one to SelectForConference. That reads the conference's item
 * list, has PrepareSelectionMap provide a long enough map, lets SelectItems flip bits in place and
 * has DropEmptySelectionMap discard a map left without marks. Maps picks the block, its used size
 * and the offset and length fields by kind, so the same code serves files and bulletins. Maps move
 * when the block is packed or one of them grows, so offsets have to be read afresh from the
 * conference entry.
 */
#include "sysman/selection_editors.h"

#include <algorithm>

#include "kit/kit_list.h"
#include "platform/dos_file.h"
#include "platform/key_decoder.h"
#include "platform/text.h"
#include "shared/conference_table.h"
#include "shared/format.h"
#include "sysman/field_rules.h"
#include "sysman/manager_frame.h"

namespace tw {
namespace {

// Drawn as a check mark in the DOS character set, code page 437.
constexpr char kMark = '\xFB';
constexpr int kListRows = 16;
constexpr size_t kDirectoryRecord = 96;
constexpr size_t kBulletinRecord = 30;

// The pieces of the configuration one kind of selection lives in.
struct Maps {
  // A reference to the vector itself, not to its bytes, so a Maps object stays usable after the
  // block is resized.
  std::vector<uint8_t>& block;
  uint16_t& used;
  bool files;
  uint16_t& Offset(ConferenceConfig& c) const { return files ? c.fileMapOffset : c.bulletinMapOffset; }
  uint8_t& Length(ConferenceConfig& c) const { return files ? c.fileMapLength : c.bulletinMapLength; }
};

Maps MapsOf(DoorConfig& config, SelectionKind kind) {
  bool files = kind == SelectionKind::kFiles;
  return Maps{files ? config.fileSelection : config.bulletinSelection,
              files ? config.header.fileBlockSize : config.header.bulletinBlockSize, files};
}

// Item 0 is the lowest bit of the first byte; item 13 is bit 5 of the byte at + 1. A position past
// the block reads as not chosen. The map's own length is not looked at, so a caller has to keep
// item inside the map or test that itself.
bool Bit(const std::vector<uint8_t>& block, size_t at, int item) {
  size_t byte = at + static_cast<size_t>(item / 8);
  return byte < block.size() && ((block[byte] >> (item % 8)) & 1);
}

const std::vector<std::string>& ListHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down        move the bar; PgUp, PgDn, Home, End scroll the list",
      "Enter           choose what the conference puts into packets",
      "Esc             back to the menu",
      "A check mark shows a conference with something chosen.",
  };
  return kLines;
}

const std::vector<std::string>& ItemHelp() {
  static const std::vector<std::string> kLines = {
      "Up, Down        move the bar; PgUp, PgDn a page of 16",
      "Space           choose or leave the item under the bar",
      "Esc             back to the conferences",
  };
  return kLines;
}

// What sets the two selection screens apart. The legend is printed behind a check mark, starting
// at legendColumn.
struct Screen {
  SelectionKind kind;
  const char* title;
  int legendColumn;
  const char* legend;
};

// The items of conference c's list: the name (30 characters) and, for
// files, the description; total counts them even when there are too many
// to read.
struct Items {
  std::vector<std::string> names;
  std::vector<std::string> descriptions;
  size_t total = 0;
};

// False when the conference has no list to choose from.
bool ReadItems(ManagerSession& s, SelectionKind kind, int c, Items& items) {
  const bool files = kind == SelectionKind::kFiles;
  ConferenceTable table(s.fs, s.host.conferenceFile);
  ConferenceInfo info = table.GetConference(c);
  table.Release();
  std::string list = files ? info.DirectoryList() : info.BulletinList();
  if (TrimTrailingBlanks(list).empty()) return false;
  DosFile file = DosFile::Open(s.fs, list, kOpenRead);
  if (!file) return false;
  const size_t record = files ? kDirectoryRecord : kBulletinRecord;
  // The division drops an incomplete record at the end: 200 bytes of 96-byte directory records
  // count as 2.
  const size_t count = file.Size() > 0 ? static_cast<size_t>(file.Size()) / record : 0;
  // For files the upload directory comes first as item 0, so record i of the list file is item i +
  // 1, and even an empty list file leaves one item to choose.
  items.total = count + (files ? 1 : 0);
  if (items.total == 0) return false;
  // Here names is still empty; the caller has to test total before it uses the names.
  if (items.total > static_cast<size_t>(kMaxSelectionItems)) return true;
  if (files) {
    items.names.push_back(Format("%-30s", info.UploadDir().c_str()).substr(0, 30));
    items.descriptions.push_back("Upload Directory                    ");
  }
  // Zero-filled, so whatever the read does not fill shows up as NULs.
  std::vector<uint8_t> bytes(count * record, 0);
  file.ReadFully(bytes.data(), bytes.size());
  for (size_t i = 0; i < count; ++i) {
    const char* r = reinterpret_cast<const char*>(bytes.data() + i * record);
    // A directory's name is the first 30 bytes of its record and its description the 35 bytes from
    // offset 60, both kept with their NULs. A bulletin record is just the name, cut at the first
    // NUL.
    if (files) {
      items.names.emplace_back(r, 30);
      items.descriptions.emplace_back(r + 60, 35);
    } else {
      items.names.emplace_back(CutAtNul(std::string_view(r, 30)));
    }
  }
  return true;
}

void SelectForConference(ManagerSession& s, const Screen& screen, int c) {
  WindowKit& kit = s.kit;
  Items items;
  if (!ReadItems(s, screen.kind, c, items)) return;
  if (items.total > static_cast<size_t>(kMaxSelectionItems)) {
    ShowMessage(s, {Format("Conference %d lists %zu entries; a selection holds at most %d.", c, items.total,
                           kMaxSelectionItems),
                    "Nothing was changed."});
    return;
  }
  const int n = static_cast<int>(items.names.size());
  // This has to come before the marks are read: Bit does not stop at the map's length, so with a
  // map that is too short the later items would show bits of a neighbouring map.
  if (!PrepareSelectionMap(s.config, screen.kind, c, n, s.HighestConference())) {
    ShowMessage(s, {"The selections of all conferences together have grown", "past what TARNWICK.DAT can hold.",
                    "Nothing was changed."});
    return;
  }
  Maps maps = MapsOf(s.config, screen.kind);
  ConferenceConfig& conf = ConferenceEntry(s.config, c);
  std::vector<std::string> lines;
  for (int i = 0; i < n; ++i) {
    char mark = Bit(maps.block, maps.Offset(conf), i) ? kMark : ' ';
    std::string name = items.names[static_cast<size_t>(i)];
    if (screen.kind == SelectionKind::kFiles) {
      // Joined as strings because c_str() would end at a NUL inside the name and shift the
      // description. Both kinds of line put the mark at position 1, where SelectItems rewrites it.
      name.resize(30, ' ');
      std::string description = items.descriptions[static_cast<size_t>(i)];
      lines.push_back(std::string(" ") + mark + " " + name + " " + description);  // NULs are blanks on the screen
    } else {
      lines.push_back(Format(" %c %-68s", mark, name.c_str()));
    }
  }
  if (screen.kind == SelectionKind::kFiles) {
    kit.CentreInWindow(0, s.Colour(kColourMenuTitle),
                       "\xFB DIR Path/Filename              Directory Description             ");
    kit.DrawHorizontalLine(1, 0, 68, kBorderDoubleSides, s.Colour(kColourMenu));
    kit.PrintAt(3, 23, s.Colour(kColourNote), "  \xFB = Directory Selected for Scan   ");
  } else {
    kit.CentreInWindow(0, s.Colour(kColourMenuTitle),
                       "\xFB Bulletin Path/Filename                                          ");
    kit.DrawHorizontalLine(1, 0, 68, kBorderDoubleSides, s.Colour(kColourMenu));
    kit.PrintAt(3, 20, s.Colour(kColourNote), "    \xFB = Bulletin Selected for Scan    ");
  }
  SelectItems(s, lines, s.config, screen.kind, c, n);
  // A map made just for looking at the list goes away again here, so a length other than 0 means
  // that something is chosen; the check marks in the conference list depend on that.
  DropEmptySelectionMap(s.config, screen.kind, c, n);
}

void RunSelectionScreen(ManagerSession& s, const Screen& screen) {
  WindowKit& kit = s.kit;
  HelpScope help(s, ListHelp());
  Maps maps = MapsOf(s.config, screen.kind);
  kit.ClearWindow(s.Colour(kColourBackground));
  kit.CentreInWindow(0, s.Colour(kColourTitle), screen.title);
  kit.CentreInWindow(9, s.Colour(kColourNote), "Reading Conference Information...");
  const int highest = s.HighestConference();
  // The lines start at conference 0 without gaps, so the index the picker returns is the
  // conference number.
  const auto line = [&](int c) {
    return Format("%4d %c %s", c, maps.Length(ConferenceEntry(s.config, c)) != 0 ? kMark : ' ',
                  s.conferenceNames[static_cast<size_t>(c)].c_str());
  };
  std::vector<std::string> lines;
  for (int c = 0; c <= highest; ++c) lines.push_back(line(c));
  kit.OpenWindow(4, 5, 23, 74, s.Border(kBorderDoubleSides), s.Colour(kColourMenu), s.Colour(kColourMenu));
  int chosen = 0;
  for (;;) {
    kit.ClearWindow(s.Colour(kColourMenu));
    kit.CentreInWindow(0, s.Colour(kColourMenuTitle), "Select Conference");
    kit.DrawHorizontalLine(1, 0, 68, kBorderDoubleSides, s.Colour(kColourMenu));
    kit.PrintAt(23, 6, s.Colour(kColourHelpLine),
                "   Use arrow keys to move bar, press ENTER to select, ESC to exit   ");
    kit.PrintAt(3, screen.legendColumn, s.Colour(kColourNote), std::string(1, kMark) + screen.legend);
    int c = PickFromList(kit, 7, 6, 22, 73, kBorderNone, s.Colour(kColourMenuItem), s.Colour(kColourMenuItem),
                         s.Colour(kColourMenuBar), lines, chosen);
    if (c < 0) break;
    chosen = c;
    SelectForConference(s, screen, c);
    lines[static_cast<size_t>(c)] = line(c);
  }
  // Maps that were dropped or moved leave unused bytes in the block. For files they are squeezed
  // out on the way out; for bulletins they can stay until a map next has to grow.
  if (screen.kind == SelectionKind::kFiles) CompactSelections(s.config, screen.kind, highest);
  kit.CloseWindow();
  kit.ClearWindow(s.Colour(kColourBackground));
  RedrawTitle(s);
}

}  // namespace

void FilesConfiguration(ManagerSession& s) {
  RunSelectionScreen(s, {SelectionKind::kFiles, "Files Configuration", 23, " = Files Configured in Conference"});
}

void BulletinConfiguration(ManagerSession& s) {
  RunSelectionScreen(
      s, {SelectionKind::kBulletins, "Bulletin Configuration", 20, " = Bulletins Configured in Conference"});
}

// ---------------------------------------------------------------------------
// The blocks

void CompactSelections(DoorConfig& config, SelectionKind kind, int highest) {
  Maps maps = MapsOf(config, kind);
  // The maps are copied from this snapshot because they may lie in the block in another order than
  // the conferences. If conference 0 has 2 bytes at offset 5 and conference 1 has 3 bytes at
  // offset 0, they move to offsets 0 and 2; done in place, the first move would overwrite the
  // second map.
  const std::vector<uint8_t> before(maps.block.begin(),
                                    maps.block.begin() + std::min<size_t>(maps.used, maps.block.size()));
  std::fill(maps.block.begin(), maps.block.end(), 0);
  size_t used = 0;
  for (int c = 0; c <= highest; ++c) {
    ConferenceConfig& conf = ConferenceEntry(config, c);
    size_t length = maps.Length(conf);
    if (length == 0) continue;
    if (used + length > kMaxSelectionBlock) {  // only a damaged file gets here
      maps.Length(conf) = 0;
      maps.Offset(conf) = 0;
      continue;
    }
    if (maps.block.size() < used + length) maps.block.resize(used + length, 0);
    // Bytes that an offset places beyond the old used part become 0 instead of being read from
    // outside the snapshot.
    for (size_t i = 0; i < length; ++i) {
      size_t from = size_t{maps.Offset(conf)} + i;
      maps.block[used + i] = from < before.size() ? before[from] : 0;
    }
    maps.Offset(conf) = static_cast<uint16_t>(used);
    used += length;
  }
  maps.used = static_cast<uint16_t>(used);
}

bool PrepareSelectionMap(DoorConfig& config, SelectionKind kind, int c, int n, int highest) {
  if (n > kMaxSelectionItems) return false;
  Maps maps = MapsOf(config, kind);
  // One byte more than the full groups of eight: 16 items take 3 bytes, and the limit of 2039
  // items takes 255, the most the one-byte length can hold. A map that is already long enough
  // stays where it is and is not shortened.
  const size_t need = static_cast<size_t>(n / 8 + 1);
  if (maps.Length(ConferenceEntry(config, c)) >= need) return true;
  // Grow at the end of a packed block, so moved maps leave no gaps behind.
  CompactSelections(config, kind, highest);
  ConferenceConfig& conf = ConferenceEntry(config, c);
  if (size_t{maps.used} + need > kMaxSelectionBlock) return false;
  if (maps.block.size() < size_t{maps.used} + need) maps.block.resize(size_t{maps.used} + need, 0);
  // The new map starts behind the last one. With 10 bytes used, a map growing from 2 to 3 bytes
  // moves to offset 10 and 13 are then used; its old 2 bytes stay as a gap until the next packing.
  size_t at = maps.used;
  // The bytes behind the copied ones are zero, from the packing or from the resize, so added items
  // start unmarked. The copy needs the old offset and length and so comes before both are
  // replaced.
  for (size_t i = 0; i < maps.Length(conf); ++i) maps.block[at + i] = maps.block[maps.Offset(conf) + i];
  maps.Offset(conf) = static_cast<uint16_t>(at);
  maps.Length(conf) = static_cast<uint8_t>(need);
  maps.used = static_cast<uint16_t>(at + need);
  return true;
}

void DropEmptySelectionMap(DoorConfig& config, SelectionKind kind, int c, int n) {
  Maps maps = MapsOf(config, kind);
  ConferenceConfig& conf = ConferenceEntry(config, c);
  // Covers n / 8 + 1 whole bytes, 24 bits for 16 items. The length test leaves out bits that lie
  // past this map and may belong to another conference.
  for (int i = 0; i < n / 8 * 8 + 8; ++i) {
    if (Bit(maps.block, maps.Offset(conf), i) && static_cast<size_t>(i / 8) < maps.Length(conf)) return;
  }
  // The bytes stay in the block and the used size is unchanged; CompactSelections reclaims them.
  maps.Length(conf) = 0;
  maps.Offset(conf) = 0;
}

// ---------------------------------------------------------------------------
// The item list

void SelectItems(ManagerSession& s, std::vector<std::string>& lines, DoorConfig& config, SelectionKind kind, int c,
                 int n) {
  WindowKit& kit = s.kit;
  HelpScope help(s, ItemHelp());
  Maps maps = MapsOf(config, kind);
  kit.PrintAt(23, 6, s.Colour(kColourHelpLine), " Use arrow keys to move bar, SPACE to select/unselect, ESC to exit ");
  bool cursorShown = kit.screen().CursorVisible();
  kit.HideCursor();
  // A drawnTop of -1 matches no real top, so the first round paints the whole page.
  int top = 0, current = 0, previous = 0, drawnTop = -1;
  // Item index appears in window row 2 + index - top, so item 20 is in row 6 when top is 16. Items
  // outside the page are skipped, which matters for previous after scrolling.
  auto draw = [&](int index, int colour) {
    if (index < top || index >= top + kListRows || index >= n) return;
    kit.PrintInWindow(2 + index - top, 0, s.Colour(colour), lines[static_cast<size_t>(index)]);
  };
  for (;;) {
    // The page is repainted just when it has scrolled; rows past the last item are blanked to wipe
    // the page before.
    if (top != drawnTop) {
      for (int row = 0; row < kListRows; ++row) {
        int index = top + row;
        kit.PrintInWindow(2 + row, 0, s.Colour(kColourField),
                          index < n ? lines[static_cast<size_t>(index)] : std::string(70, ' '));
      }
      drawnTop = top;
    }
    // The old line is drawn first, so when the bar has not moved the second call leaves it
    // highlighted.
    draw(previous, kColourField);
    draw(current, kColourFieldText);
    previous = current;
    uint16_t key = kit.WaitKey();
    if (key == kKeyEsc) break;
    if (key == ' ') {
      ConferenceConfig& conf = ConferenceEntry(config, c);
      size_t byte = size_t{maps.Offset(conf)} + static_cast<size_t>(current / 8);
      if (byte < maps.block.size()) maps.block[byte] ^= static_cast<uint8_t>(1 << (current % 8));
      // The mark is read back from the block instead of being flipped too, so the line shows what
      // is really stored.
      lines[static_cast<size_t>(current)][1] = Bit(maps.block, maps.Offset(conf), current) ? kMark : ' ';
      draw(current, kColourFieldText);
      continue;
    }
    int step = key == kKeyDown   ? 1
               : key == kKeyUp   ? -1
               : key == kKeyPgDn ? kListRows
               : key == kKeyPgUp ? -kListRows
                                 : 0;
    if (step == 0) continue;
    int g = current + step;
    if (g < 0) {
      current = 0;
      top = 0;
    } else if (g < n) {
      current = g;
      // A full page moves top along with the bar: from item 5 with top 0, PgDn gives item 21 with
      // top 16, and the bar keeps its row.
      if (step == kListRows || step == -kListRows) top += step;
    } else {
      current = n - 1;
      top = n - 1;
    }
    // Pulls the page after the bar when single steps leave it: Down from the last row, item 15
    // with top 0, gives item 16 and top 1. The next line does the same for Up above the first row.
    if (current >= top + kListRows) top = current - (kListRows - 1);
    top = std::max(std::min(top, current), 0);  // a page up near the top stops at the first line
  }
  if (cursorShown) kit.ShowCursor();
}

}  // namespace tw
