// The real door started on a pty as a remote caller's line, as the host
// starts it, and driven by typing: what the line benchmark and the capture
// for byte-for-byte comparisons share.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_builder.h"
#include "test_support/pty_session.h"

namespace tw::bench {

inline constexpr char kCommandPrompt[] = "Tarnwick Command?";
inline constexpr char kPausePrompt[] = "Press (Enter) to Continue?";
inline constexpr char kPacketQuestion[] = "Receive this Packet";
inline constexpr char kTransferReady[] = "(Ctrl-X) Aborts Transfer";
inline constexpr char kProtocolQuestion[] = "Protocol Type for Transfer";

// The door's environment for a board: the board's own, the caller on the
// pty (remote boards), and extra (which wins).
std::map<std::string, std::string> DoorEnvironment(const BoardLayout& board,
                                                   const std::map<std::string, std::string>& extra = {});

std::unique_ptr<PtySession> StartDoor(const std::string& doorPath, const BoardLayout& board,
                                      const std::map<std::string, std::string>& extra = {});

// Reads until one of texts appears after the mark: its index, -1 on timeout
// or when the door has ended.
int WaitForAny(PtySession& door, const std::vector<std::string_view>& texts, int timeoutMs);

// Answers every pause until the command prompt; false when it does not come.
// A local login paints its screen cell by cell: only single words such as
// "Command?" and "Continue?" can be looked for there.
bool ReachCommandPrompt(PtySession& door, int timeoutMs = 30000, std::string_view prompt = kCommandPrompt,
                        std::string_view pause = kPausePrompt);

// Host paths of every message base and its index, in conference order.
std::vector<std::string> BaseFiles(const BoardLayout& board, bool withIndexes);

}  // namespace tw::bench
