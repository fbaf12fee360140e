// The door's lines in the host's caller log.
#pragma once

#include <string>
#include <string_view>

namespace tw {

struct DoorCall;

// Appends "      %-56s\r\n"; the text is cut to 56 characters.
void LogLine(DoorCall& call, std::string_view text);
void LogLogoff(DoorCall& call);

// The text with every control byte (below 0x20, 0x7F, and 0xC2 0x80-0x9F,
// the C1 controls of a UTF-8 terminal) made a blank: every log line passes it.
std::string LogSafeText(std::string_view text);

// The 64-byte lines as they go into the log.
std::string FormatLogLine(std::string_view text);
std::string FormatLogoffText(DoorCall& call);

// The caller's name without its trailing blanks, as the log and the goodbye write it.
std::string CallerName(DoorCall& call);

}  // namespace tw
