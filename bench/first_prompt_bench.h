// Start-up time of the real door: started on a pty in a board's node
// directory as the host starts it, timed until its first prompt.
#pragma once

#include <string>

#include "board/board_builder.h"

namespace tw::bench {

// The first prompt of a call whose caller has used the door before: the pause after the news.
inline constexpr char kFirstPrompt[] = "Press (Enter) to Continue?";

// Milliseconds from the start of the program to the prompt on the pty, or
// -1 when it did not come within timeoutMs. The door is killed afterwards.
double TimeToFirstPrompt(const std::string& doorPath, const BoardLayout& board, int timeoutMs = 10000);

}  // namespace tw::bench
