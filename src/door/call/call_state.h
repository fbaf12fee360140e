// The door's record of the current call.
#pragma once

#include <cstdint>
#include <string>

#include "shared/drop_file.h"

namespace tw {

struct CallState {
  uint32_t inputDeadline = 0;  // tick after which the caller is logged off; 0 before the first input
  std::string startDir;        // current directory when the door started (never cut)
  int startDrive = 0;          // 1 = A; 0 = a directory outside the mapped drives
  CallParameters params;       // what the drop file and the user's limits give the call
  std::string workDir;         // e.g. C:\TWORK03

  // Call flags.
  bool local = false;        // no modem input or output (local login, or after lost carrier)
  bool ansi = false;         // graphics mode: colour codes go out as ANSI; toggled by M
  bool sysopCaller = false;  // the caller is record 1 of the host user file
  bool chatActive = false;
  bool loggingOff = false;  // carrier is no longer watched
  bool localKey = false;    // the last key came from the local keyboard
  bool portOpen = false;    // the line is open and must be closed before the program ends
  bool outputStalled = false;  // logoff gave up on a line that takes nothing: its output is dropped
  // Work that must finish holds the end of the call (a reply upload from its
  // unpacking to its booking): a lost carrier is then only noted.
  bool callEndHeld = false;
  bool carrierLostWhileHeld = false;
  // Conference lines gathered for the line while a LineBatch lives (output.h).
  bool batchingLines = false;
  std::string lineBatch;
  uint32_t lineBatchStart = 0;  // tick of the batch's first line

  int64_t callStartTime = 0;  // seconds since 1970
  uint16_t nameCheckCode = 0x2020;
  int statusHelpShown = 0;
  int sysopPaged = 0;
  int64_t lastStatusTime = 0;
  bool fiveMinuteWarningPending = true;
  bool eventNoticePending = true;
  int usableConferences = 0;  // counted at start-up
};

}  // namespace tw
