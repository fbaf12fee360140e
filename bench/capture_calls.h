// The scripted calls of twline capture beyond D: each types its commands
// and answers at the door's prompts, keeping every step's line bytes, and
// ends when the door has been told to end (goodbye, quit, or nothing typed
// for a start-up that fails). twline waits for the door, writes its exit
// code and keeps the board's files.
#pragma once

#include <functional>
#include <string>

#include "board/board_builder.h"
#include "capture_line.h"

namespace tw::bench {

struct CaptureContext {
  const BoardLayout& board;
  std::string scratch;  // the call's own scratch directory
};

// An error text, empty when the call went through.
using CaptureScript = std::function<std::string(CaptureLine&, const CaptureContext&)>;
// Changes a built board before the door starts; an error text, empty when done.
using CapturePrepare = std::function<std::string(const CaptureContext&)>;

// S twice: one conference after another chosen by number and by name,
// selected in each way and given a new, a negative and an overlong pointer,
// sort and page keys, select and deselect all, left with Q; then one
// network's conferences, left with Enter.
std::string SelectCall(CaptureLine& line, const CaptureContext& context);
// W: every option with good and refused answers, the keys 0, 6 and R,
// left with Enter; V; W again, left with Q.
std::string OptionsCall(CaptureLine& line, const CaptureContext& context);
// Every other command of the command loop: V, F, B, R, C, T, M, X, O, H and
// ?, an unknown letter and an empty line, then Q.
std::string CommandsCall(CaptureLine& line, const CaptureContext& context);

// The reply packet U takes (see capture_calls.cpp), in the local uploads
// directory on a local login and in the scratch directory for sz otherwise;
// duplicate checking on in the conference that gets a reply twice.
std::string PrepareReplyPacket(const CaptureContext& context);
// U with that packet, received over ZMODEM or copied on a local login; V;
// on a local login another U from a directory that does not exist; goodbye.
std::string UploadCall(CaptureLine& line, const CaptureContext& context);

// A start-up that fails: nothing is typed.
std::string StartupFailureCall(CaptureLine& line, const CaptureContext& context);

}  // namespace tw::bench
