/*
 * Polls the call one step at a time, and may end it from inside the poll, so a caller of GetKey
 * need not get control back. GetKey checks the input deadline and the time left before it takes a
 * key. CarrierLost, KeyboardTimeout and ForcedLogoff all finish in Logoff. While a CallEndHold has
 * callEndHeld raised, CheckCarrier only records the loss in call.state, and Release acts on it.
 */
#include "door/call/call_monitor.h"

#include <poll.h>

#include <csignal>

#include "door/call/caller_log.h"
#include "door/call/caller_records.h"
#include "door/call/door_call.h"
#include "door/call/logoff.h"
#include "door/call/output.h"
#include "door/call/status_line.h"
#include "door/call/sysop_functions.h"
#include "platform/key_decoder.h"
#include "platform/signals.h"

namespace tw {

namespace {

constexpr int kIdleSleepMs = 10;

// Acts on a key from the sysop's keyboard; returns what GetKey gives back.
int SysopKey(DoorCall& call, uint16_t code) {
  switch (code) {
    case kKeyEsc:
      call.state.chatActive = false;
      return 27;
    case kKeyAltH:
      call.state.statusHelpShown ^= 1;
      DrawStatusLine(call);
      return 0;
    case kKeyAltX:
    case kKeyAltN: {
      char mark = code == kKeyAltX ? 'X' : 'N';
      // The same key again clears the mark and the other key replaces it: X then N leaves N, a
      // second N leaves a blank.
      call.drop.SetNextCallerFlag(call.drop.NextCallerFlag() == mark ? ' ' : mark);
      DrawStatusLine(call);
      return 0;
    }
    case kKeyF5:
      SysopShell(call);
      return 0;
    case kKeyF8:
      // Does not return, so control cannot run on into the F10 case.
      ForcedLogoff(call);
    case kKeyF10:
      if (!call.state.chatActive) {
        // Raised before SysopChat starts, so another F10 handled while it is set opens no second
        // chat.
        call.state.chatActive = true;
        SysopChat(call);
      }
      return 0;
    case kKeyAltF1: {
      int left = MinutesLeft(call, TimeWarnings::kQuiet);
      // Takes 5 minutes when 6 or more are left, else 1: 6 becomes 1 and 5 becomes 4. Taking the
      // last minute makes the next MinutesLeft end the call.
      call.drop.SetCreditMinutes(static_cast<int16_t>(call.drop.CreditMinutes() - (left > 5 ? 5 : 1)));
      MinutesLeft(call, TimeWarnings::kQuiet);
      DrawStatusLine(call);
      return 0;
    }
    case kKeyAltF2:
      call.drop.SetCreditMinutes(static_cast<int16_t>(call.drop.CreditMinutes() + 5));
      DrawStatusLine(call);
      return 0;
    default:
      return code & 0xFF;
  }
}

}  // namespace

uint32_t ReadTicks(DoorCall& call) { return call.clock().Ticks(); }

void WaitTicks(DoorCall& call, uint32_t n) {
  uint32_t end = ReadTicks(call) + n;
  while (ReadTicks(call) < end) call.clock().SleepMs(kIdleSleepMs);
}

void ArmInputDeadline(DoorCall& call) {
  call.state.inputDeadline = ReadTicks(call) + static_cast<uint32_t>(call.host.keyboardTimeout) * kTicksPerMinute;
}

int GetKey(DoorCall& call) {
  CallState& st = call.state;
  st.localKey = false;
  // A deadline of 0 is not armed yet.
  if (st.inputDeadline != 0 && st.inputDeadline < ReadTicks(call)) KeyboardTimeout(call);
  // Called for its side effect of ending the call when time has run out; the result is not needed.
  MinutesLeft(call, TimeWarnings::kQuiet);
  int key = 0;
  LocalConsole& console = call.console();
  // A waiting local key wins this pass: the line is read, and its carrier checked, only when the
  // keyboard has nothing.
  if (console.KeyWaiting()) {
    st.localKey = true;
    key = SysopKey(call, console.ReadKey());
  } else if (!st.local) {
    CheckCarrier(call);
    if (CallerLine* line = call.line()) key = line->PortReceive() & 0xFF;
  }
  if (st.local) CheckCarrier(call);  // the host may stop a local call too
  int64_t now = call.clock().Now();
  // Compares whole minutes, so second 119 to 120 redraws the bar but 60 to 119 does not.
  if (now / 60 != st.lastStatusTime / 60) {
    DrawStatusLine(call);
    st.lastStatusTime = now;
  }
  // Only a key that is handed back restarts the inactivity period; a sysop command that returns 0
  // leaves the deadline as it was.
  if (key != 0 && st.inputDeadline != 0) ArmInputDeadline(call);
  return key;
}

int PollKey(DoorCall& call) {
  int k = GetKey(call);
  if (k == 0) {
    call.console().Refresh();
    WaitForCallOrKeys(call, kIdleSleepMs);
  }
  return k;
}

bool WaitForCallOrKeys(DoorCall& call, int ms) {
  pollfd fds[3];
  int count = 0;
  CallerLine* line = call.line();
  if (!call.state.local && line != nullptr) count = line->WaitDescriptors(fds);
  int keyboard = call.console().KeyboardDescriptor();
  if (keyboard >= 0) fds[count++] = pollfd{keyboard, POLLIN, 0};
  return call.clock().WaitOn(fds, count, ms);
}

int MinutesUsed(DoorCall& call) {
  int now = call.clock().LocalNow().MinuteOfDay();
  int logon = call.drop.LogonMinute();
  // The call crossed midnight: logon at minute 1430 and now at 10 gives 1450 - 1430 = 20.
  if (now < logon) now += kMinutesPerDay;
  return now - logon;
}

int MinutesToEvent(DoorCall& call) {
  if (!(call.host.flags & HostConfig::kEventActive)) return 9999;
  int n = call.clock().LocalNow().MinuteOfDay() + 1;
  int e = call.host.eventTime;
  // The event is tomorrow: with n = 1431, an event at 120 and a margin of 5, e becomes 1560 and
  // the result is 124.
  if (n > e) e += kMinutesPerDay;
  return e - call.host.eventMargin - n;
}

int MinutesLeft(DoorCall& call, TimeWarnings warnings) {
  const bool quiet = warnings == TimeWarnings::kQuiet;
  CallState& st = call.state;
  const HostDropFile& d = call.drop;
  int left = d.MinutesUsed() + d.ConferenceMinutes() + d.MinutesAllowed() + d.CreditMinutes() - MinutesUsed(call) - 1;
  int ev = MinutesToEvent(call);
  if (!(call.host.flags & HostConfig::kNoEventShortening) && ev < left) {
    // A quiet call still shortens the time but keeps the notice pending, so GetKey's polling
    // cannot use it up unseen.
    if (st.eventNoticePending && !quiet) {
      PrintText(call, "\n@X0CTime Adjusted for Upcoming Event...\n");
      PrintTextColour(call);
      st.eventNoticePending = false;
    }
    left = ev;
  }
  if (left < 1) {
    PrintText(call, "\n\nTime Expired!!\nPerforming Automatic Logoff...\n");
    WaitTicks(call, 36);
    Logoff(call, LogoffMode::kGoodbye);
  }
  if (!quiet) {
    PrintText(call, "@X0C");
    if (left == 2) {
      PrintText(call, "\n\nAutomatic Logoff in 2 Minutes...");
      return 2;
    }
    if (left == 1) {
      PrintText(call, "\n\nAutomatic Logoff in 1 Minute...");
      return 1;
    }
    // Covers 3 to 5 minutes, as 2 and 1 have returned above; it shows once, while those two repeat
    // on each kShow call.
    if (left <= 5 && st.fiveMinuteWarningPending) {
      PrintText(call, "\n\nYou have 5 Minutes Remaining...");
      st.fiveMinuteWarningPending = false;
    }
    PrintTextColour(call);
  }
  return left;
}

void KeyboardTimeout(DoorCall& call) {
  ClearScreen(call);
  PrintText(call, "@X0CKeyboard Timeout\a\a\n\n");
  LogLine(call, "Keyboard Timeout...");
  Logoff(call, LogoffMode::kGoodbye);
}

namespace {

void EndAsLostCarrier(DoorCall& call) {
  if (int signalNumber = TerminationRequested()) {
    LogLine(call, signalNumber == SIGINT ? "Stopped by the Host (SIGINT)..." : "Stopped by the Host (SIGTERM)...");
  }
  CarrierLost(call);
}

}  // namespace

namespace {

bool LineLost(DoorCall& call) {
  CallerLine* line = call.line();
  return !call.state.local && line != nullptr && !line->PortCarrier();
}

}  // namespace

bool CallEnding(DoorCall& call) {
  const CallState& st = call.state;
  if (st.loggingOff) return false;
  return st.carrierLostWhileHeld || TerminationRequested() != 0 || LineLost(call);
}

void CheckCarrier(DoorCall& call) {
  CallState& st = call.state;
  if (st.loggingOff) return;
  if (TerminationRequested() == 0 && !LineLost(call)) return;
  if (st.callEndHeld) {
    // Making the call local turns LineLost false from here on, so this flag is what still tells
    // CallEnding and Release of the loss.
    st.carrierLostWhileHeld = true;
    st.local = true;  // nothing more for the line
    return;
  }
  EndAsLostCarrier(call);
}

CallEndHold::CallEndHold(DoorCall& call) : call_(call) { call_.state.callEndHeld = true; }

CallEndHold::~CallEndHold() {
  if (held_) call_.state.callEndHeld = false;
}

void CallEndHold::Release() {
  if (!held_) return;
  // Cleared first because the ending below does not return; the destructor then has nothing left
  // to undo.
  held_ = false;
  call_.state.callEndHeld = false;
  if (call_.state.carrierLostWhileHeld || TerminationRequested() != 0) EndAsLostCarrier(call_);
}

void CarrierLost(DoorCall& call) {
  // The port is closed and the call made local before any text is printed. With portOpen false, a
  // fatal exit out of ReloadUserFile does not close the port again.
  if (CallerLine* line = call.line()) line->PortClose();
  call.state.portOpen = false;
  call.state.local = true;
  ClearScreen(call);
  PrintText(call, "@X0CLost Carrier...\n\n");
  LogLine(call, "Lost Carrier...");
  ReloadUserFile(call);
  Logoff(call, LogoffMode::kGoodbye);
}

void ForcedLogoff(DoorCall& call) {
  ClearScreen(call);
  PrintText(call, "Logoff in Process...\n\n");
  WaitTicks(call, 25);
  LogLine(call, "Sysop Forced Logoff of User...");
  Logoff(call, LogoffMode::kGoodbye);
}

}  // namespace tw
