#include "door/reply/reply_import.h"

#include <vector>

#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/reply/control_message.h"
#include "door/reply/message_insert.h"
#include "door/reply/reply_header.h"
#include "door/reply/reply_headers_file.h"
#include "door/reply/todoor_file.h"
#include "platform/text.h"
#include "shared/format.h"
#include "shared/record_file.h"

namespace tw {

namespace {

constexpr uint32_t kReplyBufferRecords = FullBufferRecords(kQwkBlockSize);

std::string ConferenceName(DoorCall& call, std::optional<int> conference) {
  if (!conference || *conference < 0 || *conference > call.host.highestConference) return "";
  return call.conferences->GetConference(*conference).Name();
}

// A reply the reader cannot take as it is: the caller sees which, the log why.
void SkipReply(DoorCall& call, const ReplyHeader& reply, const char* shown, const char* logged) {
  std::optional<int> conference = reply.Conference();
  std::string to = PrintableField(reply.To(), qwk_field::kNameSize);
  PrintLiteral(call, Format("%-14s %-25s %s\a\n", ConferenceName(call, conference).c_str(), to.c_str(), shown));
  LogLine(call, Format("Reply Skipped: %s (%d) %s", TrimTrailingBlanks(to).c_str(), conference.value_or(-1), logged));
}

void FinishImport(DoorCall& call, ReplyPosting& posting, int inserted) {
  // Durability is what waits to the end, never a write: one flush of each
  // changed file, and only then the total.
  posting.ReportLocked(call);
  std::vector<std::string> unsaved = posting.Sync(call.fs());
  if (!unsaved.empty()) {
    PrintText(call, "\n@X0CError Saving Messages to Disk!!\a\a\n");
    PrintTextColour(call);
    for (const std::string& name : unsaved) LogLine(call, "Error Saving to Disk: " + name);
  } else {
    PrintFormat(call, "\nInserted total of %d Messages...\n", inserted);
  }
  if (posting.dupesKilled != 0) {
    PrintFormat(call, "Number of Dupes Killed: %d\n\n", posting.dupesKilled);
  } else {
    PrintText(call, "\n");
  }
  LogLine(call, Format("Inserted Messages: %d  Dupes Killed: %d", inserted, posting.dupesKilled));
}

// The blocks after a reply's header, read on from it into the text buffer;
// the caller has checked that they are in the file and fit the buffer.
std::span<const uint8_t> ReadReplyText(RecordFile& file, size_t blocks, std::vector<uint8_t>& text) {
  for (size_t i = 0; i < blocks; ++i) ReadRecord(file, text.data() + i * kQwkBlockSize);
  return {text.data(), blocks * kQwkBlockSize};
}

}  // namespace

bool ReplyBoardIdMatches(std::string_view headerBlock, std::string_view boardId) {
  if (boardId.empty() || !EqualsIgnoreCase(headerBlock.substr(0, boardId.size()), boardId)) return false;
  if (headerBlock.size() == boardId.size()) return true;
  char next = headerBlock[boardId.size()];
  return next == ' ' || next == '\0';
}

int ImportReplies(DoorCall& call, std::string_view messageFile, const ReplyHeadersFile* headers,
                  std::string_view areaFile) {
  RecordFile file = OpenRecordFile(call.records, call.fs(), messageFile, kReplyBufferRecords, kQwkBlockSize);
  if (!file.IsOpen()) {
    // The caller's file, not the door's: it fails the packet, not the call.
    LogLine(call, "Memory Error: InFile");
    PrintText(call, "Error with Packet!\a\a\nCannot Insert Messages\n\n");
    return 0;
  }
  const uint64_t total = file.RecordsInFile();
  QwkBlock first{};
  SeekRecord(file, 0);
  if (ReadRecord(file, first.data()) != 0 ||
      !ReplyBoardIdMatches(std::string_view(reinterpret_cast<const char*>(first.data()), first.size()),
                           call.identity.ReplyBoardId())) {
    CloseRecordFile(file);
    LogLine(call, "Error with Packet, Wrong BBS_ID");
    PrintText(call, "Error with Packet\a\a\nCannot Insert Messages...\n\n");
    return 0;
  }
  PrintText(call, "Conf           To                        Subject\n");

  CallerLogKeptOpen log(call);
  ReplyPosting posting;
  std::vector<uint8_t> text(kReplyTextBufferBytes);
  int inserted = 0;
  uint64_t at = 1;
  while (at < total) {
    ReplyHeader reply;
    SeekRecord(file, static_cast<uint32_t>(at));
    if (ReadRecord(file, reply.block.data()) != 0) break;
    const std::optional<int> blocks = reply.Blocks();
    if (!blocks || *blocks < 1) {
      // Nothing says where the next reply starts: take the header alone.
      SkipReply(call, reply, "BAD HEADER!", "Bad Block Count");
      at += 1;
      continue;
    }
    const uint64_t count = static_cast<uint64_t>(*blocks);
    if (at + count > total) {
      SkipReply(call, reply, "TOO LONG!", "Too Long");
      break;
    }
    // The host header's one-byte count is the tighter bound: what it allows fits the text buffer.
    static_assert(kMaxHostBlocks - 1 <= kMaxReplyTextBlocks);
    if (*blocks > kMaxHostBlocks) {
      SkipReply(call, reply, "TOO LONG!", "Too Long");
      at += count;
      continue;
    }
    std::span<const uint8_t> replyText = ReadReplyText(file, count - 1, text);
    if (reply.IsControlMessage()) {
      HandleControlMessage(call, reply);
    } else if (InsertMessage(call, posting, reply, replyText,
                             headers != nullptr ? headers->Find(at * kQwkBlockSize) : nullptr)) {
      ++inserted;
    }
    at += count;
  }
  CloseRecordFile(file);
  if (!areaFile.empty()) ApplyToDoorFile(call, areaFile);
  call.conferences->Release();
  FinishImport(call, posting, inserted);
  return inserted;
}

}  // namespace tw
