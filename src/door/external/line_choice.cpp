/*
 * Picks the port for a remote call by precedence. ChooseCallerLine takes an explicit setting if
 * there is one, else builds the COM port's choice and passes it to FromDoor32, which returns it
 * unchanged unless a current DOOR32.SYS names a socket or terminal. A bad file or descriptor does
 * not fall back to the COM port: Refused logs the reason and returns a failed choice.
 */
#include "door/external/line_choice.h"

#include <string>

#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "shared/door32_file.h"

namespace tw {

namespace {

PortChoice Refused(DoorCall& call, int error, const std::string& reason) {
  LogLine(call, reason);
  return FailedPortChoice(error);
}

PortChoice FromDoor32(DoorCall& call, const PortChoice& fromComPort) {
  DosFileSystem& fs = call.fs();
  std::optional<DirEntry> door32 = fs.Stat(kDoor32FileName);
  if (!door32) return fromComPort;
  std::optional<DirEntry> pcboard = fs.Stat("PCBOARD.SYS");
  // The test is strict: with equal times DOOR32.SYS still counts, and without a PCBOARD.SYS there
  // is no age test.
  if (pcboard && door32->modified < pcboard->modified) {
    LogLine(call, "DOOR32.SYS older than PCBOARD.SYS: ignored");
    return fromComPort;
  }
  Door32File file;
  if (Status s = ReadDoor32File(fs, file); !s.ok()) return Refused(call, kPortBadDoor32, s.failure().text);
  if (file.lineType == Door32LineType::kLocal) {
    LogLine(call, "DOOR32.SYS says local, PCBOARD.SYS remote: remote");
    return fromComPort;
  }
  if (file.lineType == Door32LineType::kSerial) return fromComPort;
  // 0 and 1 stand for standard input and output, which hosts hand over as a pair.
  const bool streams = file.handle <= 1;
  // Handle 5 gives {5, 5}; handle 1 gives {0, 1}, so both streams must pass the checks below.
  const int fds[2] = {streams ? 0 : file.handle, streams ? 1 : file.handle};
  for (int fd : fds) {
    if (!IsOpenDescriptor(fd))
      return Refused(call, kPortBadDescriptor, "DOOR32.SYS descriptor " + std::to_string(fd) + " is not open");
    if (!IsSocketOrTerminal(fd))
      return Refused(call, kPortBadDescriptor, "DOOR32.SYS descriptor " + std::to_string(fd) + ": not a socket or tty");
  }
  PortChoice choice = ParsePortSetting(streams ? "stdio" : "fd:" + std::to_string(file.handle));
  choice.telnet = call.identity.door32Telnet;
  return choice;
}

}  // namespace

PortChoice ChooseCallerLine(DoorCall& call) {
  if (!call.services.portSetting.empty()) return ParsePortSetting(call.services.portSetting);
  return FromDoor32(call, ParsePortSetting(ComPortDevice(call.drop.ComPort())));
}

}  // namespace tw
