/*
 * Prints the caller's stored record as one page, top to bottom, mixing it with values that belong
 * to the call. Counters, times and choices come from the user's record; the message limits also
 * need the call's parameters, and the scan lines also need the configuration. Nothing here writes
 * to the record.
 */
#include "door/commands/status_display.h"

#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/external/external_command.h"
#include "door/external/protocol_choice.h"

namespace tw {

namespace {

// The caller's own limit, or the default the call uses for it.
void PrintLimit(DoorCall& call, const char* label, uint16_t own, int32_t effective) {
  PrintText(call, label);
  // A stored 0 means no limit of the caller's own, so only then is the effective value shown: own
  // 0 with effective 200 prints "Default   (200)", while own 50 prints 50.
  if (own == 0) {
    PrintFormat(call, "Default   (%d) for your Baud Rate.\n", static_cast<int>(effective));
  } else {
    PrintFormat(call, "%d\n", own);
  }
}

// Availability outranks the flag: a scan the configuration has nothing for shows as Unavailable
// even when the caller's flag is still on.
void PrintScan(DoorCall& call, const char* label, bool available, bool on) {
  PrintText(call, label);
  PrintText(call, !available ? "Unavailable\n" : on ? "On \n" : "Off\n");
}

}  // namespace

void ShowStatus(DoorCall& call) {
  const UserTpaRecord& tpa = call.user.tpa;
  PrintText(call, tpa.NetSysop() ? "\n\n         Status: Network Sysop\n" : "\n\n");
  PrintText(call, "    Last QWK On: ");
  if (tpa.LastPacketTime() == 0) {
    PrintText(call, "None");
  } else {
    LocalTime t = call.clock().ToLocal(static_cast<int64_t>(tpa.LastPacketTime()));
    PrintFormat(call, "%02d/%02d/%02d\n             At: %02d:%02d", t.month, t.day, t.year % 100, t.hour, t.minute);
  }
  PrintFormat(call, "\nNumber of Qwk's: %d\nNumber of Rep's: %d\n    Compression: %s\n       Protocol: ",
              tpa.PacketsReceived(), tpa.RepliesSent(), ArchiverName(call, tpa.CompressionMethod()).c_str());
  int protocol = ResolveProtocol(call, ProtocolQuestion::kNever);
  // A negative result means there is no protocol to name; any other is an index into the
  // configured protocols.
  if (protocol >= 0) {
    const ProtocolEntry& e = call.config.protocols[static_cast<size_t>(protocol)];
    PrintFormat(call, "(%s) %s\n", e.letter.c_str(), e.name.c_str());
  } else {
    PrintText(call, "None\n");
  }
  PrintText(call, "   Max QWK Size: ");
  if (tpa.PacketSizeLimit() == 0) {
    PrintText(call, "Unlimited\n");
  } else {
    PrintFormat(call, "%d K\n", tpa.PacketSizeLimit());
  }
  // The options editor keeps these in step with the record, putting the speed's default here when
  // the caller stores 0.
  const CallParameters& p = call.state.params;
  PrintLimit(call, "  Msgs per Conf: ", tpa.MsgsPerConf(), p.maxMsgsPerConf);
  PrintLimit(call, "   Msgs per Pkt: ", tpa.MsgsPerPacket(), p.maxMsgsPerPacket);
  PrintScan(call, "  New File Scan: ", call.config.AnyFileDirectories(), tpa.NewFilesScan());
  PrintScan(call, "  Bulletin Scan: ", call.config.AnyBulletins(), tpa.BulletinScan());
  PrintText(call, " Pkts w/ 0 Msgs: ");
  PrintText(call, tpa.EmptyPackets() ? "Yes" : "No");
  PrintText(call, "\n\n");
}

}  // namespace tw
