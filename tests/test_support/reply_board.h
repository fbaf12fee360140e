// A board for reply-posting tests: a ScanBoard whose caller (JOHN CALLER)
// may use conferences 0 to 3, on a remote line whose output the test reads,
// and helpers to post replies and read the bases back.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "board/reply_packet.h"
#include "door/reply/message_insert.h"
#include "door/reply/reply_header.h"
#include "shared/dupe_index.h"
#include "shared/message_base.h"
#include "test_support/scan_board.h"

namespace tw {

// The caller's reply with the usual fields filled in.
Reply CallerReply(int conference, std::string subject, std::vector<std::string> lines = {"Hello there."});
// The reply's header block as the import reads it.
ReplyHeader HeaderOf(const Reply& r);

struct ReplyBoard {
  DoorFixture f;
  ScanBoard board{f};
  FakeCallerLine& line = f.UseRemoteLine();

  ReplyBoard();
  // Posts one reply through InsertMessage with the given posting state.
  bool Post(ReplyPosting& posting, const Reply& reply);

  BaseCounts Counts(int c) const;
  // The index value (header record + 1) of message number n, or -1.
  int32_t IndexValue(int c, int32_t n) const;
  // The header of message number n, read through the index.
  MessageHeader Header(int c, int32_t n) const;
  std::string MessageFile(int c) const { return f.tmp.ReadFile("c/" + board.BaseFile(c)); }
  std::vector<DupeEntry> Dupes(int c) const;
  void WriteDupes(int c, const std::vector<DupeEntry>& entries) const;
  void CheckDupes(int c, int keepDays);
  uint16_t Today() const;
  std::vector<std::string> LogLines() const;
};

}  // namespace tw
