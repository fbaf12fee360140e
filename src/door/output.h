// The one output path: every character for the caller goes to the line
// (unless the call is local) and to the local screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_path.h"  // TrimTrailingBlanks

namespace tw {

struct DoorCall;

void PutChar(DoorCall& call, uint8_t c);
// Prints a text, turning colour codes into ANSI in graphics mode (removing them
// otherwise) and "@CLS@" into ESC[2J always.
void PrintText(DoorCall& call, std::string_view text);
void PrintFormat(DoorCall& call, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Prints the bytes as they are, colour codes included: for texts that came
// from a caller's reply.
void PrintLiteral(DoorCall& call, std::string_view text);
// n times backspace, blank, backspace.
void EraseChars(DoorCall& call, int n);
void ClearScreen(DoorCall& call);
// ClearScreen for a page that later positioned writes refer to: VT-style
// terminals leave the cursor where it was on ESC[2J, so an ANSI terminal
// also gets ESC[H.
void ClearPage(DoorCall& call);
// Waits until everything queued for the line has been sent.
void DrainOutput(DoorCall& call);
// Prints the host's plain-text colour code.
void PrintTextColour(DoorCall& call);

}  // namespace tw
