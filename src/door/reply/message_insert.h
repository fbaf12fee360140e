// Posting one reply into the host's message base of its conference: the
// caller's rights, the duplicate check, the host header, and the append,
// all of a reply's file work under one lock of that base. While the lock is
// held nothing is printed, logged or read from the caller; the reply's lines
// come after the unlock.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "door/reply/duplicate_check.h"
#include "door/reply/posted_reply.h"
#include "door/reply/reply_header.h"
#include "platform/clock.h"
#include "platform/dos_file.h"
#include "shared/conference_table.h"
#include "shared/message_header.h"

namespace tw {

struct DoorCall;

// The host header of a new message from a reply: the reply's status as the
// host knows it (a received form as the unreceived one; '*' for any byte the
// host's table lacks, and in a private conference), number, reference, block count, the date and time
// of posting (a network sysop's reply keeps its own), addressee, sender,
// subject without an "NE:" prefix (which also keeps the echo flag off),
// password, the call's name check code, active and, for a network sysop,
// the reply's network tag byte.
MessageHeader BuildHostHeader(const DoorCall& call, int32_t number, const ReplyHeader& reply,
                              const ConferenceInfo& conference, const LocalTime& now);

// The message bases one upload posts into, each opened once, and what was
// changed, so that everything is flushed to the disk once at the end.
class ReplyPosting {
 public:
  // Why the rest of an upload's replies to a base are not tried.
  enum class Skip {
    kNone,
    kLocked,   // its lock was not had once: another program holds it
    kDamaged,  // a failed append could not be undone
  };
  struct Base {
    std::string messageFile;
    DosFile messages;
    DosFile index;
    DuplicateIndex dupes;
    bool posted = false;  // the message file and index were written
    bool strayReported = false;
    Skip skip = Skip::kNone;
    int notPosted = 0;  // replies not posted for the lock (the first included)
    std::string name;   // of its conference, for the count of them
  };

  // The base of a conference, opened read-write the first time; null (and
  // the caller log told which file) when the message file or its index
  // cannot be opened so.
  Base* Open(DoorCall& call, int conference, const std::string& messageFile);

  // fdatasync of every changed message file, index and duplicate index. The
  // files that could not be flushed.
  std::vector<std::string> Sync(const DosFileSystem& fs);

  // A line for every base whose lock held replies back, printed and logged:
  // "12 Replies to Main Board Not Posted (Base Locked)".
  void ReportLocked(DoorCall& call) const;

  int dupesKilled = 0;

 private:
  std::map<int, Base> bases_;
};

// The reply (its header and (blocks - 1) x 128 bytes of text, and its
// HEADERS.DAT section if it has one) posted into its conference. True when
// posted; false when refused (rights, a killed reply, a group address from a
// caller who may not send one), a duplicate (counted in posting.dupesKilled)
// or a failure.
bool InsertMessage(DoorCall& call, ReplyPosting& posting, const ReplyHeader& reply, std::span<const uint8_t> text,
                   const ReplyFields* section = nullptr);

// An addressee beginning with '@' reaches every caller the scan's group
// rules select: only the sysop, a network sysop or a caller at the host's
// sysop level in the conference may send one.
bool MaySendToGroup(DoorCall& call, int conference, const ConferenceInfo& info);

}  // namespace tw
