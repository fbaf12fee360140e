#include "door/call/output.h"

#include <algorithm>
#include <cstdarg>

#include "door/call/call_monitor.h"
#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "door/call/status_line.h"
#include "door/screen/colour_codes.h"
#include "shared/format.h"

namespace tw {

namespace {

constexpr int kPollSleepMs = 2;

// Waits until the line's queue has `wanted` bytes free. A line from which
// nothing leaves for kStalledOutputTicks has lost its caller; in logoff,
// after kLogoffDrainTicks, the rest of the call's output is dropped. False
// when the room did not come.
bool WaitForRoom(DoorCall& call, CallerLine& line, int wanted) {
  CallState& st = call.state;
  if (st.outputStalled) return false;
  int free = line.PortTxFree();
  uint32_t lastProgress = ReadTicks(call);
  while (free < wanted) {
    CheckCarrier(call);
    if (st.local) return false;  // held: the line is given up
    const uint32_t stalled = ReadTicks(call) - lastProgress;
    if (st.loggingOff && stalled >= kLogoffDrainTicks) {
      st.outputStalled = true;
      return false;
    }
    if (!st.loggingOff && stalled >= kStalledOutputTicks) {
      LogLine(call, "Output Stalled for 60 Seconds...");
      if (st.callEndHeld) {
        // Work that must finish holds the end of the call: noted, as a lost carrier is.
        st.carrierLostWhileHeld = true;
        st.local = true;
        return false;
      }
      CarrierLost(call);
    }
    call.clock().SleepMs(kPollSleepMs);
    int now = line.PortTxFree();
    if (now > free) lastProgress = ReadTicks(call);
    free = now;
  }
  return true;
}

// Queues a run of bytes for the line, a new part whenever at least 10 bytes
// of the queue are free (as the UART's sender waits), so a whole text costs a
// few writes instead of several system calls a byte.
void SendToLine(DoorCall& call, const uint8_t* bytes, size_t count) {
  CallerLine* line = call.line();
  if (line == nullptr) return;
  while (count > 0) {
    if (!WaitForRoom(call, *line, 10)) return;  // logoff gave the line up
    int queued = line->PortWrite(bytes, static_cast<int>(std::min<size_t>(count, kLineQueueSize)));
    if (queued < 0) return;  // not open: nothing can go out
    bytes += queued;
    count -= static_cast<size_t>(queued);
  }
}

// The line's bytes of a run of text: every LF goes out as CR LF.
void AppendForLine(std::string& run, std::string_view text) {
  for (char c : text) {
    if (c == '\n') run.push_back('\r');
    run.push_back(c);
  }
}

void EchoLocally(DoorCall& call, uint8_t c) {
  LocalConsole& console = call.console();
  if (c == '\n') {
    console.PutChar('\r');
    console.PutChar('\n');
  } else if (c == 7) {
    if (call.state.local) console.PutChar(c);
  } else {
    console.PutChar(c);
  }
}

// Plain text (no codes left in it): its line bytes onto the run, and to the local screen.
void PrintPlain(DoorCall& call, std::string_view text, std::string& run) {
  if (!call.state.local) AppendForLine(run, text);
  for (char c : text) EchoLocally(call, static_cast<uint8_t>(c));
}

// The batch goes first: it was printed before whatever is sent now.
void SendBatch(DoorCall& call) {
  CallState& st = call.state;
  if (st.lineBatch.empty()) return;
  std::string batch;
  batch.swap(st.lineBatch);
  if (!st.local) SendToLine(call, reinterpret_cast<const uint8_t*>(batch.data()), batch.size());
}

void SendRun(DoorCall& call, std::string& run) {
  SendBatch(call);
  if (call.state.local) return;
  ConvertForLine(call, run);
  SendToLine(call, reinterpret_cast<const uint8_t*>(run.data()), run.size());
}

// A text's line bytes onto run (codes turned into ANSI), the local screen
// drawn after every code.
void AddText(DoorCall& call, std::string_view text, std::string& run) {
  size_t plainStart = 0;
  auto flushPlain = [&](size_t end) { PrintPlain(call, text.substr(plainStart, end - plainStart), run); };
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, kClearScreenCode.size(), kClearScreenCode) == 0) {
      flushPlain(i);
      PrintPlain(call, kAnsiClearScreen, run);
      call.console().Refresh();
      i += kClearScreenCode.size();
      plainStart = i;
    } else if (ColourCodeAt(text, i)) {
      flushPlain(i);
      if (call.state.ansi) {
        PrintPlain(call, *AnsiColour(text[i + 2], text[i + 3]), run);
        call.console().Refresh();
      }
      i += 4;
      plainStart = i;
    } else {
      ++i;
    }
  }
  flushPlain(text.size());
}

}  // namespace

void PutChar(DoorCall& call, uint8_t c) {
  std::string run;
  PrintPlain(call, std::string_view(reinterpret_cast<const char*>(&c), 1), run);
  SendRun(call, run);
}

// The whole text goes to the line as one run (codes turned into ANSI);
// the local screen is drawn after every code, as it always was.
void PrintText(DoorCall& call, std::string_view text) {
  std::string run;
  AddText(call, text, run);
  SendRun(call, run);
  call.console().Refresh();
}

void PrintTextHeld(DoorCall& call, std::string_view text, std::string& held) {
  AddText(call, text, held);
  call.console().Refresh();
}

void SendHeld(DoorCall& call, std::string& held) {
  SendRun(call, held);
  held.clear();
}

void SendHeldLater(DoorCall& call, std::string& held) {
  CallState& st = call.state;
  if (!st.batchingLines || st.local) return SendHeld(call, held);
  ConvertForLine(call, held);
  // A batch is at most what the line's queue takes in one write.
  if (st.lineBatch.size() + held.size() > static_cast<size_t>(kLineQueueSize)) SendBatch(call);
  if (st.lineBatch.empty()) st.lineBatchStart = ReadTicks(call);
  st.lineBatch += held;
  held.clear();
  if (st.lineBatch.size() >= static_cast<size_t>(kLineQueueSize) || ReadTicks(call) != st.lineBatchStart)
    SendBatch(call);
}

LineBatch::LineBatch(DoorCall& call) : call_(call) { call_.state.batchingLines = true; }

LineBatch::~LineBatch() { call_.state.batchingLines = false; }

void PrintLiteral(DoorCall& call, std::string_view text) {
  std::string run;
  PrintPlain(call, text, run);
  SendRun(call, run);
  call.console().Refresh();
}

void PrintFormat(DoorCall& call, const char* format, ...) {
  va_list args;
  va_start(args, format);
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

void MoveCursor(DoorCall& call, int row, int column) { PrintFormat(call, "\x1b[%d;%dH", row, column); }

void ClearToLineEnd(DoorCall& call) { PrintText(call, "\x1b[K"); }

void DrainOutput(DoorCall& call) {
  SendBatch(call);
  CallerLine* line = call.line();
  if (call.state.local || line == nullptr) return;
  if (WaitForRoom(call, *line, kLineQueueSize)) WaitTicks(call, 4);
}

}  // namespace tw
