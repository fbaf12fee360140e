#include "door/external/external_command.h"

#include "door/call/call_monitor.h"
#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/call/work_dir.h"
#include "door/screen/child_output_window.h"
#include "platform/signals.h"
#include "platform/text.h"
#include "platform/work_directory.h"
#include "shared/format.h"

namespace tw {

MacroResult ExpandMacro(std::string& line, std::string_view macro, std::string_view value, size_t maxLength) {
  if (macro.empty()) return MacroResult::kAbsent;
  size_t at = line.find(macro);
  if (at == std::string::npos) return MacroResult::kAbsent;
  size_t length = line.size() - macro.size() + value.size();
  if (length > maxLength) return MacroResult::kTooLong;
  line.replace(at, macro.size(), value);
  return MacroResult::kReplaced;
}

std::optional<std::string> BuildTransferCommand(const DoorCall& call, const ProtocolEntry& entry,
                                                TransferDirection direction, std::string_view fileName) {
  bool sending = direction == TransferDirection::kSend;
  std::string line = sending ? entry.transmitCommand : entry.receiveCommand;
  if (line.size() > kTransferCommandMax) return std::nullopt;
  // The speeds are the drop file's five characters, padding included.
  std::string portSpeed = call.drop.PortSpeed();
  std::string connectSpeed = call.drop.ConnectSpeed();
  char port = call.drop.ComPort();
  const std::string node = Format("%d", call.host.nodeNumber);
  struct Macro {
    std::string_view name;
    std::string_view value;
  };
  const Macro macros[] = {
      {"#N#", node},
      {sending ? "#S#" : "#C#", sending ? portSpeed : connectSpeed},
      {sending ? "#C#" : "#S#", sending ? connectSpeed : portSpeed},
      {"#F#", fileName},
      {"#P#", port != '\0' ? std::string_view(&port, 1) : std::string_view()},
  };
  for (const Macro& m : macros) {
    if (ExpandMacro(line, m.name, m.value, kTransferCommandMax) == MacroResult::kTooLong) return std::nullopt;
  }
  return line;
}

std::optional<std::string> BuildArchiverCommand(const DoorCall& call, int slot, ArchiveDirection direction,
                                                std::string_view fileName) {
  if (slot < 0 || static_cast<size_t>(slot) >= kArchiverSlots) return std::nullopt;
  const ArchiverSlot& a = call.config.general.archivers[static_cast<size_t>(slot)];
  std::string command =
      TrimTrailingBlanks(direction == ArchiveDirection::kPack ? a.compressCommand : a.uncompressCommand);
  std::string line = command + " " + std::string(fileName);
  if (line.size() > kArchiverCommandMax) return std::nullopt;
  return line;
}

std::string ArchiverName(const DoorCall& call, int slot) {
  if (slot < 0 || static_cast<size_t>(slot) >= kArchiverSlots) return "";
  return TrimTrailingBlanks(call.config.general.archivers[static_cast<size_t>(slot)].name);
}

std::string CompressTitle(std::string_view fileName, std::string_view archiverName) {
  return FrameTitle(" File Compress of: " + std::string(fileName) + "  Using: " + std::string(archiverName) + " ");
}

std::string UncompressTitle(std::string_view fileName, std::string_view archiverName) {
  return FrameTitle(" UnCompress of: " + std::string(fileName) + "  Using: " + std::string(archiverName) + " ");
}

std::string SendTitle(std::string_view fileName, int64_t bytes, std::string_view protocolName) {
  return FrameTitle(" File Send of: " + std::string(fileName) + "  Bytes: " + std::to_string(bytes) +
                    "  Using: " + std::string(protocolName) + " ");
}

std::string ReceiveTitle(std::string_view fileName, std::string_view protocolName) {
  return FrameTitle(" File Receive of: " + std::string(fileName) + "  Using: " + std::string(protocolName) + " ");
}

int RunExternal(DoorCall& call, std::string_view commandLine, std::string_view title, ExternalKind kind,
                WorkDirLimit* limit) {
  LocalConsole& console = call.console();
  ChildOutputWindow window(console.screen());
  window.Open(title);
  console.Refresh();

  // Run only in the work directory, started there by its descriptor: in
  // the node directory an archiver would pack (or unpack over) the host's
  // files. The program itself comes from PATH only, never from there.
  ChildLaunch childLaunch{SplitCommandLine(commandLine, kMaxCommandWords), call.fs().CurrentHostDirectory()};
  bool runnable = !childLaunch.argv.empty();
  const WorkDirectory* work = OpenedWorkDir(call);
  if (work != nullptr && InWorkDir(call)) {
    childLaunch.workDirFd = work->fd();
  } else {
    LogLine(call, "Error with Work Directory...");
    runnable = false;
  }
  if (kind == ExternalKind::kTransfer) {
    CallerLine* line = call.line();
    if (line != nullptr && line->ChildInputFd() >= 0 && line->ChildOutputFd() >= 0) {
      childLaunch.stdinFd = line->ChildInputFd();
      childLaunch.stdoutFd = line->ChildOutputFd();
    } else {
      runnable = false;  // a protocol without the caller's line has nobody to talk to
    }
  }

  int status = kChildNotStarted;
  if (runnable) {
    ChildHooks hooks;
    hooks.onOutput = [&](std::string_view bytes) { window.Put(bytes); };
    hooks.onPoll = [&] { console.Refresh(); };
    if (limit != nullptr) childLaunch.fileSizeLimit = limit->bytes;
    // A hung program must not hold the node: the caller gone (watched
    // without reading the line, which a protocol owns), the sysop's time
    // limit passed or the host stopping the door ends it, as its failure.
    // A reply upload's limit counts the work directory's total, since many
    // small files stay under the file-size limit.
    enum class Stop { kNo, kHost, kCarrier, kTime, kSize } stop = Stop::kNo;
    const uint32_t start = ReadTicks(call);
    const uint32_t timeLimit = static_cast<uint32_t>(call.identity.childLimitMinutes) * kTicksPerMinute;
    hooks.endChild = [&] {
      CallerLine* line = call.line();
      if (TerminationRequested()) {
        stop = Stop::kHost;
      } else if (line != nullptr && !call.state.local && line->HungUpWithoutReading()) {
        stop = Stop::kCarrier;
      } else if (timeLimit > 0 && ReadTicks(call) - start >= timeLimit) {
        stop = Stop::kTime;
      } else if (limit != nullptr && work->BytesUsed() > limit->bytes) {
        limit->exceeded = true;
        stop = Stop::kSize;
      }
      return stop != Stop::kNo;
    };
    status = call.services.children->Run(childLaunch, hooks);
    // What the child made or removed is seen only in a fresh listing.
    work->ForgetListing();
    if (limit != nullptr && (status == kChildFileTooLarge || work->BytesUsed() > limit->bytes)) {
      limit->exceeded = true;
    }
    console.Refresh();
    const char* program = childLaunch.argv[0].c_str();
    if (stop == Stop::kCarrier) LogLine(call, Format("%s Stopped: Lost Carrier...", program));
    if (stop == Stop::kTime) {
      LogLine(call, Format("%s Stopped after %d Minutes...", program, call.identity.childLimitMinutes));
    }
    // Ended by the door: a failure, whatever it exited with.
    if (stop != Stop::kNo) status = kExternalStopped;
  }

  // The last lines stay up for the sysop to read; with nobody watching (a
  // door started per connection without a terminal) the caller would only
  // wait for nothing.
  if (console.HasDisplay()) WaitTicks(call, kExternalLingerTicks);
  window.Close();
  console.Refresh();
  return status;
}

}  // namespace tw
