// A demo board built in a scratch directory, with drive C mapped and the
// node directory current, as when the host starts the door there.
#pragma once

#include <ctime>
#include <string>

#include "board/board_builder.h"
#include "platform/dos_path.h"
#include "test_support/temp_dir.h"

namespace tw {

// 14 March 2026, 12:00 local time: the moment of the test boards' call.
inline int64_t TestBoardNow() {
  struct tm tm {};
  tm.tm_year = 126;
  tm.tm_mon = 2;
  tm.tm_mday = 14;
  tm.tm_hour = 12;
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

// Small boards build in a few milliseconds.
inline BoardOptions SmallBoardOptions() {
  BoardOptions o;
  o.conferences = 10;
  o.messagesPerConference = 40;
  o.linesPerMessage = 6;
  o.seed = 7;
  o.now = TestBoardNow();
  return o;
}

struct BuiltBoard {
  TempDir tmp;
  BoardLayout layout;
  DosFileSystem fs;

  explicit BuiltBoard(BoardOptions options = SmallBoardOptions()) {
    options.dir = tmp.Path("board");
    layout = BuildBoard(options);
    fs.MapDrive('C', layout.driveC);
    fs.SetCurrentFromHost(layout.nodeDir);
  }
};

}  // namespace tw
