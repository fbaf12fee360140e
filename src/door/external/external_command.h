// The external programs the door runs: command lines built from the
// sysop's archiver commands and protocol templates, and RunExternal, which
// runs one while its console output is shown in the framed window of the
// local screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shared/door_config.h"

namespace tw {

struct DoorCall;

// The longest command lines, in characters (buffers of 128 and 80 bytes).
inline constexpr size_t kTransferCommandMax = 127;
inline constexpr size_t kArchiverCommandMax = 79;
// The last lines stay up about a second, while the sysop's terminal shows them.
inline constexpr uint32_t kExternalLingerTicks = 18;
// RunExternal's result for a program the door ended (the caller gone, the
// CHILDLIMIT of TARNWICK.CFG passed, a reply's size limit, the host stopping
// the door): a failure whatever it exited with.
inline constexpr int kExternalStopped = -2;

enum class MacroResult {
  kReplaced,
  kAbsent,   // the macro does not occur (an empty macro never does)
  kTooLong,  // the value would make the line longer than maxLength; the line is unchanged
};

// Replaces the first occurrence of macro in line by value. Matching is exact,
// case included.
MacroResult ExpandMacro(std::string& line, std::string_view macro, std::string_view value,
                        size_t maxLength = std::string::npos);

enum class TransferDirection { kSend, kReceive };
enum class ArchiveDirection { kPack, kUnpack };

// The entry's send or receive template with "#N#", "#S#"/"#C#" (send) or
// "#C#"/"#S#" (receive), "#F#" and "#P#" filled in, in that order. Empty when
// the line would not fit in kTransferCommandMax characters.
std::optional<std::string> BuildTransferCommand(const DoorCall& call, const ProtocolEntry& entry,
                                                TransferDirection direction, std::string_view fileName);

// "%s %s" of the archiver slot's compress or uncompress command (trailing
// blanks removed) and the file name. Empty when the slot is not 0 to 3 or
// the line would not fit in kArchiverCommandMax characters.
std::optional<std::string> BuildArchiverCommand(const DoorCall& call, int slot, ArchiveDirection direction,
                                                std::string_view fileName);
// The slot's name, trailing blanks removed ("" for a slot that is not 0 to 3).
std::string ArchiverName(const DoorCall& call, int slot);

// Window titles, framed for the top line of the child window.
std::string CompressTitle(std::string_view fileName, std::string_view archiverName);
std::string UncompressTitle(std::string_view fileName, std::string_view archiverName);
std::string SendTitle(std::string_view fileName, int64_t bytes, std::string_view protocolName);
std::string ReceiveTitle(std::string_view fileName, std::string_view protocolName);

// Archivers read nothing (standard input /dev/null) and show standard output
// and error in the window. A transfer protocol talks to the caller on the
// line (standard input and output) and shows only standard error.
enum class ExternalKind { kArchiver, kTransfer };

// A bound on what a child may leave in the work directory (a received reply
// packet, what unpacking it writes): the child's file-size limit, and the
// directory's total at every poll and once more when it has ended. A child
// that goes past it is ended and exceeded is set.
struct WorkDirLimit {
  int64_t bytes = 0;
  bool exceeded = false;
};

// Runs a command line (at most 40 words, split at blanks; no shell) in the
// current, work, directory, the program found along PATH only. The window
// is drawn before and restored after, once the last lines have been shown
// for kExternalLingerTicks on the sysop's terminal (at once without one). Returns the exit status, or -1 when the program
// could not be started (not found, too many words, a transfer without a line).
int RunExternal(DoorCall& call, std::string_view commandLine, std::string_view title,
                ExternalKind kind = ExternalKind::kArchiver, WorkDirLimit* limit = nullptr);

}  // namespace tw
