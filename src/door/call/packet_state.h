// What one packet build keeps while it runs (reset by each D command), and
// what the packets of a call share.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "shared/received_mark.h"
#include "shared/record_file.h"

namespace tw {

struct PacketState {
  int32_t total = 0;             // messages packed from all conferences
  int32_t remaining = 0;         // messages still allowed in this packet
  uint32_t nextBlockNumber = 2;  // block number the next MESSAGES.DAT block gets
  int32_t personalTotal = 0;     // PERSONAL.NDX records written
  int32_t newFilesCount = 0;
  int32_t bulletinCount = 0;
  bool newFilesListed = false;   // a new-files scan ran for this packet
  bool bulletinsListed = false;  // a bulletin list was found
  bool goodbye = false;          // end the call after a successful download
  int writeFailuresAtStart = 0;  // the work directory's count when the build began
  RecordFile messages;           // MESSAGES.DAT, open during the scan
  RecordFile personal;           // PERSONAL.NDX, not for a network sysop
  // The packet is packed by the built-in packer (decided once, when its
  // files are opened). Its conferences' indexes then go straight into the
  // archive instead of each being a file: on a board of many small
  // conferences, making those files was most of a conference's cost.
  bool packedInternally = false;
  std::map<std::string, std::string> heldIndexes;  // "001.NDX" -> its records
};

// Shared by the packets of one call.
struct CallPackets {
  std::string qwkPacketName;        // advances K, 0, 1, ... after each download
  uint16_t newestFileDate = 0;      // DOS packed date; starts as the caller's last scan date
  bool newFilesHeaderDone = false;  // NEWFILES.DAT's header is written once per run
  // A scan has changed the caller's record in memory (pointers, messages
  // read) and neither a delivered packet nor a reload has settled it: every
  // end of the call now reloads the stored record before logoff writes it.
  bool changesPending = false;
  // Messages of the packet in the work directory: counted as read again when
  // that packet is offered after a failed delivery (whose reload took them off).
  int32_t waitingPacketMessages = 0;
  // Personal mail of the packet in the work directory, by message file: marked
  // received when that packet is delivered, dropped when it is deleted.
  std::map<std::string, std::vector<ReceivedMark>> receivedMarks;
};

}  // namespace tw
