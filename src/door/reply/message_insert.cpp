/*
 * Posts a reply into the message base of its conference. InsertMessage settles rights, text and
 * addressee first, gets the base's open files from ReplyPosting, takes the lock and leaves the
 * file work to PostLocked, whose Locked result carries what has to be told across the unlock. A
 * ReplyPosting::Base lasts as long as its ReplyPosting, so a base that one reply finds locked or
 * damaged turns later replies away. Sync and ReportLocked read those same records and belong after
 * the last InsertMessage.
 */
#include "door/reply/message_insert.h"

#include <cstring>

#include "door/call/call_monitor.h"
#include "door/call/caller_log.h"
#include "door/call/conference_access.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "platform/text.h"
#include "shared/day_number.h"
#include "shared/format.h"
#include "shared/le.h"
#include "shared/message_base.h"
#include "shared/message_base_append.h"
#include "shared/message_base_lock.h"

namespace tw {

namespace {

constexpr char kNoEchoPrefix[] = "NE:";
constexpr size_t kNoEchoPrefixSize = 3;

// What C's strncpy does: bytes up to the field's size, stopping at a NUL in
// the source; the rest of the field then holds NULs.
void BoundedCopy(MessageHeader& h, size_t offset, size_t size, std::string_view source) {
  size_t n = 0;
  for (; n < size && n < source.size() && source[n] != '\0'; ++n) h.bytes[offset + n] = static_cast<uint8_t>(source[n]);
  for (; n < size; ++n) h.bytes[offset + n] = 0;
}

bool NoEchoSubject(std::string_view subject) {
  return EqualsIgnoreCase(subject.substr(0, kNoEchoPrefixSize), kNoEchoPrefix);
}

// Cuts at the NUL before trimming, so blanks that stood in front of the NUL go too and a
// blank-padded name equals a NUL-padded one.
std::string TrimName(std::string_view name) { return TrimTrailingBlanks(CutAtNul(name)); }

// What happened to a reply under the lock, told once the lock is gone.
enum class Outcome { kPosted, kDuplicate, kShortFile, kWriteFailed, kRestoreFailed };

// The outcome starts as a failure, so a path that forgets to set it cannot pass for a posted
// reply.
struct Locked {
  Outcome outcome = Outcome::kWriteFailed;
  MessageHeader header;
  bool dupeWriteFailed = false;
  std::optional<uint32_t> stray;  // records past the last message that are not the door's
};

// Everything a reply does to the files of its base, under the base's lock:
// the counts as they are now, the duplicate check, the append (records,
// index entry, counts) and then the duplicate entry.
// The duplicate check looks at the reply as sent, the append writes it as posted.
Locked PostLocked(DoorCall& call, ReplyPosting::Base& base, const ReplyHeader& reply, std::span<const uint8_t> text,
                  const PostedReply& posted, const ConferenceInfo& info, bool checkDupes, int keepDays,
                  const LocalTime& now) {
  Locked r;
  MessageBaseAppender appender(base.messages, base.index);
  // Another node may have appended since the files were opened, so the counts are read again under
  // the lock before a number is taken from them.
  if (appender.Refresh() != AppendResult::kAppended) {
    r.outcome = Outcome::kShortFile;
    return r;
  }
  // Told once per base and upload: InsertMessage sets strayReported after the unlock, and later
  // replies then leave stray empty.
  if (appender.stray() && !base.strayReported) r.stray = appender.stray();
  const std::string dupeFile = DupeIndexFileName(base.messageFile);
  DupeEntry entry;
  bool record = false;
  if (checkDupes) {
    // The day number takes years since 1900, so 2024 goes in as 124.
    entry = ReplyDupeEntry(reply, text, DayNumber(now.month, now.day, now.year - 1900));
    DuplicateIndex::Look look = base.dupes.CheckDuplicate(call.fs(), dupeFile, entry, keepDays);
    if (look == DuplicateIndex::Look::kDuplicate) {
      r.outcome = Outcome::kDuplicate;
      return r;
    }
    // An unreadable index does not stop the post, but nothing is recorded in it either.
    record = look == DuplicateIndex::Look::kNew;
  }

  const int32_t number = appender.NextNumber();
  r.header = BuildHostHeader(call, number, posted.header, info, now);
  // Header and text go to the appender as one run of bytes, the header record first.
  std::vector<uint8_t> records(r.header.bytes.begin(), r.header.bytes.end());
  records.insert(records.end(), posted.text.begin(), posted.text.end());
  AppendResult appended = appender.Append(number, records, true);
  if (appended != AppendResult::kAppended) {
    // A failed append has been undone (the undo is flushed with the rest).
    if (appended != AppendResult::kBadRecords && appended != AppendResult::kBadNumber) base.posted = true;
    // A failed undo is kept apart from a plain write failure because InsertMessage then closes the
    // base to the rest of the upload.
    r.outcome = appended == AppendResult::kRestoreFailed ? Outcome::kRestoreFailed : Outcome::kWriteFailed;
    return r;
  }
  base.posted = true;
  if (record) {
    // A new index gets the base's mode and group, whatever this process's umask.
    std::optional<FileModel> model = base.messages.Model();
    // The message is already in the base here, so a failed index write is noted without changing
    // the outcome; the reply still counts as posted.
    if (!base.dupes.Record(call.fs(), dupeFile, entry, model ? &*model : nullptr)) r.dupeWriteFailed = true;
  }
  r.outcome = Outcome::kPosted;
  return r;
}

void ReportLockFailure(DoorCall& call, const LockFailure& failure, LockStep step) {
  std::string line = LockErrorLine(failure, step);
  PrintText(call, line + "\n");
  LogLine(call, line);
}

}  // namespace

// Expects the header PrepareReply made, whose addressee, subject and block count already match the
// text to be written. Fields not set here keep what MessageHeader::Blank() gave them.
MessageHeader BuildHostHeader(const DoorCall& call, int32_t number, const ReplyHeader& reply,
                              const ConferenceInfo& conference, const LocalTime& now) {
  const bool netSysop = call.user.tpa.NetSysop();
  MessageHeader h = MessageHeader::Blank();
  h.SetStatus(conference.PrivateMessages() ? '*' : UnreceivedForm(reply.Status()).value_or('*'));
  h.SetNumber(number);
  std::string_view reference = reply.Field(qwk_field::kReplyTo, qwk_field::kReplyToSize);
  std::optional<int> referenceNumber = ScanNumberField(reply.block, qwk_field::kReplyTo, qwk_field::kReplyToSize);
  // A blank reference, or one without digits, becomes 0, meaning the message refers to no other.
  h.SetReplyTo(reference == std::string_view("        ") || !referenceNumber ? 0 : *referenceNumber);
  h.SetBlockCount(static_cast<uint8_t>(reply.Blocks().value_or(1) & 0xFF));
  if (netSysop) {
    // Date and time are filled by one copy, which relies on the two fields being adjacent in both
    // headers.
    BoundedCopy(h, msghdr::kDate, msghdr::kDateSize + msghdr::kTimeSize,
                reply.Field(qwk_field::kDate, qwk_field::kDateSize + qwk_field::kTimeSize));
  } else {
    // There is no separator between date and time because the copy runs across both fields: 5
    // March 2024, 9:07 gives "03-05-2409:07".
    std::string stamp = Format("%02d-%02d-%02d%02d:%02d", now.month, now.day, now.year % 100, now.hour, now.minute);
    BoundedCopy(h, msghdr::kDate, msghdr::kDateSize + msghdr::kTimeSize, stamp);
  }
  BoundedCopy(h, msghdr::kTo, msghdr::kNameSize, reply.To());
  BoundedCopy(h, msghdr::kFrom, msghdr::kNameSize, reply.From());
  const std::string_view subject = reply.Subject();
  const bool noEcho = NoEchoSubject(subject);
  if (noEcho) {
    // "NE:Meeting" is stored as "Meeting". With the prefix gone at most 22 of the 25 bytes can be
    // filled; the last three stay as Blank() left them.
    BoundedCopy(h, msghdr::kSubject, msghdr::kNameSize - kNoEchoPrefixSize, subject.substr(kNoEchoPrefixSize));
  } else {
    BoundedCopy(h, msghdr::kSubject, msghdr::kNameSize, subject);
  }
  BoundedCopy(h, msghdr::kPassword, msghdr::kPasswordSize, reply.Field(qwk_field::kPassword, msghdr::kPasswordSize));
  h.SetNetworkTag(call.state.nameCheckCode);
  h.SetActiveFlag(kMessageActive);
  h.SetEcho(conference.Echo() && !noEcho);
  h.bytes[kMessageRecordSize - 1] = netSysop ? reply.block[qwk_field::kNetworkMark] : ' ';
  return h;
}

// Returns a pointer into the map, which stays good while other conferences are added because
// std::map does not move its elements. A failed open leaves the entry behind without its files, so
// the next reply to that conference tries again.
ReplyPosting::Base* ReplyPosting::Open(DoorCall& call, int conference, const std::string& messageFile) {
  auto [it, added] = bases_.try_emplace(conference);
  Base& base = it->second;
  // Reuse needs both files open and the same file name; otherwise the files are opened afresh,
  // while the entry's skip state and counts stay.
  if (!added && base.messages && base.index && base.messageFile == messageFile) return &base;
  base.messageFile = messageFile;
  base.messages = OpenMessageFileForUpdate(call.fs(), messageFile);
  if (!base.messages) {
    LogLine(call, "Error Opening File: MsgFile");
    return nullptr;
  }
  base.index = DosFile::Open(call.fs(), IndexFileName(messageFile), kOpenReadWrite);
  if (!base.index) {
    LogLine(call, "Error Opening File: FpNdx");
    return nullptr;
  }
  return &base;
}

std::vector<std::string> ReplyPosting::Sync(const DosFileSystem& fs) {
  std::vector<std::string> failed;
  for (auto& [conference, base] : bases_) {
    // A base that was opened but never written is passed over, as there is nothing of this upload
    // to flush.
    if (base.posted) {
      if (!base.messages.SyncData()) failed.push_back(base.messageFile);
      if (!base.index.SyncData()) failed.push_back(IndexFileName(base.messageFile));
    }
    if (base.dupes.changed()) {
      std::string name = DupeIndexFileName(base.messageFile);
      // DuplicateIndex keeps no file open between calls, so the index is opened again by name.
      // Read access is enough, since a sync covers the file's data and not just what this handle
      // wrote. An index that cannot be opened counts as failed.
      DosFile dupes = DosFile::Open(fs, name, kOpenRead);
      if (!dupes || !dupes.SyncData()) failed.push_back(name);
    }
  }
  return failed;
}

void ReplyPosting::ReportLocked(DoorCall& call) const {
  for (const auto& [conference, base] : bases_) {
    // Damaged bases are left out because InsertMessage reported them when the damage happened.
    if (base.skip != Skip::kLocked) continue;
    std::string line = Format("%d %s to %s Not Posted (Base Locked)", base.notPosted,
                              base.notPosted == 1 ? "Reply" : "Replies", base.name.c_str());
    PrintText(call, line + "\n");
    LogLine(call, line);
  }
}

bool MaySendToGroup(DoorCall& call, int conference, const ConferenceInfo& info) {
  return call.state.sysopCaller || call.user.tpa.NetSysop() ||
         CallerLevelIn(call, conference, info) >= call.host.sysopLevel;
}

// Works in a fixed order: refusals that need no file, then the text and addressee, then the base,
// the lock and the append, and finally the messages. Everything that can be prepared is done
// before the lock is taken, which keeps the time other nodes wait short.
bool InsertMessage(DoorCall& call, ReplyPosting& posting, const ReplyHeader& reply, std::span<const uint8_t> text,
                   const ReplyFields* section) {
  const std::optional<int> conferenceNumber = reply.Conference();
  // The range is checked first because the number is used below to look up the caller's flags and
  // the conference's configuration.
  if (!conferenceNumber || *conferenceNumber < 0 || *conferenceNumber > call.host.highestConference) return false;
  const int conf = *conferenceNumber;
  HostUserData& user = call.user;
  // The sysop skips both tests. A network sysop still needs a usable conference but may post under
  // other names; anyone else must send under the name of the call.
  if (!call.state.sysopCaller) {
    if (!user.WorkBit(WorkField::kUsable, conf)) return false;
    if (!user.tpa.NetSysop() && !EqualsIgnoreCase(TrimName(reply.From()), TrimName(call.drop.FullName()))) {
      return false;
    }
  }
  if (reply.Killed()) return false;
  const PostedReply posted = PrepareReply(reply, text, section);
  const ConferenceInfo info = call.conferences->GetConference(conf);
  const std::string confName = info.Name();
  const std::string to = PrintableField(posted.header.To(), qwk_field::kNameSize);
  // Tested on the prepared addressee, not the sent header, because HEADERS.DAT or a "To:" line may
  // have put a group address there.
  if (posted.to.starts_with('@') && !MaySendToGroup(call, conf, info)) {
    PrintLiteral(call, Format("%-14s %-25s NOT ALLOWED!\a\n", confName.c_str(), to.c_str()));
    LogLine(call, Format("Group Address Refused: %s (%d)", TrimTrailingBlanks(to).c_str(), conf));
    return false;
  }
  // A conference the caller posts in becomes selected for the caller's own mail.
  if (!(user.ConferenceFlags(conf) & kConfSelected)) {
    // This happens before the base is opened, so the selection stays even when the post then
    // fails. A conference already selected keeps its flags as they are.
    user.SetConferenceFlags(conf, static_cast<uint8_t>(user.ConferenceFlags(conf) | kConfSelected | kConfOnlyToYou));
  }
  const ConferenceConfig cc = call.config.ConferenceFor(static_cast<size_t>(conf));
  const std::string messageFile = info.MessageBase();

  ReplyPosting::Base* base = posting.Open(call, conf, messageFile);
  if (base == nullptr) return false;
  if (base->skip != ReplyPosting::Skip::kNone) {
    // Replies after the first are counted here without trying the lock again, for the line
    // ReportLocked prints.
    if (base->skip == ReplyPosting::Skip::kLocked) ++base->notPosted;
    return false;
  }
  // Read once, so the duplicate check's day and the header's stamp agree; it is the time before
  // any wait for the lock.
  const LocalTime now = call.clock().LocalNow();

  // A lost call or the host's stop ends the wait; once ending, every reply still tries its lock once.
  RecordLockGuard lock = LockMessageBase(base->messages, call.host, call.clock(), [&call] { return CallEnding(call); });
  if (!lock.Held()) {
    ReportLockFailure(call, *lock.failure(), LockStep::kLock);
    std::string line = "Lock Failed: " + messageFile;
    PrintText(call, line + "\n");
    LogLine(call, line);
    // Whoever holds it may hold it for hours: the base's other replies are not waited for.
    if (lock.failure()->HeldByAnother()) {
      base->skip = ReplyPosting::Skip::kLocked;
      base->name = conf == 0 ? "Main Board" : confName;
      // Counts this reply itself; those that follow add to it above.
      base->notPosted = 1;
    }
    if (lock.stopped()) CheckCarrier(call);
    return false;
  }
  Locked done = PostLocked(call, *base, reply, text, posted, info, cc.CheckDupes(), cc.DaysToKeep(), now);
  // Unlocked by hand rather than at the end of the function, so that a slow caller's screen or the
  // log does not hold up other nodes.
  std::optional<LockFailure> unlockFailure = lock.Unlock();
  if (done.stray) {
    base->strayReported = true;
    LogLine(call, Format("Message Base Needs Packing: %s, Record %lu", messageFile.c_str(),
                         static_cast<unsigned long>(*done.stray)));
  }

  switch (done.outcome) {
    case Outcome::kPosted:
      break;
    case Outcome::kDuplicate:
      PrintLiteral(call, Format("%-14s %-25s DUPLICATE!\a\n", confName.c_str(), to.c_str()));
      ++posting.dupesKilled;
      break;
    // The caller sees no line for this outcome; it goes to the log alone.
    case Outcome::kShortFile:
      LogLine(call, "Error Opening File: MsgFile");
      break;
    case Outcome::kWriteFailed:
    case Outcome::kRestoreFailed:
      PrintLiteral(call, Format("%-14s %-25s NOT POSTED!\a\n", confName.c_str(), to.c_str()));
      LogLine(call, "Error Writing File: " + messageFile);
      break;
  }
  if (done.outcome == Outcome::kRestoreFailed) {
    // The base may hold part of this reply: nothing more goes into it in this upload.
    base->skip = ReplyPosting::Skip::kDamaged;
    std::string line = "Error Restoring File: " + messageFile + " - Its Remaining Replies Not Posted";
    PrintText(call, line + "\n");
    LogLine(call, line);
  }
  // A failed unlock is reported but does not undo anything: a reply that was posted still returns
  // true.
  if (unlockFailure) {
    ReportLockFailure(call, *unlockFailure, LockStep::kUnlock);
    LogLine(call, Format("UnLock Failed: %s - %d", messageFile.c_str(), unlockFailure->systemErrno));
  }
  if (done.outcome != Outcome::kPosted) return false;
  if (done.dupeWriteFailed) LogLine(call, "Error Writing File: " + DupeIndexFileName(messageFile));

  const int32_t number = done.header.number();
  // A status byte the host does not know was posted as private: the caller is told.
  const bool madePrivate = !info.PrivateMessages() && !UnreceivedForm(reply.Status());
  // Shows addressee and subject from the header as stored, so the caller sees the cut values and
  // no "NE:" prefix.
  PrintLiteral(
      call,
      Format("%-14s %-25s %-25s%s\n", confName.c_str(), PrintableField(done.header.to(), msghdr::kNameSize).c_str(),
             PrintableField(done.header.subject(), msghdr::kNameSize).c_str(), madePrivate ? " (Private)" : ""));
  if (posted.linesLeftOut) {
    PrintLiteral(call, Format("%-14s Full Subject and Name Left Out: Too Long\n", ""));
  }
  if (conf == 0) {
    LogLine(call, Format("Message Left: Main Board # %ld thru Tarnwick", static_cast<long>(number)));
  } else {
    LogLine(call,
            Format("Message Left: %s (%d) # %ld thru Tarnwick", confName.c_str(), conf, static_cast<long>(number)));
  }
  return true;
}

}  // namespace tw
