/*
 * Reads a display file line by line and either prints it with paging or appends it to an output
 * file with its colour codes translated. Both paths open the file through the same variant lookup
 * and recurse for included files, passing a depth that stops runaway nesting. An include that
 * cannot be opened is skipped and the outer file goes on.
 */
#include "door/display_file.h"

#include "door/call_monitor.h"
#include "door/colour_codes.h"
#include "door/door_call.h"
#include "door/output.h"
#include "platform/dos_file.h"
#include "shared/line_reader.h"

namespace tw {

namespace {

constexpr size_t kDisplayLineMax = 1200;
constexpr size_t kCopyLineMax = 1230;

// The graphics variant when the caller is in graphics mode and it exists.
DosFile OpenVariant(DoorCall& call, std::string_view name, bool wantGraphics, unsigned flags) {
  std::string base = TrimTrailingBlanks(name);
  if (wantGraphics) {
    DosFile g = DosFile::Open(call.fs(), base + "G", flags);
    if (g) return g;
  }
  return DosFile::Open(call.fs(), base, flags);
}

bool Show(DoorCall& call, std::string_view name, bool nonstop, int depth) {
  if (depth > kMaxDisplayNesting) return false;
  DosFile file = OpenVariant(call, name, call.state.ansi, kOpenRead | kOpenText);
  if (!file) return false;
  PrintTextColour(call);
  LineReader reader;
  std::string line;
  int count = 0;
  const int pageLength = call.user.user.PageLength();
  while (reader.ReadTextLine(file, line, kDisplayLineMax) > 0) {
    if (!line.empty() && line[0] == ';') line[0] = ' ';
    // The nonstop choice is passed by value: a C given earlier in this file carries into the
    // include, but one given inside the include does not come back.
    if (!line.empty() && line[0] == '%') {
      // An included file's N ends that file only; its lines do not count here.
      Show(call, std::string_view(line).substr(1), nonstop, depth + 1);
      continue;
    }
    PrintText(call, line);
    PrintText(call, "\n");
    // The count is at least 1 here, so a page length of 0 never prompts.
    if (++count == pageLength && !nonstop) {
      PrintFormat(call, "(%d min left), MORE - (Y)es, (N)o, (C)ontinous? ", MinutesLeft(call, TimeWarnings::kQuiet));
      ArmInputDeadline(call);
      int k;
      while ((k = PollKey(call)) == 0) {
      }
      if (k >= 'a' && k <= 'z') k -= 'a' - 'A';
      // N leaves the loop but the result is still true, as the file was opened. Keys other than N
      // and C simply show the next page.
      if (k == 'N') break;
      if (k == 'C') nonstop = true;
      count = 0;
      EraseChars(call, 58);
    }
  }
  PrintTextColour(call);
  return true;
}

void Copy(DoorCall& call, bool translate, std::string_view output, std::string_view source, int depth) {
  if (depth > kMaxDisplayNesting) return;
  DosFile in = OpenVariant(call, source, call.state.ansi && translate, kOpenRead);
  if (!in) return;
  // Opened only after the source, so a missing source does not create an output file.
  DosFile out = DosFile::Open(call.fs(), output, kOpenWrite | kOpenCreate | kOpenAppend | kOpenText);
  if (!out) return;
  LineReader reader;
  std::string line;
  while (reader.ReadTextLine(in, line, kCopyLineMax) > 0) {
    if (!line.empty() && line[0] == ';') line[0] = ' ';
    if (!line.empty() && line[0] == '%') {
      // The nested call appends to the same output file through its own handle. Closing first and
      // reopening in append mode afterwards keeps the included lines between those before and
      // after the '%' line.
      out.Close();
      Copy(call, translate, output, std::string_view(line).substr(1), depth + 1);
      out = DosFile::Open(call.fs(), output, kOpenWrite | kOpenCreate | kOpenAppend | kOpenText);
      if (!out) return;
      continue;
    }
    out.Write(TranslateCodes(line, call.state.ansi && translate) + "\n");
  }
}

}  // namespace

bool DisplayFile(DoorCall& call, std::string_view name, Paging paging) {
  return Show(call, name, paging == Paging::kNonstop, 0);
}

void CopyDisplayFile(DoorCall& call, CopiedCodes codes, std::string_view output, std::string_view source) {
  Copy(call, codes == CopiedCodes::kAnsi, output, source, 0);
}

}  // namespace tw
