/*
 * Creates the benchmarks' boards and rewrites the caller's user record so that a scan takes all it
 * can. Both scan-board makers turn a size into builder options and share one path: choose the
 * caller, build, then, if the build went well, change USERS.SYS on disk and the pointers in the
 * layout. The call board stops after the build, so its caller keeps what the builder gave. The
 * option parser fills the size and caller that the makers take.
 */
#include "bench_board.h"

#include <algorithm>
#include <cstring>

#include "bench_support.h"
#include "platform/dos_path.h"
#include "shared/user_file.h"

namespace tw::bench {

namespace {

// The caller's record holds 16-bit limits; the scan itself takes larger ones in memory.
constexpr uint16_t kLimitInUserRecord = 32767;

BoardOptions OptionsFor(const std::string& dir, const ScanBoardSize& size) {
  BoardOptions o;
  o.dir = dir;
  o.conferences = size.conferences;
  o.messagesPerConference = size.messagesPerConference;
  o.linesPerMessage = size.linesPerMessage;
  return o;
}

}  // namespace

// Rewrites USERS.SYS through the user-file codec: the builder's options do
// not reach the pointers, the own-messages flag or the limits.
std::string TakeEverything(BoardLayout& layout, bool joinAll) {
  DosFileSystem fs;
  fs.MapDrive('C', layout.driveC);
  HostUserData user;
  if (Status s = ReadUserFile(fs, layout.nodeDosDir, user); !s.ok()) return "USERS.SYS: " + s.failure().text;
  for (int c = 0; c < user.header.conferenceAreas; ++c) {
    user.SetConferenceFlags(c, kConfSelected);
    user.SetPointer(c, 0);
    if (joinAll) {
      user.SetHostBit(HostField::kRegistered, c, true);
      user.SetHostBit(HostField::kExpelled, c, false);
    }
  }
  user.tpa.SetOwnMessages(true);
  user.tpa.SetMsgsPerConf(kLimitInUserRecord);
  user.tpa.SetMsgsPerPacket(kLimitInUserRecord);
  user.tpa.SetPacketSizeLimit(0);
  if (!CreateUserFile(fs, layout.nodeDosDir + "\\USERS.SYS", user)) return "cannot write USERS.SYS";
  // The layout has its own copy of the pointers; it is cleared only after the file is written, so
  // that the two agree.
  for (BoardConference& c : layout.conferences) c.pointer = 0;
  return "";
}

namespace {

BoardLayout ScanBoardOf(BoardOptions o, ScanCaller caller, int conferences) {
  o.sysop = caller == ScanCaller::kSysop;
  // One "S" for each conference. A negative count becomes 0 first, as the cast to size_t would
  // turn it into a huge length.
  o.selection.assign(static_cast<size_t>(std::max(conferences, 0)), "S");
  BoardLayout layout = BuildBoard(o);
  if (layout.ok()) layout.error = TakeEverything(layout, !o.sysop);
  return layout;
}

}  // namespace

BoardLayout MakeScanBoard(const std::string& dir, const ScanBoardSize& size, ScanCaller caller) {
  return ScanBoardOf(OptionsFor(dir, size), caller, size.conferences);
}

BoardLayout MakeRemoteScanBoard(const std::string& dir, const ScanBoardSize& size, ScanCaller caller) {
  BoardOptions o = OptionsFor(dir, size);
  o.remote = true;
  return ScanBoardOf(o, caller, size.conferences);
}

BoardLayout MakeCallBoard(const std::string& dir, const ScanBoardSize& size) {
  BoardOptions o = OptionsFor(dir, size);
  o.remote = true;
  return BuildBoard(o);
}

bool ParseBoardOption(const std::string& name, const char* value, ScanBoardSize& size, ScanCaller& caller, bool& ok) {
  if (name == "--conferences") {
    ok = ParseInt(value, 1, 1000, size.conferences);
  } else if (name == "--messages") {
    ok = ParseInt(value, 1, 1000000, size.messagesPerConference);
  } else if (name == "--lines") {
    ok = ParseInt(value, 1, 200, size.linesPerMessage);
  } else if (name == "--caller") {
    ok = std::strcmp(value, "sysop") == 0 || std::strcmp(value, "user") == 0;
    // A value that is neither word still sets kSysop, so ok has to be checked before caller is
    // used. The function returns true even then, because the name was known.
    caller = std::strcmp(value, "user") == 0 ? ScanCaller::kUser : ScanCaller::kSysop;
  } else {
    return false;
  }
  return true;
}

}  // namespace tw::bench
