// The caller's character set on the line: chosen once the line is open, then
// used by the output path (bytes from 0x80 up converted for a UTF-8 terminal)
// and by the key fetch (what the terminal sends turned into code page 437
// keys). Transfers run on the line's descriptors and never pass through here.
#pragma once

#include <memory>
#include <string>

#include "platform/caller_charset.h"

namespace tw {

struct DoorCall;
class CallerLine;

struct LineCharset {
  bool utf8 = false;
  // Null for a code page 437 line that was not probed: keys come from the
  // line exactly as before.
  std::unique_ptr<CallerKeyFilter> keys;
};

// How long the start of the call waits for an ANSI terminal to say where the
// probe left its cursor; no answer by then is code page 437.
inline constexpr int kCharsetProbeMs = 1000;

// For a remote call with its line open: TARNWICK_CHARSET (services'
// charsetSetting) when set, else the CHARSET of TARNWICK.CFG. auto writes one
// two-byte UTF-8 character at the start of a fresh line of an ANSI terminal,
// asks for the cursor position and erases the probe: one column moved is
// UTF-8, anything else or no answer is code page 437. Keys typed meanwhile
// are kept for the prompts that follow.
void ChooseLineCharset(DoorCall& call);

// The next key from the line (0 when none), through the filter when there is one.
int ReceiveLineKey(DoorCall& call, CallerLine& line);

// The run of line bytes as the caller's terminal takes it.
void ConvertForLine(const DoorCall& call, std::string& run);

}  // namespace tw
