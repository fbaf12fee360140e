// The boards the benchmark runs on, built with the demo-board builder in a
// scratch directory. The caller of a scan board is set up to receive
// everything: every conference selected for all mail, every pointer at 0,
// the caller's own messages included and the message limits as high as the
// caller's record holds.
#pragma once

#include <string>

#include "board/board_builder.h"

namespace tw::bench {

struct ScanBoardSize {
  int conferences = 20;
  int messagesPerConference = 5000;
  int linesPerMessage = 14;
};

enum class ScanCaller {
  // May read every conference and every kind of mail, so all but a few group
  // messages are packed; mail to SYSOP is personal mail, about a fifth of it.
  kSysop,
  // The board's ordinary caller, joined to every conference: private mail to
  // others and comments to the sysop stay out, and less of the mail is personal.
  kUser,
};

// A local login of the caller on a new board in dir.
BoardLayout MakeScanBoard(const std::string& dir, const ScanBoardSize& size, ScanCaller caller);

// A remote call of an ordinary caller on a board of the given size, for
// starting the real door on a pty.
BoardLayout MakeCallBoard(const std::string& dir, const ScanBoardSize& size);

// A remote call on a scan board: the caller set up as MakeScanBoard sets
// it up, for starting the real door on a pty and typing D.
BoardLayout MakeRemoteScanBoard(const std::string& dir, const ScanBoardSize& size, ScanCaller caller);

// Rewrites a built board's USERS.SYS so that the scan takes everything (see
// above); joinAll also registers the caller in every conference. An error
// text, empty when done.
std::string TakeEverything(BoardLayout& layout, bool joinAll);

// The board options both benchmarks take: --conferences, --messages,
// --lines and --caller (sysop or user). True when name is one of them; ok
// then says whether its value was good.
bool ParseBoardOption(const std::string& name, const char* value, ScanBoardSize& size, ScanCaller& caller, bool& ok);

// The paths a scan needs, for handing a board to a child process.
struct BoardPaths {
  std::string driveC;
  std::string nodeDir;
};

}  // namespace tw::bench
