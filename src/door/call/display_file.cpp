#include "door/call/display_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "door/call/call_monitor.h"
#include "door/call/door_call.h"
#include "door/call/output.h"
#include "door/screen/colour_codes.h"
#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/line_reader.h"

namespace tw {

namespace {

constexpr size_t kDisplayLineMax = 1200;
constexpr size_t kCopyLineMax = 1230;

// The graphics variant when the caller is in graphics mode and it exists.
// Only a regular file is taken, opened without waiting: a FIFO or a device
// named by the sysop would hang the open or never end.
DosFile OpenVariant(DoorCall& call, std::string_view name, bool wantGraphics, unsigned flags) {
  flags |= kOpenRegularOnly;
  std::string base = TrimTrailingBlanks(name);
  if (wantGraphics) {
    DosFile g = DosFile::Open(call.fs(), base + "G", flags);
    if (g) return g;
  }
  return DosFile::Open(call.fs(), base, flags);
}

using FileId = std::pair<dev_t, ino_t>;

std::optional<FileId> IdOf(const DosFile& file) {
  struct stat st;
  if (fstat(file.fd(), &st) != 0) return std::nullopt;
  return FileId{st.st_dev, st.st_ino};
}

// The files of one top-level display, outermost first, by the file each name
// led to (the graphics variant when that was opened), and what is left of
// its include budget. A file on the chain is not shown again inside itself,
// so a self-include or a cycle shows each file once; one included twice side
// by side is not on the chain the second time and shows twice.
struct Includes {
  std::vector<FileId> chain;
  // The file a copy appends to: read into itself it would grow until the
  // disk is full, so it is never included.
  std::optional<FileId> output;
  int budget = kMaxDisplayIncludes;
};

// Enters the opened file on the chain; false when it is already there.
bool Enter(Includes& includes, const DosFile& file) {
  std::optional<FileId> id = IdOf(file);
  if (!id || id == includes.output) return false;
  if (std::find(includes.chain.begin(), includes.chain.end(), *id) != includes.chain.end()) return false;
  includes.chain.push_back(*id);
  return true;
}

// Whether one more include may be shown: the nesting and the budget allow it.
bool MayInclude(Includes& includes) {
  if (includes.chain.size() > static_cast<size_t>(kMaxDisplayNesting) || includes.budget <= 0) return false;
  --includes.budget;
  return true;
}

bool Show(DoorCall& call, std::string_view name, bool nonstop, Includes& includes) {
  DosFile file = OpenVariant(call, name, call.state.ansi, kOpenRead | kOpenText);
  if (!file || !Enter(includes, file)) return false;
  PrintTextColour(call);
  LineReader reader;
  std::string line;
  int count = 0;
  const int pageLength = call.user.user.PageLength();
  while (reader.ReadTextLine(file, line, kDisplayLineMax) > 0) {
    if (!line.empty() && line[0] == ';') line[0] = ' ';
    if (!line.empty() && line[0] == '%') {
      // An included file's N ends that file only; its lines do not count here.
      if (MayInclude(includes)) Show(call, std::string_view(line).substr(1), nonstop, includes);
      continue;
    }
    PrintText(call, line);
    PrintText(call, "\n");
    if (++count == pageLength && !nonstop) {
      PrintFormat(call, "(%d min left), MORE - (Y)es, (N)o, (C)ontinous? ", MinutesLeft(call, TimeWarnings::kQuiet));
      ArmInputDeadline(call);
      int k;
      while ((k = PollKey(call)) == 0) {
      }
      if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
      if (k == 'N') break;
      if (k == 'C') nonstop = true;
      count = 0;
      EraseChars(call, 58);
    }
  }
  PrintTextColour(call);
  includes.chain.pop_back();
  return true;
}

void Copy(DoorCall& call, bool translate, std::string_view output, std::string_view source, Includes& includes) {
  DosFile in = OpenVariant(call, source, call.state.ansi && translate, kOpenRead);
  if (!in || !Enter(includes, in)) return;
  // Whatever way this copy ends, it leaves the chain.
  struct Leave {
    Includes& includes;
    ~Leave() { includes.chain.pop_back(); }
  } leave{includes};
  DosFile out = DosFile::Open(call.fs(), output, kOpenWrite | kOpenCreate | kOpenAppend | kOpenText);
  if (!out) return;
  if (!includes.output) includes.output = IdOf(out);
  if (includes.output == IdOf(in)) return;
  LineReader reader;
  std::string line;
  while (reader.ReadTextLine(in, line, kCopyLineMax) > 0) {
    if (!line.empty() && line[0] == ';') line[0] = ' ';
    if (!line.empty() && line[0] == '%') {
      if (!MayInclude(includes)) continue;
      out.Close();
      Copy(call, translate, output, std::string_view(line).substr(1), includes);
      out = DosFile::Open(call.fs(), output, kOpenWrite | kOpenCreate | kOpenAppend | kOpenText);
      if (!out) return;
      continue;
    }
    out.Write(TranslateCodes(line, call.state.ansi && translate) + "\n");
  }
}

}  // namespace

bool DisplayFile(DoorCall& call, std::string_view name, Paging paging) {
  Includes includes;
  return Show(call, name, paging == Paging::kNonstop, includes);
}

void CopyDisplayFile(DoorCall& call, CopiedCodes codes, std::string_view output, std::string_view source) {
  Includes includes;
  Copy(call, codes == CopiedCodes::kAnsi, output, source, includes);
}

}  // namespace tw
