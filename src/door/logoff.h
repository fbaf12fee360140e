// Every normal way out of the door, and the door's lines in the host's caller log.
#pragma once

#include <string>
#include <string_view>

namespace tw {

struct DoorCall;

enum class LogoffMode {
  kGoodbye,  // the call is recorded and the caller hung up
  kQuit,     // back to the host's menus, the caller still on line
};

[[noreturn]] void Logoff(DoorCall& call, LogoffMode mode);
// The ten-second countdown after a download; returns only when cancelled.
void GoodbyeCountdown(DoorCall& call);
// Appends "      %-56s\r\n"; the text is cut to 56 characters.
void LogLine(DoorCall& call, std::string_view text);
void LogLogoff(DoorCall& call);

// The 64-byte lines as they go into the log.
std::string FormatLogLine(std::string_view text);
std::string FormatLogoffText(DoorCall& call);

}  // namespace tw
