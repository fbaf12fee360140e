// Marking a message received by its addressee, done when the packet holding
// it reaches the caller, long after the scan read the header. By then the
// host or another node may have killed, edited, packed or renumbered the
// base, so a mark re-reads its header under the base lock and changes only
// the three fields marking owns: the status byte and the received date and
// time. Nothing else of the header is written back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/clock.h"
#include "platform/dos_path.h"
#include "platform/record_lock.h"
#include "shared/host_config.h"
#include "shared/message_header.h"

namespace tw {

// What the scan knew of a message it packed for its addressee.
struct ReceivedMark {
  uint32_t headerRecord = 0;  // record of the header in the message file
  int32_t number = 0;
  std::array<uint8_t, msghdr::kNameSize> addressee{};  // the To field as read

  static ReceivedMark Of(const MessageHeader& header, uint32_t headerRecord);
};

// Marks the header if it still is the mark's message (same number, same
// addressee) and its status has a received form it does not yet have: true
// when it changed.
bool ApplyMark(MessageHeader& header, const ReceivedMark& mark, int32_t yymmdd, std::string_view time);

struct MarkingResult {
  int marked = 0;
  int skipped = 0;        // no longer the message, already received, or not in the file
  bool unopened = false;  // the message file could not be opened for writing
  bool writeFailed = false;
  std::optional<LockFailure> lockFailure;    // the lock was not had: nothing marked
  std::optional<LockFailure> unlockFailure;  // marked, but the unlock failed
};

// Applies the marks of one message file under its lock (taken, with the
// host's retry time, as posting takes it). Prints and logs nothing: the
// caller reports the result once the lock is gone.
MarkingResult MarkReceived(const DosFileSystem& fs, std::string_view messageFile, std::span<const ReceivedMark> marks,
                           const HostConfig& host, Clock& clock, int32_t yymmdd, std::string_view time);

}  // namespace tw
