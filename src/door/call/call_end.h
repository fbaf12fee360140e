// Ending the run from deep inside the call (logoff, a fatal exit) unwinds to
// the program's entry with the exit code, so a test can drive a call to its end.
//
// Every way out goes through Logoff (fatal_exit.h's FatalExit for errors),
// and both close the door's own record files the same way: flushed, then
// closed (CloseAllRecordFiles). Nothing else throws CallEnd.
//
// Calls that may end the call, and so must never run while a message base is
// locked or a host file is half written:
// - Logoff and GoodbyeCountdown (logoff.h); the G and Q commands;
// - everything that waits for the caller: GetKey, PollKey, ReadLine,
//   EditLine, WaitTicks-based prompts (keyboard timeout, time used up, lost
//   carrier, the sysop's F8), and MinutesLeft (time used up);
// - everything that prints: PutChar, PrintText, PrintFormat, ClearScreen,
//   EraseChars, DisplayFile, DrainOutput (lost carrier while the output
//   waits for room on the line), and LogLine's callers that print;
// - KeyboardTimeout, CarrierLost, ForcedLogoff (call_monitor.h);
// - FatalExit and FailStartup (fatal_exit.h), and through them ReloadUserFile
//   and SaveUserFile (caller_records.h) when USERS.SYS cannot be read or written,
//   EnterWorkDir, OpenSerialPort and the start-up's file reading;
// - the scan's "Memory Error" exits (packet_scan, conference_scan).
// LogLine itself only appends to the caller log and never ends the call.
#pragma once

namespace tw {

struct CallEnd {
  int exitCode;
};

}  // namespace tw
