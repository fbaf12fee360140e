// End-to-end runs of the real programs: a board built with the demo board
// builder in a scratch directory, and the door (or the manager) started on a
// pty in the board's node directory, as the host (or the sysop) starts it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/board_builder.h"
#include "platform/dos_path.h"
#include "shared/user_file.h"
#include "test_support/pty_session.h"
#include "test_support/temp_dir.h"

namespace tw {

// What the door prints where a test waits for it.
inline constexpr char kPrompt[] = "min. left) Tarnwick Command?";
inline constexpr char kPause[] = "Press (Enter) to Continue?";
inline constexpr char kTransferReady[] = "(Ctrl-X) Aborts Transfer";
inline constexpr char kReceiveQuestion[] = "[Y]es, [N]o, [G]oodbye When Done? ";

// The scan's line of a conference: at a line's start its number right-aligned
// in 5, two blanks, its name.
bool ScanListed(const std::string& out, int number, const std::string& name);

// The board's files as the door finds them, from its node directory.
DosFileSystem BoardFiles(const BoardLayout& layout);

struct DoorRun {
  // remote: the caller is on the pty (TARNWICK_PORT=stdio); otherwise a local login on it.
  explicit DoorRun(BoardOptions options, bool remote = true);

  // Starts the door; extraEnv is added to the board's environment.
  PtySession& Start(const std::map<std::string, std::string>& extraEnv = {});
  // Starts a program of the build by name ("sysman") in the node directory
  // with the board's environment, extraEnv added; the door's caller line
  // setting goes only to "tarnwick".
  std::unique_ptr<PtySession> StartProgram(const std::string& name, const std::vector<std::string>& args = {},
                                           const std::map<std::string, std::string>& extraEnv = {}) const;
  // Types text and waits for the next expected text.
  bool Type(const std::string& text, const std::string& expect, int timeoutMs = 5000);
  std::string File(const std::string& hostPath) const;
  std::string CallerLog() const { return File(layout.callerLog); }
  // The caller's USERS.SYS as it stands, decoded; false when it cannot be read.
  bool ReadStoredUser(HostUserData& user) const;

  TempDir tmp;
  BoardLayout layout;
  std::unique_ptr<PtySession> door;
  bool remote;
};

BoardOptions RemoteCallerBoard();

// An outside program the test needs (rz, 7zz) is on PATH.
bool HaveProgram(const char* name);
// A whole file by its host path; empty when it cannot be read.
std::string ReadHostFile(const std::string& path);
// Every protocol of the board "receives" by copying from the given path
// (host macros allowed, as "DIR/N#N#.REP"), for tests that do not measure
// the transfer. Empty on success, else why not.
std::string ReceiveByCopy(const BoardLayout& layout, const std::string& from);

// rz on the caller's side of the line, receiving into dir.
int ReceiveWithRz(PtySession& door, const std::string& dir);
// A packet unpacked with 7zz into dir; dir, or empty when it failed.
std::string Unpack(const std::string& packet, const std::string& dir);

}  // namespace tw
