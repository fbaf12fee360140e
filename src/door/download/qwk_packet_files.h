// The files of a QWK packet that carry the mail and describe the board:
// MESSAGES.DAT (128-byte blocks: the first block, then each message's header
// block and text blocks), the 5-byte index records of "%03d.NDX" and
// PERSONAL.NDX, CONTROL.DAT and DOOR.ID. Everything is written into the
// current directory, the work directory while a packet is built.
//
// Header block (every byte not listed is a blank):
//
//     0  1 status               71 25 subject
//     1  7 message number       96 12 password (always blanks)
//     8  8 date "mm-dd-yy"     108  8 number replied to (blanks for none)
//    16  5 time "hh:mm"        116  6 blocks, header included
//    21 25 addressee           122  1 active flag
//    46 25 sender              123 u16 conference number
//                              127  1 network mark '*' (network sysop only)
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/message_header.h"
#include "shared/record_file.h"

namespace tw {

struct DoorCall;

inline constexpr size_t kQwkBlockSize = 128;
using QwkBlock = std::array<uint8_t, kQwkBlockSize>;

namespace qwk_field {
inline constexpr size_t kStatus = 0;
inline constexpr size_t kNumber = 1, kNumberSize = 7;
inline constexpr size_t kDate = 8, kDateSize = 8;
inline constexpr size_t kTime = 16, kTimeSize = 5;
inline constexpr size_t kTo = 21, kFrom = 46, kSubject = 71, kNameSize = 25;
inline constexpr size_t kPassword = 96, kPasswordSize = 12;
inline constexpr size_t kReplyTo = 108, kReplyToSize = 8;
inline constexpr size_t kBlocks = 116, kBlocksSize = 6;
inline constexpr size_t kActiveFlag = 122;
inline constexpr size_t kConference = 123;  // u16
inline constexpr size_t kNetworkMark = 127;
static_assert(kTo == kTime + kTimeSize && kFrom == kTo + kNameSize && kSubject == kFrom + kNameSize);
static_assert(kPassword == kSubject + kNameSize && kReplyTo == kPassword + kPasswordSize);
static_assert(kBlocks == kReplyTo + kReplyToSize && kActiveFlag == kBlocks + kBlocksSize);
static_assert(kNetworkMark + 1 == kQwkBlockSize);
}  // namespace qwk_field

inline constexpr size_t kQwkIndexRecordSize = 5;
using QwkIndexRecord = std::array<uint8_t, kQwkIndexRecordSize>;

// Record files of a packet build: records per buffer.
inline constexpr uint32_t kMessagesBufferRecords = LargeRunRecords(kQwkBlockSize);
inline constexpr uint32_t kQwkIndexBufferRecords = FullBufferRecords(kQwkIndexRecordSize);

// The first block of MESSAGES.DAT.
inline constexpr char kProducerNotice[] = "Produced by Tarnwick offline mail door";
inline constexpr char kNetworkProducerNotice[] = "Tarnwick and Vorn, The Logical Choice!";
QwkBlock FirstBlock(bool networkSysop);
// Writes it as the next record of the open MESSAGES.DAT; 0 or -1 as WriteRecord.
int WriteFirstBlock(DoorCall& call);

// Every message goes out with at least one text block: readers that walk
// MESSAGES.DAT by block count take the block after a lone header for its
// text. A host message without text gets this one, a line end and blanks.
inline constexpr int kMinQwkMessageBlocks = 2;
QwkBlock EmptyTextBlock();

// Fills block from the host header; returns the host message number. The
// block count is the host's unsigned count, so long messages stay whole, and
// at least kMinQwkMessageBlocks.
int32_t MakeQwkHeader(int conference, QwkBlock& block, const MessageHeader& header, bool networkSysop);
// The same, with the caller's network-sysop flag.
int32_t MakeQwkHeader(const DoorCall& call, int conference, QwkBlock& block, const MessageHeader& header);

// MBF block number of the message's header block and the conference's low byte.
QwkIndexRecord MakeIndexRecord(uint32_t blockNumber, int conference);

// A conference the packet describes: the conferences the caller may use, in
// number order. CONTROL.DAT lists them and TOREADER.EXT gives each an AREA
// line, from this one list, so the two never disagree (a reader stores the
// AREA lines by CONTROL.DAT's list).
struct PacketConference {
  int number = 0;
  std::string name;
  bool privateOnly = false;  // every message posted there is private
  bool echo = false;
};
std::vector<PacketConference> PacketConferences(DoorCall& call);

// CONTROL.DAT (lines ended CR LF), the copies of the welcome, news and
// goodbye files, and the closing total of NEWFILES.DAT when a new-files scan ran.
void WriteControlFile(DoorCall& call);

// TOREADER.EXT, unless the board's QWKE setting is off: "AREA <number>
// <letters>" (lines ended CR LF) for each packet conference. Letters: the
// subscription (a all, p mail to the caller, g mail to the caller and ALL;
// none when not selected), w when the caller's own messages come back, F
// forced, P private only or X public and private, E echo or L local.
void WriteToReaderFile(DoorCall& call);
struct AreaFacts {
  uint8_t selection = 0;  // the caller's conference flag byte
  bool forced = false;
  bool ownMessages = false;
  bool privateOnly = false;
  bool echo = false;
};
std::string AreaLetters(const AreaFacts& facts);

// DOOR.ID: how QWK readers learn to address control messages to the door.
inline constexpr char kDoorIdVersion[] = "2.00b27";  // the version text without its beta sign
void WriteDoorId(DoorCall& call);

}  // namespace tw
