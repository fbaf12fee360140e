/*
 * Builds a complete demo board on disk and describes it. BuildBoard turns the options into a plan,
 * has the files written in a fixed order, and copies paths, caller and conferences from the plan
 * into the layout it returns. The plan is the state the writing steps share. A failed step ends
 * the build and its text goes into the layout's error. CheckDuplicatesIn works later on a finished
 * board, by loading, changing and saving its door configuration.
 */
#include "board/board_builder.h"

#include <cctype>
#include <cstdio>

#include "board/board_plan.h"
#include "shared/board_identity.h"
#include "shared/door_config.h"
#include "shared/host_config.h"

namespace tw {

namespace {

using namespace board;

// Takes options and caller from the plan, but paths, conferences and totals from the layout, so
// the layout must be filled in before this is called.
std::string Summary(const BoardPlan& plan, const BoardLayout& layout) {
  const BoardOptions& o = plan.options;
  std::string s = std::string(kBoardName) + " (" + kBoardId + "), " +
                  (o.multiNode ? "multi-node board, node " + std::to_string(plan.node) : "single-node board") + "\n";
  s += "Caller: " + plan.caller.name + " (user record " + std::to_string(plan.caller.record) + ", level " +
       std::to_string(plan.caller.securityLevel) + (plan.caller.sysop ? ", the sysop" : "") + "), ";
  s += o.remote ? "remote call at " + o.connectSpeed + (o.errorCorrected ? " with error correction" : "")
                : std::string("local login");
  s += std::string(", graphics ") + (o.graphics ? "on" : "off") + ", " +
       (o.usedDoorBefore ? "has used the door before" : "new to the door") + "\n";
  s += "Node directory: " + layout.nodeDosDir + " = " + layout.nodeDir + "\n";
  s += std::to_string(layout.conferences.size()) + " conferences, " + std::to_string(layout.totalMessages) +
       " messages:\n";
  s += "   #  Name            Messages     Low    High  Pointer  Flags  Caller may use\n";
  for (const BoardConference& c : layout.conferences) {
    std::string letters;
    // Only the strongest of the three lower bits gets a letter, and P is added to it: flags 0x0A
    // give "YP", and 0x07 gives just "A".
    if (c.callerFlags & 0x04)
      letters = "A";
    else if (c.callerFlags & 0x02)
      letters = "Y";
    else if (c.callerFlags & 0x01)
      letters = "S";
    if (c.callerFlags & 0x08) letters += "P";
    char line[128];
    // The widths match the heading above. A row is held to the buffer's size, whatever the length
    // of the name.
    std::snprintf(line, sizeof line, "%4d  %-14s %9d %7d %7d %8d  %-5s  %s\n", c.number, c.name.c_str(), c.active,
                  c.low, c.high, c.pointer, letters.c_str(), c.usable ? "yes" : "no");
    s += line;
  }
  return s;
}

// Every other node gets its directory, its PCBOARD.DAT (its node number, its
// caller log) and the caller's drop file and USERS.SYS; the home PCBOARD.DAT
// is the caller's node's again at the end.
Status WriteOtherNodes(const BoardPlan& plan) {
  for (int node = 1; node <= plan.options.nodes; ++node) {
    // WriteFiles has already written the caller's own node.
    if (node == plan.node) continue;
    // A copy, so the caller's plan keeps its node number and directory for the final write below.
    BoardPlan other = plan;
    other.node = node;
    other.options.node = node;
    other.nodeDir = std::string(kHomeDir) + "NODE" + std::to_string(node);
    if (Status s = WriteDirectories(other); !s.ok()) return s;
    if (Status s = WriteHostConfigFiles(other); !s.ok()) return s;
    if (Status s = WriteDropFile(other); !s.ok()) return s;
    if (Status s = WriteUserExchangeFile(other); !s.ok()) return s;
    if (Status s = WriteCallerLog(other); !s.ok()) return s;
  }
  // With no nodes the loop wrote nothing, so there is no home file to put back.
  return plan.options.nodes > 0 ? WriteHostConfigFiles(plan) : Status::Ok();
}

// Directories first; the message bases before USERS.SYS, which holds the pointers into them.
Status WriteFiles(BoardPlan& plan) {
  // The first step that fails ends the sequence and its status is returned; files written before
  // it stay on disk.
  if (Status s = WriteDirectories(plan); !s.ok()) return s;
  if (Status s = WriteHostConfigFiles(plan); !s.ok()) return s;
  if (Status s = WriteDropFile(plan); !s.ok()) return s;
  if (Status s = WriteConferenceNames(plan); !s.ok()) return s;
  if (Status s = WriteMessageBases(plan); !s.ok()) return s;
  if (Status s = WriteUserExchangeFile(plan); !s.ok()) return s;
  if (Status s = WriteHostUserFiles(plan); !s.ok()) return s;
  if (Status s = WriteCallerLog(plan); !s.ok()) return s;
  if (Status s = WriteDoorConfig(plan); !s.ok()) return s;
  if (Status s = WriteBoardIdentity(plan); !s.ok()) return s;
  if (Status s = WriteDisplayFiles(plan); !s.ok()) return s;
  if (Status s = WriteFileDirectories(plan); !s.ok()) return s;
  if (Status s = WriteBulletins(plan); !s.ok()) return s;
  // Comes after the message bases because the other nodes' USERS.SYS files need the same message
  // pointers.
  return WriteOtherNodes(plan);
}

}  // namespace

// Reports failure through layout.error and not by a return code, so callers check the layout
// before using its paths.
BoardLayout BuildBoard(const BoardOptions& options) {
  BoardLayout layout;
  BoardPlan plan;
  if (Status bad = MakePlan(options, plan); !bad.ok()) {
    layout.error = bad.failure().text;
    return layout;
  }
  if (Status bad = WriteFiles(plan); !bad.ok()) {
    layout.error = bad.failure().text;
    return layout;
  }
  std::string sampleNote;
  // A sample reply is written only for a local board; a remote one ignores the option.
  if (options.sampleReply && !options.remote) {
    if (Status bad = WriteSampleReply(plan, layout.sampleReply, sampleNote); !bad.ok()) {
      layout.error = bad.failure().text;
      return layout;
    }
  }

  layout.root = plan.root;
  layout.driveC = plan.driveC;
  layout.nodeDosDir = plan.nodeDir;
  layout.nodeDir = HostPathOf(plan, plan.nodeDir);
  layout.homeDosDir = kHomeDir;
  layout.hostConfig = layout.nodeDir + "/PCBOARD.DAT";
  layout.dropFile = layout.nodeDir + "/PCBOARD.SYS";
  layout.userFile = layout.nodeDir + "/USERS.SYS";
  layout.doorConfig = HostPathOf(plan, std::string(kHomeDir) + kConfigFileName);
  layout.boardIdentity = HostPathOf(plan, std::string(kHomeDir) + kBoardIdentityFileName);
  layout.conferenceFile = HostPathOf(plan, std::string(kConferenceNames) + ".@@@");
  layout.callerLog = HostPathOf(plan, CallerLogName(plan));
  layout.hostUsers = HostPathOf(plan, kHostUsers);
  layout.hostUserInfo = HostPathOf(plan, kHostUserInfo);
  layout.callerName = plan.caller.name;
  layout.callerRecord = plan.caller.record;
  for (const ConferencePlan& c : plan.conferences) {
    BoardConference b;
    b.number = c.number;
    b.name = c.name;
    b.messageBase = c.messageBase;
    // The same base twice: messageBase is the path as DOS sees it, messageBaseHost the one to open
    // on this machine.
    b.messageBaseHost = HostPathOf(plan, c.messageBase);
    b.low = c.low;
    b.high = c.high;
    b.active = c.active;
    b.pointer = c.pointer;
    b.usable = c.usable;
    b.callerFlags = c.callerFlags;
    layout.totalMessages += c.active;
    layout.conferences.push_back(std::move(b));
  }
  layout.environment.emplace_back("TARNWICK_DRIVE_C", layout.driveC);
  // Only a remote board names a port; a local login runs without the variable.
  if (options.remote) layout.environment.emplace_back("TARNWICK_PORT", "stdio");
  layout.summary = Summary(plan, layout) + sampleNote;
  return layout;
}

// Turns on duplicate checking for the listed conferences and sets how many days to keep. Returns
// an empty string on success, else the reason.
std::string CheckDuplicatesIn(const BoardLayout& layout, const std::vector<int>& conferences, int keepDays) {
  DosFileSystem fs;
  fs.MapDrive('C', layout.driveC);
  // Set before ReadHostConfig, which gets no path and so depends on the file system's current
  // directory.
  fs.SetCurrentFromHost(layout.nodeDir);
  HostConfig host;
  DoorConfig config;
  if (Status s = ReadHostConfig(fs, host); !s.ok()) return s.failure().text;
  // Needs the home path and the highest conference number that ReadHostConfig has just filled in.
  if (Status s = LoadConfig(fs, host.homePath, host.highestConference, ConfigUser::kManager, config); !s.ok())
    return s.failure().text;
  for (int c : conferences) {
    // Negative numbers are caught before the cast, which would make them huge. Returning here
    // skips SaveConfig, so with {0, 999} on a small board conference 0 is not changed on disk
    // either.
    if (c < 0 || static_cast<size_t>(c) >= config.conferences.size()) return "no conference " + std::to_string(c);
    config.conferences[static_cast<size_t>(c)].SetFlag(kConfCheckDupes, true);
    config.conferences[static_cast<size_t>(c)].SetDaysToKeep(keepDays);
  }
  if (Status s = SaveConfig(fs, config); !s.ok()) return s.failure().text;
  return "";
}

}  // namespace tw
