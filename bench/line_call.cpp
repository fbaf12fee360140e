/*
 * Starts the door on a pseudo-terminal and steers it by the text it prints. Searches cover the
 * output since the session's mark, so whoever answers a prompt must move the mark or the old
 * prompt is found again.
 */
#include "line_call.h"

#include "bench_support.h"

namespace tw::bench {

std::map<std::string, std::string> DoorEnvironment(const BoardLayout& board,
                                                   const std::map<std::string, std::string>& extra) {
  std::map<std::string, std::string> env;
  for (const auto& [name, value] : board.environment) env[name] = value;
  // Extra is applied after this default, so it can replace the port too.
  if (!env.count("TARNWICK_PORT")) env["TARNWICK_PORT"] = "stdio";
  for (const auto& [name, value] : extra) env[name] = value;
  return env;
}

std::unique_ptr<PtySession> StartDoor(const std::string& doorPath, const BoardLayout& board,
                                      const std::map<std::string, std::string>& extra) {
  return std::make_unique<PtySession>(std::vector<std::string>{doorPath}, DoorEnvironment(board, extra), board.nodeDir);
}

int WaitForAny(PtySession& door, const std::vector<std::string_view>& texts, int timeoutMs) {
  const double deadline = NowSeconds() + timeoutMs / 1000.0;
  for (;;) {
    std::string seen = door.SinceMark();
    // With several texts present the lowest index wins, not the one printed first.
    for (size_t i = 0; i < texts.size(); ++i)
      if (seen.find(texts[i]) != std::string::npos) return static_cast<int>(i);
    if (NowSeconds() >= deadline) return -1;
    // WaitFor gives up before its time only when the door has closed the line.
    const double before = NowSeconds();
    // Short waits of 20 ms let the other texts be checked in between; texts must hold at least one
    // entry.
    if (!door.WaitFor(texts[0], 20) && NowSeconds() - before < 0.015) {
      // One last look, since text may have arrived just before the line closed.
      seen = door.SinceMark();
      for (size_t i = 0; i < texts.size(); ++i)
        if (seen.find(texts[i]) != std::string::npos) return static_cast<int>(i);
      return -1;
    }
  }
}

bool ReachCommandPrompt(PtySession& door, int timeoutMs, std::string_view prompt, std::string_view pause) {
  // At most 20 pauses are answered, and timeoutMs applies to each wait, not to the sum.
  for (int pauses = 0; pauses < 20; ++pauses) {
    int which = WaitForAny(door, {prompt, pause}, timeoutMs);
    if (which < 0) return false;
    if (which == 0) return true;
    // Marked before the key is sent, so that even a quick answer falls after the mark.
    door.Mark();
    door.Send("\r");
  }
  return false;
}

std::vector<std::string> BaseFiles(const BoardLayout& board, bool withIndexes) {
  std::vector<std::string> files;
  for (const BoardConference& c : board.conferences) {
    files.push_back(c.messageBaseHost);
    if (withIndexes) files.push_back(c.messageBaseHost + ".NDX");
  }
  return files;
}

}  // namespace tw::bench
