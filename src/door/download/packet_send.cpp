/*
 * Brings a finished packet to the caller and settles what the attempt changed. SendPacket picks
 * the route: a local login goes through CopyLocally, a remote one through Transfer, which first
 * checks the time left and the protocol. Both routes end successfully in UpdatePointers, the one
 * place that saves the pointers and statistics, deletes the packet and moves its name on. The
 * failure paths call ReloadUserFile instead, so the changes a scan left in memory do not stay.
 */
#include "door/download/packet_send.h"

#include "door/call/call_monitor.h"
#include "door/call/caller_log.h"
#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/line_input.h"
#include "door/call/output.h"
#include "door/call/received_marks.h"
#include "door/call/status_line.h"
#include "door/download/pointer_file.h"
#include "door/external/external_command.h"
#include "door/external/file_copy.h"
#include "door/external/protocol_choice.h"
#include "door/external/transfer_line.h"
#include "shared/format.h"

namespace tw {

namespace {

constexpr int kDestinationLength = 35;

// The delivered packet's pointers and the caller's statistics become
// permanent; the packet is gone and the next one gets a new name.
int UpdatePointers(DoorCall& call) {
  PrintTextColour(call);
  PrintText(call, "Updating Message Pointers...\n\n");
  HostUserData& user = call.user;
  user.OrWorkField(WorkField::kScanned, WorkField::kDelivered);
  // Must come before SaveUserFile, which stores the pointers read here. Without a pointer file the
  // pointers in memory stay as they are and get saved.
  LoadPointerFile(call);
  user.tpa.SetPacketsReceived(static_cast<uint16_t>(user.tpa.PacketsReceived() + 1));
  user.tpa.SetLastPacketTime(static_cast<uint32_t>(call.clock().Now()));
  SaveUserFile(call);
  call.packets.changesPending = false;
  ApplyReceivedMarks(call);
  // The packet is deleted under its old name, so the name may advance only afterwards.
  call.fs().Delete(call.packets.qwkPacketName);
  call.packets.qwkPacketName = AdvancePacketName(call.packets.qwkPacketName);
  return 1;
}

// Common exit for a missing directory setting and for a copy that did not work; the 0 goes
// straight back through SendPacket.
int LocalCopyFailed(DoorCall& call) {
  LogLine(call, "Error Copying Packet...");
  PrintText(call, "\n\nError Copying Packet...\n\n");
  ReloadUserFile(call);
  return 0;
}

int CopyLocally(DoorCall& call, bool goodbye, const DirEntry& packet) {
  ClearScreen(call);
  const std::string& location = call.config.general.localDownloadsDir;
  PrintFormat(call, "\n\nPacket Size: %ld Bytes\nWhere do you want the Packet\nEnter=[%s]? ",
              static_cast<long>(packet.size), location.c_str());
  if (location.empty()) {
    // Nothing to ask and nowhere to copy to: say so instead of trying.
    PrintText(call, "\n\nNo Directory for Local Downloads is Configured...");
    return LocalCopyFailed(call);
  }
  // With goodbye set nobody is asked, and the empty answer falls through to the configured
  // directory, just as a bare Enter does.
  std::string answer = goodbye ? std::string() : ReadLine(call, kDestinationLength);
  if (answer.empty()) answer = location;
  // The answer has at least one character here, because an empty location has already returned;
  // back() needs that. "C:\DL\" and "C:\DL" both become "C:\DL".
  if (answer.back() == '\\') answer.pop_back();

  // The directory is typed in: it must be an existing one on a mapped drive,
  // and the packet is copied byte for byte, never through a shell.
  const std::string& name = call.packets.qwkPacketName;
  const std::string target = answer + "\\" + name;
  DosFileSystem& fs = call.fs();
  // The tests run left to right: nothing is copied before the directory is accepted, and the
  // target must exist as a file afterwards.
  if (!IsMappedDirectory(fs, answer + "\\") || !CopyDosFile(fs, name, target) || !fs.IsFile(target)) {
    return LocalCopyFailed(call);
  }
  ClearScreen(call);
  LogLine(call, "Packet Copied Succsessfully...");
  PrintText(call, "@X0FPacket Copied Succsessfully...\n");
  return UpdatePointers(call);
}

int Transfer(DoorCall& call, const DirEntry& packet) {
  const int64_t tenths = PacketTimeTenths(packet.size, call.state.params.transferRate);
  // Asks for the packet's whole minutes plus two. A packet of 500000 bytes at rate 2400 takes 208
  // tenths, so 20 + 2 = 22 minutes must be left; with 21 it is refused.
  if (MinutesLeft(call, TimeWarnings::kQuiet) < tenths / 10 + 2) {
    DrawStatusLine(call);
    PrintText(call, "@X04Sorry, not enough time left for Transfer...");
    PrintTextColour(call);
    ReloadUserFile(call);
    return 0;
  }
  int index = ResolveProtocol(call, ProtocolQuestion::kAskWhenNeeded);
  // A negative index means no protocol, and has to be caught before the cast to size_t below.
  if (index < 0) {
    PrintText(call, "@X0CNo Transfer Protocol Selected for Transfer!\n\n");
    PrintTextColour(call);
    ReloadUserFile(call);
    return 0;
  }
  const ProtocolEntry& protocol = call.config.protocols[static_cast<size_t>(index)];
  const std::string& name = call.packets.qwkPacketName;
  const char* colour = call.host.textColour.c_str();
  PrintFormat(call, "Protocol Type: @X0B%s\n  %sPacket Size: @X0A%ld Bytes\n", protocol.name.c_str(), colour,
              static_cast<long>(packet.size));
  PrintFormat(call, "  %sPacket Time: @X0C%ld.%ld minutes\n  %sPacket Name: @X0F%s\n@X0D(Ctrl-X) Aborts Transfer%s\n\n",
              colour, static_cast<long>(tenths / 10), static_cast<long>(tenths % 10), colour, name.c_str(), colour);

  // Keeps this value when BuildTransferCommand returns nothing, as it does for a command over its
  // maximum length; no program is run then.
  int status = kChildNotStarted;
  if (auto command = BuildTransferCommand(call, protocol, TransferDirection::kSend, name)) {
    status = RunTransferProtocol(call, *command, SendTitle(name, packet.size, protocol.name));
  } else {
    LogLine(call, Format("Protocol Command Too Long: %s", protocol.letter.c_str()));
  }

  if (status == 0) {
    // Logged before UpdatePointers, because name is a reference to qwkPacketName, which that call
    // advances.
    LogLine(call, Format("(D) %s  Completed using %s", name.c_str(), protocol.letter.c_str()));
    PrintText(call, "\n\n@X0FDownload was Successful!\n");
    return UpdatePointers(call);
  }
  LogLine(call, Format("(D) %s  Aborted using %s", name.c_str(), protocol.letter.c_str()));
  PrintText(call, "\n\n@X0CError Transfering Packet!!\a\a\n");
  PrintTextColour(call);
  PrintText(call, "Message Pointers NOT Updated...\n\n");
  // The packet file and its name are left as they are on this path.
  ReloadUserFile(call);
  return 1;
}

}  // namespace

// The rate acts as bytes per tenth of a minute. The division rounds down, so 1000 bytes at rate
// 2400 give 0.
int64_t PacketTimeTenths(int64_t bytes, uint16_t transferRate) {
  return bytes / (transferRate != 0 ? transferRate : 1);
}

std::string AdvancePacketName(std::string name) {
  // back() may not be called on an empty string. Successive calls turn "MAIL.QWK" into "MAIL.QW0"
  // and then "MAIL.QW1".
  if (name.empty()) return name;
  char& last = name.back();
  last = last == 'K' ? '0' : static_cast<char>(last + 1);
  return name;
}

int SendPacket(DoorCall& call, AfterDownload after, const DirEntry& packet) {
  if (call.state.local) return CopyLocally(call, after == AfterDownload::kGoodbye, packet);
  return Transfer(call, packet);
}

}  // namespace tw
