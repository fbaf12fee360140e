#include "door/call/caller_log.h"

#include "door/call/door_call.h"
#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/format.h"

namespace tw {

namespace {

constexpr unsigned kCallerLogOpen = kOpenReadWrite | kOpenAppend;

void AppendToCallerLog(DoorCall& call, std::string_view bytes) {
  // One write on a descriptor opened for appending: two nodes logging at once
  // never overwrite each other. The log is never created here.
  if (call.keptCallerLog) {
    call.keptCallerLog.Write(bytes);
    return;
  }
  DosFile log = DosFile::Open(call.fs(), call.host.callerLogName, kCallerLogOpen);
  if (log) log.Write(bytes);
}

}  // namespace

CallerLogKeptOpen::CallerLogKeptOpen(DoorCall& call) : call_(call) {
  if (call_.keptCallerLog) return;
  call_.keptCallerLog = DosFile::Open(call_.fs(), call_.host.callerLogName, kCallerLogOpen);
  opened_ = true;
}

CallerLogKeptOpen::~CallerLogKeptOpen() {
  if (opened_) call_.keptCallerLog.Close();
}

std::string CallerName(DoorCall& call) { return TrimTrailingBlanks(call.user.user.Name()); }

std::string FormatLogLine(std::string_view text) { return Format("      %-56.56s\r\n", std::string(text).c_str()); }

std::string FormatLogoffText(DoorCall& call) {
  LocalTime t = call.clock().LocalNow();
  std::string name =
      (call.state.sysopCaller && !(call.host.flags & HostConfig::kUseRealSysopName)) ? "SYSOP" : CallerName(call);
  if (call.host.flags & HostConfig::kMultiNode) {
    return Format("%02d-%02d-%02d (%02d:%02d) (%d) %s Off Thru Tarnwick Door", t.month, t.day, t.year % 100, t.hour,
                  t.minute, call.host.nodeNumber, name.c_str());
  }
  return Format("%02d-%02d-%02d (%02d:%02d)  %s Off Thru Tarnwick Door", t.month, t.day, t.year % 100, t.hour, t.minute,
                name.c_str());
}

void LogLine(DoorCall& call, std::string_view text) { AppendToCallerLog(call, FormatLogLine(text)); }

void LogLogoff(DoorCall& call) {
  std::string lines = Format("%-62.62s\r\n", FormatLogoffText(call).c_str());
  lines += std::string(62, '*') + "\r\n";
  AppendToCallerLog(call, lines);
}

}  // namespace tw
