/*
 * Turns host message headers, the caller's record and the board's settings into the fixed layouts
 * of a QWK packet. The block and index makers only fill memory and leave the writing to their
 * callers, while the Write functions put out data themselves. CONTROL.DAT is written from top to
 * bottom in one pass and its lines carry no labels, so the order of the Line calls is the file
 * format. A text file that cannot be opened is skipped without a report to the caller.
 */
#include "door/download/qwk_packet_files.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "door/call/call_monitor.h"
#include "door/call/display_file.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/download/control_commands.h"
#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/day_number.h"
#include "shared/dupe_index.h"
#include "shared/format.h"
#include "shared/le.h"
#include "shared/mbf.h"

namespace tw {

namespace {

// An allowance of exactly this value is written as a word instead of a number.
constexpr int16_t kUnlimitedAllowance = 32767;

// A number left-justified in its blank field, cut to the field's size: what
// "%-*ld" gives, without a printf for each of a message's three numbers.
void PutNumber(QwkBlock& block, size_t offset, size_t size, long value) {
  // Room for any 64-bit value with its sign; to_chars adds no terminator. The caller must have
  // blanked the field, since only the digits are copied: 42 in a field of 7 leaves five blanks,
  // and 12345678 is cut to "1234567".
  char digits[24];
  char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  std::memcpy(block.data() + offset, digits, std::min(size, static_cast<size_t>(end - digits)));
}

void CopyHostBytes(QwkBlock& block, size_t to, const MessageHeader& header, size_t from, size_t size) {
  std::memcpy(block.data() + to, header.bytes.data() + from, size);
}

// "C:\PCB\GEN\WELCOME" gives "WELCOME".
std::string FileNamePart(std::string_view path) {
  std::string p = TrimTrailingBlanks(path);
  // The colon counts as a separator too, so "C:WELCOME" gives "WELCOME". A path ending in a
  // separator gives an empty name.
  size_t cut = p.find_last_of("\\/:");
  return cut == std::string::npos ? p : p.substr(cut + 1);
}

bool CallerIsRecordOne(const DoorCall& call) { return call.user.user.RecordNumber() == 1; }

std::string DayNumberText(uint16_t dayNumber) {
  int month = 0, day = 0, years = 0;
  DayNumberToDate(dayNumber, month, day, years);
  // The remainder keeps the year at two digits: 2003 prints as 03.
  return Format("%02d-%02d-%02d", month, day, years % 100);
}

// Drops every line when the file did not open, so the code that builds CONTROL.DAT needs no check
// of its own.
class TextFile {
 public:
  explicit TextFile(DosFile file) : file_(std::move(file)) {}
  void Line(const std::string& text) {
    if (file_) file_.Write(text + "\n");
  }

 private:
  DosFile file_;
};

// Writes the display file's name line and copies it into the work directory.
void DisplayFileLine(DoorCall& call, TextFile& out, const std::string& path, CopiedCodes codes) {
  std::string name = FileNamePart(path);
  // The line goes out even when the name is empty, because the lines after it must keep their
  // positions; only the copy is skipped.
  out.Line(name);
  if (!name.empty()) CopyDisplayFile(call, codes, name, TrimTrailingBlanks(path));
}

// News goes in unless the board sends it only when it changed and the
// caller's last packet is later than it. A file whose time cannot be read is
// not there to send.
bool NewsWanted(DoorCall& call, const std::string& path) {
  if (!(call.host.flags & HostConfig::kNewsOnlyWhenChanged)) return true;
  std::optional<DirEntry> news = call.fs().Stat(TrimTrailingBlanks(path));
  if (!news) return false;
  // Equal times count as changed: news modified in the very second of the last packet is sent
  // again. LastPacketTime is set when a packet has been delivered.
  return int64_t{call.user.tpa.LastPacketTime()} <= news->modified;
}

// The closing part of CONTROL.DAT, one value to a line. An empty currentConference still takes up
// its line.
void WriteCallerLines(DoorCall& call, TextFile& out, const std::string& currentConference) {
  const HostUserRecord& u = call.user.user;
  out.Line("0");
  out.Line("25");
  out.Line(u.Name());
  out.Line(TrimTrailingBlanks(call.drop.FirstName()));
  out.Line(u.City());
  out.Line(u.BusinessPhone());
  out.Line(u.HomePhone());
  out.Line(Format("%d", u.SecurityLevel()));
  out.Line(DayNumberText(u.ExpiryDate()));
  out.Line(DayNumberText(u.LastDateOn()));
  out.Line(u.LastTimeOn());
  out.Line(Format("%d", u.NumberOfCalls()));
  out.Line(currentConference);
  // The totals are divided by 1000, but today's bytes further down by 1024.
  out.Line(Format("%ld", static_cast<long>(u.TotalDownloadBytes() / 1000)));
  out.Line(Format("%d", u.Downloads()));
  out.Line(Format("%ld", static_cast<long>(u.TotalUploadBytes() / 1000)));
  out.Line(Format("%d", u.Uploads()));
  out.Line(Format("%d", call.drop.MinutesAllowed()));
  out.Line(Format("%d", MinutesLeft(call, TimeWarnings::kQuiet)));
  out.Line(Format("%d", MinutesUsed(call)));
  long allowance = call.drop.DownloadAllowance();
  long kbToday = u.BytesToday() / 1024;
  // The unlimited marker must not enter the subtraction, so both lines get the word. Otherwise an
  // allowance of 500 with 307200 bytes today gives 500 and then 500 - 300 = 200.
  if (allowance == kUnlimitedAllowance) {
    out.Line("Unlimited ");
    out.Line("Unlimited ");
  } else {
    out.Line(Format("%ld", allowance));
    out.Line(Format("%ld", allowance - kbToday));
  }
  out.Line(Format("%ld", kbToday));
  LocalTime now = call.clock().LocalNow();
  out.Line(Format("%02d:%02d", now.hour, now.minute));
  out.Line(Format("%02d-%02d-%02d", now.month, now.day, now.year % 100));
  out.Line(call.identity.OwnerName());
  out.Line("0");
}

void AppendNewFilesTotal(DoorCall& call) {
  // Opened for appending, so the total lands below the list already in the file.
  DosFile f = DosFile::Open(call.fs(), "NEWFILES.DAT", kOpenWrite | kOpenCreate | kOpenAppend | kOpenText);
  if (f) f.Write(Format("\n\nTotal Files Found: %ld\n", static_cast<long>(call.packet.newFilesCount)));
}

void WriteControlLines(DoorCall& call) {
  TextFile out(DosFile::Open(call.fs(), "CONTROL.DAT", kOpenWrite | kOpenCreate | kOpenTruncate | kOpenText));
  for (int line = 1; line <= 5; ++line) out.Line(call.identity.IdentityLine(line));
  LocalTime start = call.clock().ToLocal(call.state.callStartTime);
  out.Line(Format("%02d-%02d-%04d,%02d:%02d:%02d", start.month, start.day, start.year, start.hour, start.minute,
                  start.second));
  // User record 1 goes out as SYSOP unless the host's flag asks for the real name.
  // WriteCallerLines writes the stored name in either case.
  bool shownAsSysop = CallerIsRecordOne(call) && !(call.host.flags & HostConfig::kUseRealSysopName);
  out.Line(shownAsSysop ? std::string("SYSOP") : call.user.user.Name());
  out.Line("");
  out.Line("0");
  out.Line("0");
  // QWK gives the number of conferences less one here: 12 usable conferences are written as 11.
  out.Line(Format("%d", call.state.usableConferences - 1));

  // The current conference is named only when it is one the caller may use.
  std::string currentConference;
  const int current = call.user.user.CurrentConference();
  for (const PacketConference& c : PacketConferences(call)) {
    out.Line(Format("%d", c.number));
    out.Line(c.name);
    if (c.number == current) currentConference = Format("(%d) %s", c.number, c.name.c_str());
  }

  DisplayFileLine(call, out, call.host.welcomeFile, CopiedCodes::kAnsi);
  if (NewsWanted(call, call.host.newsFile)) {
    DisplayFileLine(call, out, call.host.newsFile, CopiedCodes::kRemoved);
  } else {
    // Holds the place of the news name, so that the goodbye name stays on its own line.
    out.Line("");
  }
  DisplayFileLine(call, out, call.host.goodbyeFile, CopiedCodes::kAnsi);

  if (!call.user.tpa.NetSysop()) WriteCallerLines(call, out, currentConference);
}

}  // namespace

QwkBlock FirstBlock(bool networkSysop) {
  QwkBlock block;
  // Padding to 128 characters makes the text at least as long as the block, so the copy below
  // never reads past its end.
  std::string text = Format("%-128s", networkSysop ? kNetworkProducerNotice : kProducerNotice);
  std::memcpy(block.data(), text.data(), block.size());
  return block;
}

// Has to run before any message is written, since QWK readers expect the notice in the first
// block.
int WriteFirstBlock(DoorCall& call) {
  QwkBlock block = FirstBlock(call.user.tpa.NetSysop());
  return WriteRecord(call.packet.messages, block.data());
}

QwkBlock EmptyTextBlock() {
  QwkBlock block;
  block.fill(' ');
  block[0] = kQwkLineEnd;
  return block;
}

int32_t MakeQwkHeader(int conference, QwkBlock& block, const MessageHeader& header, bool networkSysop) {
  namespace q = qwk_field;
  // Everything after this writes over blanks; fields left alone, such as the password, stay blank.
  block.fill(' ');
  block[q::kStatus] = header.bytes[msghdr::kStatus];
  int32_t number = header.number();
  PutNumber(block, q::kNumber, q::kNumberSize, number);
  CopyHostBytes(block, q::kDate, header, msghdr::kDate, q::kDateSize);
  CopyHostBytes(block, q::kTime, header, msghdr::kTime, q::kTimeSize);
  CopyHostBytes(block, q::kTo, header, msghdr::kTo, q::kNameSize);
  CopyHostBytes(block, q::kFrom, header, msghdr::kFrom, q::kNameSize);
  CopyHostBytes(block, q::kSubject, header, msghdr::kSubject, q::kNameSize);
  if (int32_t ref = header.replyTo(); ref != 0) {
    PutNumber(block, q::kReplyTo, q::kReplyToSize, ref);
  }
  // A host count of 1 becomes 2, and whoever writes the message must then add EmptyTextBlock, or
  // the count would run into the next header. A count of 5 stays 5.
  PutNumber(block, q::kBlocks, q::kBlocksSize, std::max<int>(header.blockCount(), kMinQwkMessageBlocks));
  block[q::kActiveFlag] = header.activeFlag();
  // A binary number, unlike the text fields before it: conference 300 is stored as the bytes 44
  // and 1.
  le::PutU16(block.data() + q::kConference, static_cast<uint16_t>(conference));
  if (networkSysop) {
    const uint8_t* r = header.reserved();
    bool blanks = std::all_of(r, r + msghdr::kReservedSize, [](uint8_t b) { return b == ' '; });
    bool zeros = std::all_of(r, r + msghdr::kReservedSize, [](uint8_t b) { return b == 0; });
    // One differing byte is enough, so a mix of blanks and zeros sets the mark as well.
    if (!blanks && !zeros) block[q::kNetworkMark] = '*';
  }
  return number;
}

int32_t MakeQwkHeader(const DoorCall& call, int conference, QwkBlock& block, const MessageHeader& header) {
  return MakeQwkHeader(conference, block, header, call.user.tpa.NetSysop());
}

QwkIndexRecord MakeIndexRecord(uint32_t blockNumber, int conference) {
  QwkIndexRecord r{};
  // The clamp comes before the cast, because a block number above INT32_MAX would otherwise turn
  // negative.
  auto mbf = LongToMbf(static_cast<int32_t>(std::min<uint32_t>(blockNumber, INT32_MAX)));
  std::copy(mbf.begin(), mbf.end(), r.begin());
  // Only the low byte fits: conference 300 is recorded as 44, while the header block keeps the
  // full number.
  r[4] = static_cast<uint8_t>(conference & 0xFF);
  return r;
}

std::vector<PacketConference> PacketConferences(DoorCall& call) {
  std::vector<PacketConference> out;
  for (int c = 0; c < call.user.header.conferenceAreas; ++c) {
    if (!call.user.WorkBit(WorkField::kUsable, c)) continue;
    const ConferenceInfo info = call.conferences->GetConference(c);
    out.push_back({c, info.Name(), info.PrivateMessages(), info.Echo()});
  }
  // By now each entry owns its name as a std::string, so the list does not depend on what this
  // call lets go.
  call.conferences->GetConference(kReleaseConferences);
  return out;
}

std::string AreaLetters(const AreaFacts& facts) {
  std::string out;
  if (facts.selection & kConfSelected) {
    // kConfToAll matters only together with kConfOnlyToYou; without the latter the letter is 'a'.
    // Selected, own messages, public and echoed gives "awXE"; not selected, forced, private and
    // local gives "FPL".
    if (!(facts.selection & kConfOnlyToYou)) {
      out += 'a';
    } else {
      out += (facts.selection & kConfToAll) ? 'g' : 'p';
    }
  }
  if (facts.ownMessages) out += 'w';
  if (facts.forced) out += 'F';
  out += facts.privateOnly ? 'P' : 'X';
  out += facts.echo ? 'E' : 'L';
  return out;
}

void WriteToReaderFile(DoorCall& call) {
  if (!call.identity.qwke) return;
  DosFile f = DosFile::Open(call.fs(), "TOREADER.EXT", kOpenWrite | kOpenCreate | kOpenTruncate | kOpenText);
  if (!f) return;
  const bool netSysop = call.user.tpa.NetSysop();
  std::string text;
  for (const PacketConference& c : PacketConferences(call)) {
    AreaFacts facts;
    facts.selection = call.user.ConferenceFlags(c.number);
    // A network sysop is never shown a conference as forced.
    facts.forced = call.config.ConferenceFor(static_cast<size_t>(c.number)).ForceConference() && !netSysop;
    facts.ownMessages = call.user.tpa.OwnMessages();
    facts.privateOnly = c.privateOnly;
    facts.echo = c.echo;
    text += Format("AREA %d %s\n", c.number, AreaLetters(facts).c_str());
  }
  f.Write(text);
}

void WriteControlFile(DoorCall& call) {
  WriteControlLines(call);
  // The total is added only when the new-files list was made; otherwise this open would create
  // NEWFILES.DAT with nothing but a total.
  if (call.packet.newFilesListed) AppendNewFilesTotal(call);
}

void WriteDoorId(DoorCall& call) {
  DosFile f = DosFile::Open(call.fs(), "DOOR.ID", kOpenWrite | kOpenCreate | kOpenTruncate | kOpenText);
  if (!f) return;
  std::string text = Format("DOOR = Tarnwick\nVERSION = %s\nSYSTEM = %s\nCONTROLNAME = TARNWICK\n", kDoorIdVersion,
                            call.identity.IdentityLine(1).c_str());
  for (const ControlCommand& command : kControlCommands) {
    // A command without an advertised word gets no CONTROLTYPE line, so readers are not told of it
    // here.
    if (command.advertised != nullptr) text += Format("CONTROLTYPE = %s\n", command.advertised);
  }
  f.Write(text);
}

}  // namespace tw
