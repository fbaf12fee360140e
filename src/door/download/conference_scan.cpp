#include "door/download/conference_scan.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "door/call/caller_log.h"
#include "door/call/conference_access.h"
#include "door/call/door_call.h"
#include "door/call/logoff.h"
#include "door/call/output.h"
#include "door/download/new_files_scan.h"
#include "door/download/qwk_packet_files.h"
#include "platform/text.h"
#include "shared/format.h"
#include "shared/message_base.h"
#include "shared/text_numbers.h"

namespace tw {

namespace {

constexpr size_t kNameCompare = HostUserData::kPaddedNameLength;
constexpr size_t kSysopCompare = 5;

// The field equals text (blank-padded to n) over n characters, letter case aside.
bool FieldMatches(const MessageHeader& header, size_t offset, std::string_view text, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    uint8_t want = i < text.size() ? static_cast<uint8_t>(text[i]) : ' ';
    if (UpperAscii(header.bytes[offset + i]) != UpperAscii(want)) return false;
  }
  return true;
}

bool CallerIsRecordOne(const DoorCall& call) { return call.user.user.RecordNumber() == 1; }

bool FromCaller(const DoorCall& call, const MessageHeader& header) {
  return FieldMatches(header, msghdr::kFrom, call.user.paddedName, kNameCompare) ||
         (CallerIsRecordOne(call) && FieldMatches(header, msghdr::kFrom, "SYSOP", kSysopCompare));
}

int ToGroup(const DoorCall& call, int level, MessageHeader& header) {
  const std::string to = header.to();
  int result = kNotSelected;
  if (to == "@USER@                   ") {
    result = kGroupMail;
  } else {
    // "@%d-%d"; what is not read stays -999
    int levels[2] = {-999, -999};
    ReadSeparatedNumbers(std::string_view(to).substr(1), '-', levels);
    const int a = levels[0], b = levels[1];
    if (a == -999) return kNotSelected;
    bool inGroup = b == -999 ? a == level : a <= level && level <= b;
    if (inGroup) result = kGroupMail;
  }
  if (result == kGroupMail) header.SetTo(call.user.paddedName);
  return result;
}

int ByStatus(const DoorCall& call, int level, char status) {
  switch (status) {
    case ' ':
    case '-':
      return kGeneralMail;
    case '~':
    case '`':
      return level >= call.host.commentReadLevel ? kGeneralMail : kNotSelected;
    case '*':
    case '+':
      return level >= call.host.privateReadLevel ? kGeneralMail : kNotSelected;
    default:
      return kNotSelected;
  }
}

// A conference's line on the caller's screen. Its pieces are drawn on the
// local screen at once, and held for the line and sent as one write where
// nothing is shown between them (on a board of many small conferences each
// write to the line is a good part of a conference's cost); a conference
// with many messages to look at shows its start before the scan.
class ConferenceLine {
 public:
  // Every way out of the scan flushes: nothing is sent from a destructor.
  explicit ConferenceLine(DoorCall& call) : call_(call) {}
  ConferenceLine(const ConferenceLine&) = delete;
  ConferenceLine& operator=(const ConferenceLine&) = delete;

  void Add(std::string_view text) { PrintTextHeld(call_, text, held_); }
  // Shown now: something that takes time follows.
  void Flush() {
    if (!held_.empty()) SendHeld(call_, held_);
  }
  // The line is whole: it may wait to go out with the next conferences'.
  void Finish() {
    if (!held_.empty()) SendHeldLater(call_, held_);
  }

 private:
  DoorCall& call_;
  std::string held_;
};

// Up to this many messages to look at, a conference's line waits for its counts.
constexpr int32_t kHeldLineMessages = 100;

[[noreturn]] void CannotContinue(DoorCall& call, ConferenceLine& line, std::string_view logText) {
  line.Flush();
  PrintText(call, "Error!!\nTarnwick Cannot Continue...\n\n");
  LogLine(call, logText);
  Logoff(call, LogoffMode::kQuit);
}

std::string FlagsText(DoorCall& call, int conference) {
  if (call.config.ConferenceFor(static_cast<size_t>(conference)).ForceConference()) return "FORCE";
  uint8_t f = call.user.ConferenceFlags(conference);
  return Format(" %c%c%c ", (f & kConfOnlyToYou) ? 'Y' : ' ', (f & kConfToAll) ? 'A' : ' ',
                (f & kConfPriority) ? 'P' : ' ');
}

std::string NetworkName(const DoorCall& call, int conference) {
  size_t n = call.config.ConferenceFor(static_cast<size_t>(conference)).network;
  return n < call.config.networks.size() ? call.config.networks[n].name : std::string();
}

bool FilesToScan(DoorCall& call, const ConferenceConfig& cc) {
  return cc.fileMapLength != 0 && call.user.tpa.NewFilesScan();
}

bool BulletinsToScan(DoorCall& call, const ConferenceConfig& cc) {
  return cc.bulletinMapLength != 0 && call.user.tpa.BulletinScan();
}

// Whether ScanFilesAndBulletins has anything to do (and show) for the conference.
bool FilesOrBulletinsWaiting(DoorCall& call, int conference) {
  if (call.user.WorkBit(WorkField::kFilesScanned, conference)) return false;
  ConferenceConfig cc = call.config.ConferenceFor(static_cast<size_t>(conference));
  return FilesToScan(call, cc) || BulletinsToScan(call, cc);
}

// The new-files and bulletin scans of a conference run once per call.
void ScanFilesAndBulletins(DoorCall& call, int conference) {
  if (call.user.WorkBit(WorkField::kFilesScanned, conference)) return;
  ConferenceConfig cc = call.config.ConferenceFor(static_cast<size_t>(conference));
  if (FilesToScan(call, cc)) {
    PrintText(call, "@X0EScanning New Files...");
    ScanNewFiles(call, conference);
    EraseChars(call, 21);
    PrintTextColour(call);
  }
  if (BulletinsToScan(call, cc)) {
    PrintText(call, "@X0EScanning New Bulletins...");
    ScanBulletins(call, conference);
    EraseChars(call, 25);
    PrintTextColour(call);
  }
  call.user.SetWorkBit(WorkField::kFilesScanned, conference);
}

bool LimitReached(DoorCall& call, int32_t count, int32_t limit) {
  const PacketState& pk = call.packet;
  if (count >= limit) return true;
  if (pk.personalTotal >= call.state.params.maxMsgsPerConf) return true;
  // k x 8 blocks of 128 bytes make k kilobytes; formed in 32 bits so large limits hold.
  uint32_t k = call.user.tpa.PacketSizeLimit();
  return k != 0 && pk.nextBlockNumber >= k * 8u;
}

}  // namespace

int SelectMessage(DoorCall& call, int level, int conference, MessageHeader& header) {
  const UserTpaRecord& tpa = call.user.tpa;
  if (!tpa.OwnMessages() && FromCaller(call, header)) return kNotSelected;

  if (tpa.NetSysop()) {
    // Messages that the network sysop's own replies created do not go back.
    if (header.networkTag() == call.state.nameCheckCode) return kNotSelected;
    if (!header.IsEcho() && !call.config.ConferenceFor(static_cast<size_t>(conference)).IgnoreEcho()) {
      return kNotSelected;
    }
  }

  if (header.bytes[msghdr::kTo] == '@') return ToGroup(call, level, header);

  const std::string& name = call.user.paddedName;
  if (FieldMatches(header, msghdr::kTo, name, kNameCompare)) return kPersonalMail;
  if (CallerIsRecordOne(call) && FieldMatches(header, msghdr::kTo, "SYSOP", kSysopCompare)) return kPersonalMail;
  if (FieldMatches(header, msghdr::kFrom, name, kNameCompare)) return kGeneralMail;
  if (CallerIsRecordOne(call) && FieldMatches(header, msghdr::kFrom, "SYSOP", kSysopCompare)) return kGeneralMail;
  uint8_t flags = call.user.ConferenceFlags(conference);
  if ((flags & kConfToAll) && FieldMatches(header, msghdr::kTo, "ALL", kNameCompare)) return kGeneralMail;
  if (flags & kConfOnlyToYou) return kNotSelected;
  return ByStatus(call, level, header.status());
}

int32_t ScanConference(DoorCall& call, int conference, int32_t limit) {
  const int c = conference;
  const ConferenceInfo info = call.conferences->GetConference(c);
  const int level = CallerLevelIn(call, c, info);
  const bool netSysop = call.user.tpa.NetSysop();
  const std::string messageFile = info.MessageBase();

  // The counts come from the open the scan reads through: on a board of many
  // small conferences a second open of every base is a good part of the D.
  // A base that cannot be opened for both is read as before, and refused
  // only if there is something to scan.
  ConferenceLine line(call);
  MessageBaseReader base;
  base.messages = OpenMessageFile(call.records, call.fs(), messageFile);
  std::optional<BaseCounts> counts =
      base.messages.IsOpen() ? ReadBaseHeader(base.messages) : ReadBaseHeader(call.fs(), messageFile);
  if (!counts) CannotContinue(call, line, "Memory Error: InFile");
  const int32_t high = counts->high;
  const ScanStart start = StartScan(*counts, call.user.Pointer(c));
  int32_t p = start.pointer;
  call.user.SetPointer(c, p);

  const std::string flags = FlagsText(call, c);
  line.Add(Format("%5d  %-14s  @X02%-15s%s  ", c, info.Name().c_str(), NetworkName(call, c).c_str(),
                  call.host.textColour.c_str()));
  if (FilesOrBulletinsWaiting(call, c)) {
    line.Flush();
    ScanFilesAndBulletins(call, c);
  }
  line.Add(Format("%s  %6ld  %6ld  ", flags.c_str(), static_cast<long>(high), static_cast<long>(p)));
  if (p == high) {
    line.Add("     0       0\n");
    line.Finish();
    call.user.SetWorkBit(WorkField::kScanned, c);
    CloseMessageBase(base);
    return 0;
  }
  if (int64_t{high} - p > kHeldLineMessages) line.Flush();

  const std::string ndxName = Format("%03d.NDX", c);
  const bool held = call.packet.packedInternally;
  std::string heldIndex;
  RecordFile ndx;
  if (!netSysop && !held) {
    ndx = OpenOrCreateRecordFile(call.records, call.fs(), ndxName, kQwkIndexBufferRecords, kQwkIndexRecordSize);
    if (!ndx.IsOpen()) CannotContinue(call, line, "Memory Error: OutNdx");
    SeekRecord(ndx, 0);
  }
  if (!base.messages.IsOpen()) base.messages = OpenMessageFile(call.records, call.fs(), messageFile);
  base.index = OpenMessageIndex(call.records, call.fs(), messageFile);
  if (!base.messages.IsOpen()) CannotContinue(call, line, "Memory Error: InFile");
  if (!base.index.IsOpen()) CannotContinue(call, line, "Memory Error: InNdx");
  SeekRecord(base.index, start.indexRecord);

  PacketState& pk = call.packet;
  int32_t lastPacked = p;
  int32_t count = 0;
  int32_t personal = 0;
  bool limitEnd = false;
  // Message numbers and index records advance together; a short index ends
  // the scan as the high number would.
  while (p < high) {
    ++p;
    NextMessageResult next = ReadNextMessageHeader(base);
    if (next.kind == NextMessage::kEndOfIndex) break;
    if (next.kind != NextMessage::kMessage) continue;
    // Records that are not a whole message of this number are passed over.
    if (!LooksLikeMessageHeader(next.header, p, next.headerRecord, base.messages)) continue;
    MessageHeader& header = next.header;
    int r = SelectMessage(call, level, c, header);
    if (r == kNotSelected) continue;

    QwkBlock block;
    lastPacked = MakeQwkHeader(call, c, block, header);
    WriteRecord(pk.messages, block.data());
    if (!netSysop) {
      QwkIndexRecord entry = MakeIndexRecord(pk.nextBlockNumber, c);
      if (held) {
        heldIndex.append(reinterpret_cast<const char*>(entry.data()), entry.size());
      } else {
        WriteRecord(ndx, entry.data());
      }
      if (r > kGeneralMail) {
        WriteRecord(pk.personal, entry.data());
        ++personal;
        ++pk.personalTotal;
      }
    }
    ++pk.nextBlockNumber;
    pk.nextBlockNumber += CopyMessageText(base, header, pk.messages);
    if (header.blockCount() < kMinQwkMessageBlocks) {
      const QwkBlock empty = EmptyTextBlock();
      WriteRecord(pk.messages, empty.data());
      ++pk.nextBlockNumber;
    }
    // Marked received only once the packet reaches the caller.
    if (r == kPersonalMail)
      call.packets.receivedMarks[messageFile].push_back(ReceivedMark::Of(header, next.headerRecord));

    ++count;
    if (LimitReached(call, count, limit)) {
      limitEnd = true;
      break;
    }
  }

  if (limitEnd) {
    call.user.SetPointer(c, lastPacked);
  } else {
    call.user.SetWorkBit(WorkField::kScanned, c);
    call.user.SetPointer(c, info.PrivateMessages() ? lastPacked : high);
  }
  line.Add(Format("%6ld  %6ld\n", static_cast<long>(personal), static_cast<long>(count)));
  line.Finish();

  CloseMessageBase(base);
  if (netSysop) return count;
  if (held) {
    if (count == 0) {
      pk.heldIndexes.erase(ndxName);
    } else {
      pk.heldIndexes[ndxName] = std::move(heldIndex);
    }
  } else {
    CloseRecordFile(ndx);
    if (count == 0) call.fs().Delete(ndxName);
  }
  return count;
}

}  // namespace tw
