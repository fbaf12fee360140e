// Files Configuration and Bulletin Configuration: per conference, which file
// directories the door's new-files scan covers and which bulletins go into
// packets, kept as bit maps in the configuration's two selection blocks.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sysman/manager_session.h"

namespace tw {

void FilesConfiguration(ManagerSession& session);
void BulletinConfiguration(ManagerSession& session);

enum class SelectionKind { kFiles, kBulletins };

// The most items a one-byte map length can hold (255 bytes of 8 bits, less
// the byte that n div 8 + 1 adds).
inline constexpr int kMaxSelectionItems = 255 * 8 - 1;
// What the header's 16-bit block size can address.
inline constexpr size_t kMaxSelectionBlock = 0xFFFF;

// The block's maps one after another in conference order from its start,
// without gaps; the bytes after them are zero.
void CompactSelections(DoorConfig& config, SelectionKind kind, int highestConference);
// Gives conference c a map of n items (n div 8 + 1 bytes) unless its map is
// that long already: a new or longer map goes at the block's used end (the
// block is compacted first, and keeps the bits the shorter map had). False,
// changing nothing, when n is more than a map can hold or the block cannot
// address the map.
bool PrepareSelectionMap(DoorConfig& config, SelectionKind kind, int c, int n, int highestConference);
// A map with no bit set among its n items is dropped (length and offset 0).
void DropEmptySelectionMap(DoorConfig& config, SelectionKind kind, int c, int n);

// The list in which the sysop marks items: window rows 2 to 17; Space flips
// the item under the bar, Esc returns. lines[i][1] is the item's mark.
void SelectItems(ManagerSession& session, std::vector<std::string>& lines, DoorConfig& config, SelectionKind kind,
                 int c, int n);

}  // namespace tw
