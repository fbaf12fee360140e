#include "door/call/caller_log.h"

#include <cstdint>

#include "door/call/door_call.h"
#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/format.h"

namespace tw {

namespace {

void AppendToCallerLog(DoorCall& call, std::string_view bytes) {
  // One write on a descriptor opened for appending: two nodes logging at once
  // never overwrite each other. The log is never created here.
  DosFile log = DosFile::Open(call.fs(), call.host.callerLogName, kOpenReadWrite | kOpenAppend);
  if (log) log.Write(bytes);
}

}  // namespace

std::string LogSafeText(std::string_view text) {
  // A caller's names and archive entries reach the log: a line end would let
  // them forge a line of their own, an escape would act on the sysop's
  // terminal, and both break the fixed record layout.
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<uint8_t>(out[i]);
    if (b < 0x20 || b == 0x7F) {
      out[i] = ' ';
    } else if (b == 0xC2 && i + 1 < out.size() && static_cast<uint8_t>(out[i + 1]) >= 0x80 &&
               static_cast<uint8_t>(out[i + 1]) <= 0x9F) {
      // A C1 control as a UTF-8 terminal reads it.
      out[i] = ' ';
      out[i + 1] = ' ';
      ++i;
    }
  }
  return out;
}

std::string CallerName(DoorCall& call) { return TrimTrailingBlanks(call.user.user.Name()); }

std::string FormatLogLine(std::string_view text) {
  return Format("      %-56.56s\r\n", LogSafeText(text).c_str());
}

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
  std::string lines = Format("%-62.62s\r\n", LogSafeText(FormatLogoffText(call)).c_str());
  lines += std::string(62, '*') + "\r\n";
  AppendToCallerLog(call, lines);
}

}  // namespace tw
