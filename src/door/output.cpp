/*
 * Carries the door's text to the caller and the local screen. PrintText decodes the codes and
 * hands the rest to PutChar byte by byte; the other printing functions build on it. When the
 * line's queue is short of room, SendToLine waits and checks the carrier on each turn, so printing
 * can end a remote call.
 */
#include "door/output.h"

#include <cstdarg>

#include "door/call_monitor.h"
#include "door/colour_codes.h"
#include "door/door_call.h"
#include "door/status_line.h"
#include "shared/format.h"

namespace tw {

namespace {

constexpr int kPollSleepMs = 2;

void SendToLine(DoorCall& call, uint8_t c) {
  CallerLine* line = call.line();
  if (line == nullptr) return;
  // One character puts at most two bytes in the queue (a line feed goes out as CR LF), so both
  // fit.
  while (line->PortTxFree() < 10) {
    CheckCarrier(call);
    call.clock().SleepMs(kPollSleepMs);
  }
  if (c == '\n') line->PortSend('\r');
  line->PortSend(c);
}

}  // namespace

void PutChar(DoorCall& call, uint8_t c) {
  if (!call.state.local) SendToLine(call, c);
  LocalConsole& console = call.console();
  if (c == '\n') {
    console.PutChar('\r');
    console.PutChar('\n');
  } else if (c == 7) {
    // The bell sounds at the sysop's end only on a local call; a remote caller has already been
    // sent it.
    if (call.state.local) console.PutChar(c);
  } else {
    console.PutChar(c);
  }
}

void PrintText(DoorCall& call, std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kClearScreenCode.size(), kClearScreenCode) == 0) {
      PrintText(call, kAnsiClearScreen);
      i += kClearScreenCode.size();
    } else if (ColourCodeAt(text, i)) {
      // In "@X0A" the characters at 2 and 3 are '0' and 'A'. All four are skipped even without
      // ANSI.
      if (call.state.ansi) PrintText(call, *AnsiColour(text[i + 2], text[i + 3]));
      i += 4;
    } else {
      PutChar(call, static_cast<uint8_t>(text[i++]));
    }
  }
  // The terminal is updated once per text, not per character; PutChar alone does not update it.
  call.console().Refresh();
}

void PrintFormat(DoorCall& call, const char* format, ...) {
  va_list args;
  va_start(args, format);
  // Codes inside the arguments are decoded too, because they are expanded first.
  std::string s = VFormat(format, args);
  va_end(args);
  PrintText(call, s);
}

void EraseChars(DoorCall& call, int n) {
  for (int i = 0; i < n; ++i) PrintText(call, "\b \b");
}

void PrintTextColour(DoorCall& call) { PrintText(call, call.host.textColour); }

void ClearScreen(DoorCall& call) {
  if (call.drop.AnsiTerminal()) {
    PrintTextColour(call);
    PrintText(call, kAnsiClearScreen);
    DrawStatusLine(call);
  } else {
    PrintText(call, "\n\n\n");
  }
}

void ClearPage(DoorCall& call) {
  ClearScreen(call);
  if (call.drop.AnsiTerminal()) PrintText(call, "\x1b[H");
}

void DrainOutput(DoorCall& call) {
  CallerLine* line = call.line();
  if (call.state.local || line == nullptr) return;
  while (line->PortTxFree() < 1024) {
    CheckCarrier(call);
    call.clock().SleepMs(kPollSleepMs);
  }
  // Four ticks are about 0.2 seconds.
  WaitTicks(call, 4);
}

}  // namespace tw
