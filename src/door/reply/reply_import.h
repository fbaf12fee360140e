// Reading the reply message file of a reply packet: the board identifier in
// its first block, then each reply (a header block and its text blocks),
// applied as a control message when addressed to the door, posted otherwise.
// The file is the caller's: a block count that is missing, absurd or runs
// past the end never puts the reader out of step or writes past the text
// buffer; a reply that cannot be posted whole is skipped whole.
#pragma once

#include <string_view>

namespace tw {

struct DoorCall;
class ReplyHeadersFile;

// The packet header block starts with the board identifier, matched whole:
// without regard to case, and followed by a blank, a NUL or the end of the
// block (so board DEMO does not take a packet made for DEMOBBS).
bool ReplyBoardIdMatches(std::string_view headerBlock, std::string_view boardId);

// Imports the reply message file of the work directory, with the packet's
// HEADERS.DAT if it has one; the number of messages posted. Everything
// posted is on the disk before the total is printed. The packet's TODOOR.EXT
// (areaFile, when it has one) is applied after the control messages, if the
// packet is the board's.
int ImportReplies(DoorCall& call, std::string_view messageFile, const ReplyHeadersFile* headers = nullptr,
                  std::string_view areaFile = {});

}  // namespace tw
