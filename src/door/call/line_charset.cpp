#include "door/call/line_charset.h"

#include <poll.h>

#include <limits>
#include <string_view>

#include "door/call/caller_log.h"
#include "door/call/door_call.h"
#include "platform/signals.h"

namespace tw {

namespace {

// A fresh line, "é" in UTF-8, and the request for the cursor position.
constexpr std::string_view kProbe = "\r\n\xC3\xA9\x1b[6n";
constexpr std::string_view kEraseProbe = "\r\x1b[K";
// Bytes taken from the line per key fetch while none becomes a key.
constexpr int kMaxBytesPerFetch = 64;

int64_t NowMs(DoorCall& call) { return TicksToMs(call.clock().Ticks()); }

void Send(CallerLine& line, std::string_view bytes) {
  line.PortWrite(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
}

void Pull(DoorCall& call, CallerLine& line, CallerKeyFilter& keys) {
  const int64_t now = NowMs(call);
  for (int i = 0; i < kMaxBytesPerFetch && !keys.HasKey(); ++i) {
    int b = line.PortReceive() & 0xFF;
    if (b == 0) break;
    keys.Feed(static_cast<uint8_t>(b), now);
  }
  keys.Expire(now);
}

CallerCharset Setting(DoorCall& call) {
  const std::string& env = call.services.charsetSetting;
  if (!env.empty()) {
    if (std::optional<CallerCharset> c = ParseCallerCharset(env)) return *c;
    LogLine(call, "TARNWICK_CHARSET Not Understood, TARNWICK.CFG Used");
  }
  return call.identity.charset;
}

// True when the terminal moved one column for the two-byte character. The
// bytes are looked at raw here; what is not the answer goes to `typed`
// unchanged, to be read in the character set the answer chooses.
bool ProbeSaysUtf8(DoorCall& call, CallerLine& line, std::string& typed) {
  CallerKeyFilter probe(false);
  Send(line, kProbe);
  const int64_t start = NowMs(call);
  std::optional<CursorReport> report;
  while (!report) {
    Pull(call, line, probe);
    while (probe.HasKey()) typed.push_back(static_cast<char>(probe.TakeKey()));
    report = probe.TakeCursorReport();
    if (report || !line.PortCarrier() || TerminationRequested() != 0) break;
    if (NowMs(call) - start >= kCharsetProbeMs) break;
    // The line only: a sysop's key waits for the prompts, and would end every wait at once.
    pollfd fds[2];
    call.clock().WaitOn(fds, line.WaitDescriptors(fds), 20);
  }
  // An answer cut off by the wait: its first bytes go on to the call's
  // filter, which drops the whole report when the rest comes.
  probe.Expire(std::numeric_limits<int64_t>::max());
  while (probe.HasKey()) typed.push_back(static_cast<char>(probe.TakeKey()));
  Send(line, kEraseProbe);
  return report && report->column == 2;
}

}  // namespace

void ChooseLineCharset(DoorCall& call) {
  LineCharset& cs = call.charset;
  cs = LineCharset{};
  CallerLine* line = call.line();
  if (call.state.local || line == nullptr) return;
  switch (Setting(call)) {
    case CallerCharset::kCp437:
      return;
    case CallerCharset::kUtf8:
      cs.utf8 = true;
      cs.keys = std::make_unique<CallerKeyFilter>(true);
      return;
    case CallerCharset::kAuto: {
      if (!call.drop.AnsiTerminal()) return;
      std::string typed;
      cs.utf8 = ProbeSaysUtf8(call, *line, typed);
      cs.keys = std::make_unique<CallerKeyFilter>(cs.utf8);
      const int64_t now = NowMs(call);
      for (char c : typed) cs.keys->Feed(static_cast<uint8_t>(c), now);
      return;
    }
  }
}

int ReceiveLineKey(DoorCall& call, CallerLine& line) {
  CallerKeyFilter* keys = call.charset.keys.get();
  if (keys == nullptr) return line.PortReceive() & 0xFF;
  Pull(call, line, *keys);
  return keys->TakeKey();
}

void ConvertForLine(const DoorCall& call, std::string& run) {
  if (!call.charset.utf8) return;
  std::string wire;
  wire.reserve(run.size() + run.size() / 2);
  AppendUtf8LineBytes(wire, run);
  run.swap(wire);
}

}  // namespace tw
