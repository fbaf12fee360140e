/*
 * Ends the call in a fixed order: settle the user record, say farewell, release the line, write
 * the drop file, go back to the start directory, then throw CallEnd, so Logoff never returns.
 * Goodbye mode also saves the user record, marks the caller gone, hangs up a remote line and may
 * run a due event; quit mode skips these. GoodbyeCountdown ends in the same path unless Ctrl-K
 * cancels it.
 */
#include "door/call/logoff.h"

#include <cctype>

#include "door/call/call_end.h"
#include "door/call/call_monitor.h"
#include "door/call/caller_log.h"
#include "door/call/caller_records.h"
#include "door/call/display_file.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/call/work_dir.h"
#include "platform/dos_file.h"
#include "platform/signals.h"
#include "shared/day_number.h"
#include "shared/format.h"

namespace tw {

namespace {

// JOHN SMITH becomes John smith.
std::string GreetingName(std::string name) {
  // Starting at 1 leaves the first letter as it is, and an empty name passes through.
  for (size_t i = 1; i < name.size(); ++i)
    name[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[i])));
  return name;
}

void HangUp(DoorCall& call) {
  CallerLine* line = call.line();
  if (line == nullptr) return;
  // The farewell must leave the queue before DTR drops. At about 18.2 ticks a second, the waits
  // are some 2.7 seconds, then one second with DTR low and one after it is raised again.
  DrainOutput(call);
  WaitTicks(call, 50);
  line->PortSetDtr(false);
  WaitTicks(call, 18);
  line->PortSetDtr(true);
  WaitTicks(call, 18);
  if (line->IsDevice()) {
    for (char c : call.host.modemString) line->PortSend(static_cast<uint8_t>(c));
    line->PortSend('\r');
    line->PortSend('\n');
  }
}

void UpdateUserRecordAtGoodbye(DoorCall& call) {
  LocalTime now = call.clock().LocalNow();
  HostUserRecord& rec = call.user.user;
  rec.SetLastDateOn(DayNumber(now.month, now.day, now.year - 1900));
  int used = MinutesUsed(call);
  int minuteOfDay = now.MinuteOfDay();
  // Fewer minutes since midnight than minutes used means the call crossed midnight, so only
  // today's part counts: at 00:20 with 50 used, 20 is stored. At 14:00 with 30 already on record
  // and 50 used, it is 80.
  rec.SetMinutesToday(static_cast<int16_t>(minuteOfDay < used ? minuteOfDay : rec.MinutesToday() + used));
  rec.SetLastTimeOn(Format("%02d:%02d", now.hour, now.minute));
  SaveUserFile(call);
}

void RunPendingEvent(DoorCall& call) {
  call.console().ClearLocalScreen();
  for (char c : std::string_view("Activity Suspended - Event is Pending..."))
    call.console().PutChar(static_cast<uint8_t>(c));
  call.console().Refresh();
  // An event time of 0 or less skips the wait and goes straight to the rename.
  if (call.host.eventTime > 0) {
    // The host stopping the door ends the wait too.
    while (call.clock().LocalNow().MinuteOfDay() < call.host.eventTime && !TerminationRequested())
      call.clock().SleepMs(500);
  }
  // Same effect as "RENAME EVENT.SYS EVENT.BAT" in the start directory, without a command interpreter.
  call.fs().Rename(call.state.startDir + "\\EVENT.SYS", call.state.startDir + "\\EVENT.BAT");
  LocalTime t = call.clock().LocalNow();
  LogLine(call, Format("Scheduled Event ran at %02d:%02d", t.hour, t.minute));
}

}  // namespace

void Logoff(DoorCall& call, LogoffMode mode) {
  CallState& st = call.state;
  // Ended between a scan and the delivery of its packet (a timeout, the
  // sysop, the clock, the line): what the scan moved was never delivered.
  if (call.packets.changesPending) ReloadUserFile(call);
  CloseAllRecordFiles(call.records);
  // From here a line that takes nothing for kLogoffDrainTicks is given up and later output no
  // longer waits for it, so a stalled caller cannot keep logoff from its file writes.
  st.loggingOff = true;
  PrintTextColour(call);
  PrintText(call, "\n\nThanks for Using Tarnwick...\n\n");
  if (mode == LogoffMode::kQuit) {
    PrintText(call, "Returning to PCBoard...\n\n");
    // The port is closed below without a hang-up, so the text has to be out first.
    DrainOutput(call);
  } else {
    DisplayFile(call, call.host.goodbyeFile, Paging::kNonstop);
    WaitTicks(call, 18);
    PrintText(call, "\n\n");
    PrintTextColour(call);
    std::string used = Format("Minutes Used: %d", MinutesUsed(call));
    PrintText(call, used);
    PrintText(call, "\n\nThanks for Calling, ");
    PrintText(call, GreetingName(CallerName(call)));
    PrintText(call, "\n\n");
    LogLine(call, used);
    // After the reload at the top, this saves the stored pointers and not those of an undelivered
    // scan.
    UpdateUserRecordAtGoodbye(call);
    MarkCallerGone(call.drop, (call.host.flags & HostConfig::kExitAfterCall) != 0);
    LogLogoff(call);
    if (!st.local) HangUp(call);
  }
  LeaveWorkDir(call);
  if (!st.local) {
    if (CallerLine* line = call.line()) line->PortClose();
    st.portOpen = false;
  }
  WriteHostDropFile(call.fs(), st.startDir, call.drop);
  call.console().ClearLocalScreen();
  call.console().Refresh();
  call.fs().SelectDrive(st.startDrive);
  call.fs().ChangeDirectory(st.startDir);
  // Only after a goodbye, since a caller who quit is still on line. It comes after the return to
  // the start directory and the writing of the drop file.
  if (mode == LogoffMode::kGoodbye && MinutesToEvent(call) <= 1) RunPendingEvent(call);
  throw CallEnd{kExitOk};
}

void GoodbyeCountdown(DoorCall& call) {
  ArmInputDeadline(call);
  PrintText(call, "Goodbye in 10 seconds. (H)angup now or (Ctrl-K) to cancel...");
  uint32_t end = ReadTicks(call) + kGoodbyeTicks;
  while (ReadTicks(call) < end) {
    int k = PollKey(call);
    // Logoff throws, so the loop does not go on after H; keys other than H and Ctrl-K neither end
    // nor extend the countdown.
    if (k == 'H' || k == 'h') Logoff(call, LogoffMode::kGoodbye);
    if (k == kCtrlK) return;
  }
  Logoff(call, LogoffMode::kGoodbye);
}

}  // namespace tw
