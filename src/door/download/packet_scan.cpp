#include "door/download/packet_scan.h"

#include <algorithm>
#include <optional>

#include "door/call/call_monitor.h"
#include "door/call/caller_log.h"
#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/logoff.h"
#include "door/call/output.h"
#include "door/call/received_marks.h"
#include "door/call/work_dir.h"
#include "door/download/conference_scan.h"
#include "door/download/internal_packer.h"
#include "door/download/packet_send.h"
#include "door/download/pointer_file.h"
#include "door/download/qwk_packet_files.h"
#include "door/external/external_command.h"
#include "platform/text.h"
#include "platform/work_directory.h"
#include "shared/format.h"

namespace tw {

namespace {

enum class ScanEnd { kComplete, kEarly, kAborted };

// A packet file left by an earlier D of this call, if it is whole.
std::optional<DirEntry> WaitingPacket(DoorCall& call) {
  auto e = call.fs().Stat(call.packets.qwkPacketName);
  if (e && !e->isDirectory && e->size > 0) return e;
  return std::nullopt;
}

[[noreturn]] void CannotContinue(DoorCall& call, const char* logText) {
  PrintText(call, "Error!!\nTarnwick Cannot Continue...\n\n");
  LogLine(call, logText);
  Logoff(call, LogoffMode::kQuit);
}

void ShowCallerHeading(DoorCall& call) {
  const CallState& st = call.state;
  PrintFormat(call, "   User Name: %s\n", TrimTrailingBlanks(call.user.user.Name()).c_str());
  uint32_t last = call.user.tpa.LastPacketTime();
  if (last != 0) {
    LocalTime t = call.clock().ToLocal(static_cast<int64_t>(last));
    PrintFormat(call, "Last Date on: %02d/%02d/%02d             Messages per Conference: %d\n", t.month, t.day,
                t.year % 100, st.params.maxMsgsPerConf);
    PrintFormat(call, "Last Time on: %02d:%02d                   Maximum this Session: %d\n", t.hour, t.minute,
                st.params.maxMsgsPerPacket);
  } else {
    PrintFormat(call, "Last Date on: N/A                        Messages per Conference: %d\n",
                st.params.maxMsgsPerConf);
    PrintFormat(call, "Last Time on: N/A                           Maximum this Session: %d\n",
                st.params.maxMsgsPerPacket);
  }
  PrintText(call, "\nScanning Messages, Ctrl-K to Abort...\n\n");
}

// The caller's compression method is the door's own packer.
bool PacksInternally(const DoorCall& call) {
  const int slot = call.user.tpa.CompressionMethod();
  return slot >= 0 && static_cast<size_t>(slot) < kArchiverSlots &&
         IsInternalMethod(call.config.general.archivers[static_cast<size_t>(slot)].compressCommand);
}

void OpenPacketFiles(DoorCall& call) {
  PacketState& pk = call.packet;
  pk.heldIndexes.clear();
  pk.packedInternally = PacksInternally(call);
  pk.messages = OpenOrCreateRecordFile(call.records, call.fs(), "Messages.Dat", kMessagesBufferRecords, kQwkBlockSize);
  if (!pk.messages.IsOpen()) CannotContinue(call, "Memory Error: OutFile");
  SeekRecord(pk.messages, 0);
  if (!call.user.tpa.NetSysop()) {
    pk.personal =
        OpenOrCreateRecordFile(call.records, call.fs(), "Personal.Ndx", kQwkIndexBufferRecords, kQwkIndexRecordSize);
    if (!pk.personal.IsOpen()) CannotContinue(call, "Memory Error: Personal");
  }
}

void ResetPacketValues(DoorCall& call, bool goodbye) {
  PacketState& pk = call.packet;
  pk.total = 0;
  pk.remaining = call.state.params.maxMsgsPerPacket;
  pk.nextBlockNumber = 2;
  pk.personalTotal = 0;
  pk.newFilesCount = pk.bulletinCount = 0;
  pk.newFilesListed = pk.bulletinsListed = false;
  pk.goodbye = goodbye;
}

// Scans one conference; true when the packet is full.
bool ScanOne(DoorCall& call, int c) {
  PacketState& pk = call.packet;
  const CallParameters& p = call.state.params;
  int32_t count = ScanConference(call, c, std::min(p.maxMsgsPerConf, pk.remaining));
  pk.total += count;
  pk.remaining = p.maxMsgsPerPacket - pk.total;
  uint32_t sizeLimit = call.user.tpa.PacketSizeLimit();
  if (pk.remaining <= 0) {
    PrintText(call, "\nScan Completed Early Due to Message Count...\n");
  } else if (pk.personalTotal >= p.maxMsgsPerConf) {
    PrintText(call, "\nScan Completed Early Due to Size of Personal Conference...\n");
  } else if (sizeLimit != 0 && pk.nextBlockNumber >= sizeLimit * 8) {
    PrintText(call, "\nScan Completed Early Due to Packet Size...\n");
  } else {
    return false;
  }
  return true;
}

// Priority conferences first, then the other selected ones; conferences
// already delivered in this call are skipped. The keys are looked at before
// each conference scanned: on a board of many conferences, a look for every
// one in both passes was a good part of the D's system calls. The
// conferences' lines go to the caller in batches (SendHeldLater).
ScanEnd ScanSelectedConferences(DoorCall& call) {
  LineBatch batch(call);
  HostUserData& user = call.user;
  const int areas = user.header.conferenceAreas;
  for (bool priorityPass : {true, false}) {
    for (int c = 0; c < areas; ++c) {
      uint8_t flags = user.ConferenceFlags(c);
      bool wanted = (flags & kConfSelected) && ((flags & kConfPriority) != 0) == priorityPass;
      if (!wanted || user.WorkBit(WorkField::kDelivered, c)) continue;
      ArmInputDeadline(call);
      if (GetKey(call) == kCtrlK) return ScanEnd::kAborted;
      if (ScanOne(call, c)) return ScanEnd::kEarly;
    }
  }
  user.user.SetLastFileScanDate(call.packets.newestFileDate);
  return ScanEnd::kComplete;
}

void ClosePacketFiles(DoorCall& call) {
  PacketState& pk = call.packet;
  if (!call.user.tpa.NetSysop()) {
    CloseRecordFile(pk.personal);
    if (pk.personalTotal == 0) call.fs().Delete("PERSONAL.NDX");
  }
  CloseRecordFile(pk.messages);
}

void ShowTotals(DoorCall& call) {
  const PacketState& pk = call.packet;
  const char* colour = call.host.textColour.c_str();
  PrintFormat(call, "         Total Messages: @X0A%4ld%s\n", static_cast<long>(pk.total), colour);
  PrintFormat(call, "      Personal Messages: @X0A%4ld%s\n", static_cast<long>(pk.personalTotal), colour);
  if (pk.newFilesListed)
    PrintFormat(call, "        New Files Found: @X0A%4ld%s\n", static_cast<long>(pk.newFilesCount), colour);
  if (pk.bulletinsListed) {
    PrintFormat(call, "    New Bulletins Found: @X0A%4ld%s\n", static_cast<long>(pk.bulletinCount), colour);
  }
}

// 'Y', 'N' or 'G'.
char AskForPacket(DoorCall& call) {
  for (;;) {
    PrintText(call,
              "\n@X0EDo you want to Receive this Packet,\n[@X0CY@X0E]es, [@X0CN@X0E]o, [@X0CG@X0E]oodbye When Done? ");
    PrintTextColour(call);
    std::string answer = ReadLine(call, 1);
    char c = answer.empty() ? ' ' : UpperAscii(answer[0]);
    if (c == 'Y' || c == 'N' || c == 'G') return c;
  }
}

// Any write of a packet file that failed (a full disk, a quota) spoils the
// packet, whichever file it was.
bool PacketFilesWhole(DoorCall& call) {
  const WorkDirectory* work = OpenedWorkDir(call);
  return work != nullptr && work->WriteFailures() == call.packet.writeFailuresAtStart;
}

// Nothing is sent: the packet files go, and so do the scan's changes.
void PacketNotMade(DoorCall& call) {
  ClearWorkDir(call);
  LogLine(call, "Error Creating Packet...");
  PrintText(call, "Error Creating Packet!\n\n");
  ReloadUserFile(call);
}

// Packs the packet; false when no whole packet came out.
bool CompressPacket(DoorCall& call) {
  PrintText(call, "\nCompressing Packet...");
  const std::string& name = call.packets.qwkPacketName;
  int slot = call.user.tpa.CompressionMethod();
  int status = -1;
  // As the scan was told: its indexes are held only for the built-in packer.
  if (call.packet.packedInternally) {
    status = PackInternally(call, name, CompressTitle(name, ArchiverName(call, slot)), call.identity.packThreads);
  } else if (auto command = BuildArchiverCommand(call, slot, ArchiveDirection::kPack, name)) {
    status = RunExternal(call, *command, CompressTitle(name, ArchiverName(call, slot)));
  }
  PrintText(call, "\n\n");
  auto packet = call.fs().Stat(name);
  if (status == 0 && packet && !packet->isDirectory && packet->size > 0 && PacketFilesWhole(call)) return true;
  // A packet the archiver did not finish is never offered.
  PacketNotMade(call);
  return false;
}

}  // namespace

bool ScanIntoPacket(DoorCall& call, AfterDownload after) {
  // Nothing is built anywhere but in an emptied work directory.
  if (!ClearWorkDir(call)) {
    PrintText(call, "\nError with Work Directory...\n\n");
    return false;
  }
  call.packets.changesPending = true;
  call.packet.writeFailuresAtStart = OpenedWorkDir(call)->WriteFailures();
  call.user.ClearWorkField(WorkField::kScanned);
  ClearScreen(call);
  ShowCallerHeading(call);
  OpenPacketFiles(call);
  WriteFirstBlock(call);
  PrintText(call, "@X0F                                                High    Last    Your    Total\n");
  PrintText(call, " Num     Conference        Network      Flags   Msg     Read    Msgs    Msgs\n");
  PrintText(call, "-----  --------------  ---------------  -----  ------  ------  ------  ------\n");
  PrintTextColour(call);
  ResetPacketValues(call, after == AfterDownload::kGoodbye);
  if (ScanSelectedConferences(call) == ScanEnd::kAborted) {
    ClosePacketFiles(call);
    PrintText(call, "\nScan Aborted by User...\n\n");
    DropReceivedMarks(call);
    ReloadUserFile(call);
    return false;
  }
  call.conferences->Release();
  ClosePacketFiles(call);
  PrintText(call, "\n\n");
  return true;
}

void DiscardWaitingPacket(DoorCall& call) {
  // The marks belong to the packet: none of its mail was delivered.
  DropReceivedMarks(call);
  call.fs().Delete(call.packets.qwkPacketName);
}

void BuildPacket(DoorCall& call, char option) {
  bool goodbye = option == 'G';
  std::optional<DirEntry> packet = WaitingPacket(call);
  if (!packet) {
    if (!ScanIntoPacket(call, goodbye ? AfterDownload::kGoodbye : AfterDownload::kStay)) return;
    const PacketState& pk = call.packet;
    if (!PacketFilesWhole(call)) return PacketNotMade(call);
    if (pk.total == 0 && !call.user.tpa.EmptyPackets()) {
      // Nothing for the caller: the pointers moved past what was not meant
      // for them, and that stays (stored by the next write of the record).
      call.packets.changesPending = false;
      LogLine(call, "Message Scan: None Found...");
      PrintText(call, "         Sorry, No Messages Found...\n\n");
      return;
    }
    LogLine(call, Format("Scan: %ld Msgs  %ld Personal  %ld Blts  %ld Files", static_cast<long>(pk.total),
                         static_cast<long>(pk.personalTotal), static_cast<long>(pk.bulletinCount),
                         static_cast<long>(pk.newFilesCount)));
    ShowTotals(call);
    char answer = goodbye ? 'G' : AskForPacket(call);
    if (answer == 'N') {
      LogLine(call, "Packet Rejected by User...");
      PrintText(call, "\n\n");
      DropReceivedMarks(call);
      ReloadUserFile(call);
      return;
    }
    goodbye = answer == 'G';
    PrintText(call, "\n\nPreparing Packet...");
    call.user.user.SetMessagesRead(call.user.user.MessagesRead() + pk.total);
    call.packets.waitingPacketMessages = pk.total;
    WriteControlFile(call);
    WriteDoorId(call);
    WriteToReaderFile(call);
    if (!WritePointerFile(call) || !PacketFilesWhole(call)) return PacketNotMade(call);
    if (!CompressPacket(call)) return;
    packet = call.fs().Stat(call.packets.qwkPacketName);
  } else {
    call.user.user.SetMessagesRead(call.user.user.MessagesRead() + call.packets.waitingPacketMessages);
    call.packets.changesPending = true;
  }
  AfterDownload after = goodbye ? AfterDownload::kGoodbye : AfterDownload::kStay;
  if (SendPacket(call, after, *packet) != 0 && goodbye) GoodbyeCountdown(call);
}

}  // namespace tw
