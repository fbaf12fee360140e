#include "door/reply/reply_upload.h"

#include <optional>
#include <string>
#include <vector>

#include "door/call/call_monitor.h"
#include "door/call/caller_log.h"
#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "door/call/status_line.h"
#include "door/call/work_dir.h"
#include "door/download/pointer_file.h"
#include "door/external/external_command.h"
#include "door/external/file_copy.h"
#include "door/external/protocol_choice.h"
#include "door/external/transfer_line.h"
#include "door/reply/reply_headers_file.h"
#include "door/reply/reply_import.h"
#include "door/reply/todoor_file.h"
#include "platform/text.h"
#include "platform/work_directory.h"
#include "shared/format.h"

namespace tw {

namespace {

constexpr int kSourceLength = 35;

enum class Received { kYes, kNo, kTooLarge, kStopped };

void TooLarge(DoorCall& call, int64_t limit) {
  PrintFormat(call, "\n\n@X0CReply Packet Too Large: More than %lld Bytes!\a\a\n", static_cast<long long>(limit));
  PrintTextColour(call);
  LogLine(call, Format("Reply Packet Too Large: More than %lld Bytes", static_cast<long long>(limit)));
}

void PacketError(DoorCall& call, const std::string& logText) {
  LogLine(call, logText);
  PrintText(call, "Error with Packet!\a\a\nCannot Insert Messages\n\n");
}

// A local login copies the packet from a directory the sysop names, with the
// refusals of the local download: the directory must be one of a mapped
// drive, and the packet a regular file there.
Received CopyFromDirectory(DoorCall& call) {
  const std::string& location = call.config.general.localUploadsDir;
  const std::string& name = call.identity.ReplyPacketName();
  PrintFormat(call, "\n\nWhere is the Packet now\nEnter=[%s]? ", location.c_str());
  std::string answer = ReadLine(call, kSourceLength);
  std::string dir = answer.empty() ? location : answer + "\\";
  DosFileSystem& fs = call.fs();
  std::optional<DirEntry> source;
  if (!dir.empty() && IsMappedDirectory(fs, dir)) source = fs.Stat(dir + name);
  if (!source || !source->isRegular) {
    PrintFormat(call, "%s Not Found...\n\n", name.c_str());
    return Received::kNo;
  }
  if (source->size > call.identity.replyLimitBytes) {
    TooLarge(call, call.identity.replyLimitBytes);
    return Received::kTooLarge;
  }
  return CopyDosFile(fs, dir + name, name) ? Received::kYes : Received::kNo;
}

Received ReceiveWithProtocol(DoorCall& call) {
  int index = ResolveProtocol(call, ProtocolQuestion::kAskWhenNeeded);
  if (index < 0) {
    PrintText(call, "@X0CNo Transfer Protocol Selected for Transfer!\n\n");
    PrintTextColour(call);
    ReloadUserFile(call);
    return Received::kNo;
  }
  const ProtocolEntry& protocol = call.config.protocols[static_cast<size_t>(index)];
  const std::string& name = call.identity.ReplyPacketName();
  const char* colour = call.host.textColour.c_str();
  PrintFormat(call, "\n\nProtocol Type: @X0B%s%s\n", protocol.name.c_str(), colour);
  PrintFormat(call, "  Packet Name: @X0F%s\n@X0D(Ctrl-X) Aborts Transfer\n\n%s", name.c_str(), colour);

  WorkDirLimit limit{call.identity.replyLimitBytes};
  int status = kChildNotStarted;
  if (auto command = BuildTransferCommand(call, protocol, TransferDirection::kReceive, name)) {
    status = RunTransferProtocol(call, *command, ReceiveTitle(name, protocol.name), &limit);
  } else {
    LogLine(call, Format("Protocol Command Too Long: %s", protocol.letter.c_str()));
  }
  LogLine(call,
          Format("(U) %s  %s using %s", name.c_str(), status == 0 ? "Completed" : "Aborted", protocol.letter.c_str()));
  if (limit.exceeded) {
    TooLarge(call, limit.bytes);
    return Received::kTooLarge;
  }
  // A receiver the door ended may have left part of the packet.
  if (status == kExternalStopped) return Received::kStopped;
  return Received::kYes;
}

// The reply packet into the work directory: copied on a local login,
// received with the caller's protocol otherwise.
Received ReceivePacket(DoorCall& call) {
  return call.state.local ? CopyFromDirectory(call) : ReceiveWithProtocol(call);
}

std::vector<WorkDirectory::Entry> Named(const std::vector<WorkDirectory::Entry>& entries, const std::string& name) {
  std::vector<WorkDirectory::Entry> out;
  for (const WorkDirectory::Entry& e : entries) {
    if (EqualsIgnoreCase(e.name, name)) out.push_back(e);
  }
  return out;
}

bool PlainFile(const WorkDirectory::Entry& e) { return e.type == WorkDirectory::EntryType::kFile && e.links == 1; }

// The received packet: the one file of the work directory that has its name,
// without regard to case (senders use either), and that the door can read.
std::optional<std::string> ReceivedPacket(const WorkDirectory& work, const std::string& name) {
  std::vector<WorkDirectory::Entry> found = Named(work.Entries(), name);
  if (found.size() != 1 || !PlainFile(found[0])) return std::nullopt;
  if (!work.OpenFile(found[0].name, kOpenRead)) return std::nullopt;
  return found[0].name;
}

// What unpacking left: plain files directly in the work directory only. A
// directory, a link, a device or FIFO, a file with a second name or a name
// with a path in it fails the packet, as do two files that the reply message
// file's, the pointer file's or TODOOR.EXT's name both fit. The offending name, if any.
std::optional<std::string> BadEntry(DoorCall& call, const std::vector<WorkDirectory::Entry>& entries) {
  for (const WorkDirectory::Entry& e : entries) {
    if (!PlainFile(e) || e.name.find_first_of("\\/:") != std::string::npos) return e.name;
  }
  for (const std::string& name :
       {call.identity.ReplyMessageName(), call.identity.PointerFileName(), std::string(kToDoorFileName)}) {
    std::vector<WorkDirectory::Entry> found = Named(entries, name);
    if (found.size() > 1) return found[1].name;
  }
  return std::nullopt;
}

std::optional<std::string> FileNamed(const std::vector<WorkDirectory::Entry>& entries, const std::string& name) {
  std::vector<WorkDirectory::Entry> found = Named(entries, name);
  if (found.empty()) return std::nullopt;
  return found[0].name;
}

void BookUpload(DoorCall& call, int inserted) {
  HostUserData& user = call.user;
  const uint16_t packets = static_cast<uint16_t>(user.tpa.RepliesSent() + 1);
  user.tpa.SetRepliesSent(packets);
  user.user.SetMessagesLeft(user.user.MessagesLeft() + inserted);
  const uint16_t perCredit = call.config.general.repsForUploadCredit;
  if (perCredit != 0 && packets % perCredit == 0) user.user.SetUploads(static_cast<uint16_t>(user.user.Uploads() + 1));
  DrawStatusLine(call);
}

// HEADERS.DAT, in whatever case its name came; two of them say nothing.
std::optional<ReplyHeadersFile> PacketHeaders(DoorCall& call, const std::vector<WorkDirectory::Entry>& entries) {
  std::vector<WorkDirectory::Entry> found = Named(entries, kReplyHeadersFileName);
  if (found.empty()) return std::nullopt;
  if (found.size() > 1) {
    LogLine(call, std::string(kReplyHeadersFileName) + " Ignored: Two Files");
    return std::nullopt;
  }
  return LoadReplyHeaders(call, found[0].name);
}

void UseUnpackedPacket(DoorCall& call, const std::vector<WorkDirectory::Entry>& entries) {
  bool used = false;
  if (std::optional<std::string> pointers = FileNamed(entries, call.identity.PointerFileName())) {
    PrintFormat(call, "Updating Pointers Using %s\n\n", call.identity.PointerFileName().c_str());
    LoadPointerFile(call, *pointers);
    used = true;
  }
  if (std::optional<std::string> messages = FileNamed(entries, call.identity.ReplyMessageName())) {
    std::optional<ReplyHeadersFile> headers = PacketHeaders(call, entries);
    const std::string areas = FileNamed(entries, kToDoorFileName).value_or("");
    int inserted = ImportReplies(call, *messages, headers ? &*headers : nullptr, areas);
    if (inserted != 0) BookUpload(call, inserted);
    used = true;
  }
  if (!used) PacketError(call, "Error with Packet, No MSG file");
}

}  // namespace

void UploadReplies(DoorCall& call) {
  // Nothing is received or unpacked anywhere but in the door's own, checked,
  // work directory: unpacked in the node directory, an archive would
  // overwrite PCBOARD.SYS and USERS.SYS.
  const WorkDirectory* work = OpenedWorkDir(call);
  if (work == nullptr || !ClearWorkDir(call)) {
    PrintText(call, "\n\nError Receiving Packet!!\n\n");
    return;
  }
  Received received = ReceivePacket(call);
  std::optional<std::string> packet;
  if (received == Received::kTooLarge || received == Received::kStopped) {
    ClearWorkDir(call);
  } else if (received == Received::kYes && InWorkDir(call)) {
    packet = ReceivedPacket(*work, call.identity.ReplyPacketName());
  }
  if (!packet) {
    PrintText(call, "\n\nError Receiving Packet!!\n\n");
    return;
  }

  const int slot = call.user.tpa.CompressionMethod();
  PrintText(call, "\n\nPacket Received Successfully...\nUncompressing Packet...");
  WorkDirLimit limit{call.identity.replyLimitBytes};
  int status = kChildNotStarted;
  if (auto command = BuildArchiverCommand(call, slot, ArchiveDirection::kUnpack, *packet)) {
    status = RunExternal(call, *command, UncompressTitle(*packet, ArchiverName(call, slot)), ExternalKind::kArchiver,
                         &limit);
  }
  // From here the upload runs to its end, booked and the caller's record
  // written, even if the caller hangs up meanwhile; the call ends after.
  CallEndHold hold(call);
  PrintText(call, "\n\n");

  std::vector<WorkDirectory::Entry> entries = work->Entries();
  if (limit.exceeded) {
    TooLarge(call, limit.bytes);
  } else if (status != 0) {
    // A damaged or truncated archive leaves part of its files: none is used.
    PacketError(call, Format("Error with Packet, UnCompress Failed: %d", status));
  } else if (std::optional<std::string> bad = BadEntry(call, entries)) {
    PacketError(call, "Error with Packet, Bad Entry: " + *bad);
  } else {
    UseUnpackedPacket(call, entries);
  }
  ClearWorkDir(call);
  SaveUserFile(call);
  hold.Release();
}

}  // namespace tw
