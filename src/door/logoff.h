// Every normal way out of the door: goodbye ('G', the caller is hung up and
// the call recorded) or quit ('Q', back to the host's menus). Also the door's
// lines in the host's caller log.
#pragma once

#include <string>
#include <string_view>

namespace tw {

struct DoorCall;

[[noreturn]] void Logoff(DoorCall& call, char mode);
// The ten-second countdown after a download; returns only when cancelled.
void GoodbyeCountdown(DoorCall& call);
// Appends "      %-56s\r\n"; the text is cut to 56 characters.
void LogLine(DoorCall& call, std::string_view text);
void LogLogoff(DoorCall& call);

// The 64-byte lines as they go into the log.
std::string FormatLogLine(std::string_view text);
std::string FormatLogoffText(DoorCall& call);

}  // namespace tw
