/*
 * Runs the ZIP packer over the work directory and shows its progress in a child output window.
 * PackInternally checks the work directory first, then fills a ZipPackOptions whose callbacks draw
 * on that window and watch the call. It hands over the indexes held in the packet state and turns
 * the pack result into a status of 0 or 1.
 */
#include "door/download/internal_packer.h"

#include "door/call/call_monitor.h"
#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "door/call/work_dir.h"
#include "door/external/external_command.h"
#include "door/screen/child_output_window.h"
#include "platform/work_directory.h"
#include "shared/format.h"
#include "shared/parallel_deflate.h"
#include "shared/zip_packer.h"

namespace tw {

int PackInternally(DoorCall& call, std::string_view archiveName, std::string_view title, int threads) {
  const WorkDirectory* work = OpenedWorkDir(call);
  // This return comes before the window is opened, so there is nothing to close, and the held
  // indexes stay in the packet state.
  if (work == nullptr || !InWorkDir(call)) {
    LogLine(call, "Error with Work Directory...");
    return 1;
  }
  LocalConsole& console = call.console();
  ChildOutputWindow window(console.screen());
  window.Open(title);
  console.Refresh();
  ZipPackOptions options;
  options.level = kInternalPackLevel;
  options.threads = threads > 0 ? threads : DefaultPackThreads();
  options.adding = [&](std::string_view name) {
    window.Put("Adding: " + std::string(name) + "\r\n");
    console.Refresh();
  };
  // Carrier and time are watched as while an external archiver runs; a lost
  // call unwinds from here, and the work directory is cleared at its end.
  options.watch = [&] {
    CheckCarrier(call);
    MinutesLeft(call, TimeWarnings::kQuiet);
    console.Refresh();
  };
  // The conferences' indexes the scan kept in memory (packet_state.h).
  const int64_t now = call.clock().Now();
  // The bytes are moved out, so the entries left behind are spent and the clear drops them. All of
  // them carry the one time taken above.
  for (auto& [name, bytes] : call.packet.heldIndexes) options.held.push_back({name, std::move(bytes), now});
  call.packet.heldIndexes.clear();
  ZipPackResult packed = PackDirectory(*work, archiveName, options);
  if (packed.ok()) {
    window.Put(Format("Packed %zu Files, %llu Bytes\r\n", packed.members,
                      static_cast<unsigned long long>(packed.bytes)));
  } else {
    window.Put(packed.error + "\r\n");
    LogLine(call, packed.error);
  }
  console.Refresh();
  // Keeps the last line readable before the window closes; without a display there is no one to
  // wait for.
  if (console.HasDisplay()) WaitTicks(call, kExternalLingerTicks);
  window.Close();
  console.Refresh();
  return packed.ok() ? 0 : 1;
}

}  // namespace tw
