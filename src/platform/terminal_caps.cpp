/*
 * Finds out what a terminal can do from its compiled terminfo entry and picks colours and glyphs
 * to suit. LookUpTerminalCaps tries the given directories in order, hands a file's bytes to
 * ParseTerminfo, and falls back to a guess from the name when no entry can be read.
 * ChooseTerminalStyle then turns the capabilities and the locale's character set into a style,
 * preferring UTF-8 glyphs, then the terminal's own line drawing, then ASCII.
 */
#include "platform/terminal_caps.h"

#include <langinfo.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <fstream>

#include "platform/text.h"

namespace tw {
namespace {

// Places in the terminfo tables.
constexpr size_t kMaxColoursNumber = 13;
constexpr size_t kEnterAcsString = 25;
constexpr size_t kExitAcsString = 38;
constexpr size_t kAcsCharsString = 146;
constexpr size_t kEnableAcsString = 155;

constexpr size_t kMaxEntrySize = 1 << 16;

// Little-endian and signed: bytes FF FF give -1, which terminfo uses for an absent capability. The
// caller must make sure that at + 1 lies inside b.
int Short(std::string_view b, size_t at) {
  auto v = static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
  return static_cast<int16_t>(v);
}

int64_t Long(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return static_cast<int32_t>(v);
}

}  // namespace

std::optional<TerminalCaps> ParseTerminfo(std::string_view b) {
  if (b.size() < 12) return std::nullopt;
  int magic = Short(b, 0);
  // The two octal magics tell entries with 16-bit numbers from those with 32-bit numbers; the
  // header and the string offsets are 16-bit in both.
  size_t numberSize = magic == 0432 ? 2 : magic == 01036 ? 4 : 0;
  if (numberSize == 0) return std::nullopt;
  int namesSize = Short(b, 2), boolCount = Short(b, 4), numberCount = Short(b, 6), stringCount = Short(b, 8),
      tableSize = Short(b, 10);
  if (namesSize < 0 || boolCount < 0 || numberCount < 0 || stringCount < 0 || tableSize < 0) return std::nullopt;
  size_t numbers = 12 + static_cast<size_t>(namesSize) + static_cast<size_t>(boolCount);
  numbers += numbers % 2;  // numbers start on an even byte
  size_t strings = numbers + static_cast<size_t>(numberCount) * numberSize;
  size_t table = strings + static_cast<size_t>(stringCount) * 2;
  // This one check covers the later reads of numbers, offsets and text. The sums cannot overflow,
  // since each header count is at most 32767.
  if (table + static_cast<size_t>(tableSize) > b.size()) return std::nullopt;

  TerminalCaps caps;
  caps.known = true;
  if (kMaxColoursNumber < static_cast<size_t>(numberCount)) {
    size_t at = numbers + kMaxColoursNumber * numberSize;
    int64_t colours = numberSize == 2 ? Short(b, at) : Long(b, at);
    caps.colours = colours > 0 ? static_cast<int>(colours) : 0;
  }
  auto text = [&](size_t index) -> std::string {
    if (index >= static_cast<size_t>(stringCount)) return "";
    int offset = Short(b, strings + index * 2);
    if (offset < 0 || offset >= tableSize) return "";
    std::string_view rest = b.substr(table + static_cast<size_t>(offset), static_cast<size_t>(tableSize - offset));
    return std::string(CutAtNul(rest));
  };
  caps.lineDrawingOn = text(kEnterAcsString);
  caps.lineDrawingOff = text(kExitAcsString);
  caps.lineDrawingPairs = text(kAcsCharsString);
  caps.lineDrawingEnable = text(kEnableAcsString);
  return caps;
}

std::vector<std::string> TerminfoDirectories() {
  std::vector<std::string> dirs;
  if (const char* t = std::getenv("TERMINFO"); t && *t) dirs.push_back(t);
  if (const char* h = std::getenv("HOME"); h && *h) dirs.push_back(std::string(h) + "/.terminfo");
  if (const char* list = std::getenv("TERMINFO_DIRS"); list && *list) {
    std::string_view rest = list;
    while (!rest.empty()) {
      size_t colon = rest.find(':');
      // Without a colon this takes the whole rest; empty parts are dropped, so "a::b" gives a and
      // b.
      std::string_view one = rest.substr(0, colon);
      if (!one.empty()) dirs.emplace_back(one);
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  for (const char* d : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) dirs.emplace_back(d);
  return dirs;
}

TerminalCaps LookUpTerminalCaps(std::string_view term, const std::vector<std::string>& directories) {
  // A name with a slash would leave the terminfo directories.
  if (!term.empty() && term.find('/') == std::string_view::npos && term != "." && term != "..") {
    const char hex[] = "0123456789abcdef";
    auto first = static_cast<unsigned char>(term[0]);
    std::string byLetter(1, term[0]);
    // Entries are filed under the first letter or its hex code: xterm is tried as x/xterm, then as
    // 78/xterm. first is unsigned so that a byte above 127 still indexes within hex.
    std::string byHex = {hex[first >> 4], hex[first & 15]};
    for (const std::string& dir : directories) {
      for (const std::string& sub : {byLetter, byHex}) {
        std::ifstream in(dir + "/" + sub + "/" + std::string(term), std::ios::binary);
        if (!in) continue;
        std::string bytes;
        bytes.resize(kMaxEntrySize);
        in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        bytes.resize(static_cast<size_t>(in.gcount()));
        // A file that does not parse does not end the search; the next place is tried.
        if (std::optional<TerminalCaps> caps = ParseTerminfo(bytes)) return *caps;
      }
    }
  }
  TerminalCaps guess;
  guess.colours = term.empty() || term == "dumb" ? 0 : 8;
  return guess;
}

TerminalStyle ChooseTerminalStyle(const TerminalCaps& caps, bool utf8Locale) {
  TerminalStyle style;
  using Colours = TerminalStyle::Colours;
  style.colours = caps.colours >= 16  ? Colours::kBrightCodes
                  : caps.colours >= 8 ? Colours::kBoldBright
                                      : Colours::kNone;
  if (utf8Locale) {
    style.glyphs = TerminalStyle::Glyphs::kUtf8;
    return style;
  }
  // The set is worth using when it has the lines, corners and joints.
  bool hasLines = !caps.lineDrawingOn.empty() && !caps.lineDrawingOff.empty();
  // The pairs string alternates a VT100 letter with the terminal's own character, so just the even
  // places are compared. "lqkx" offers l and k, not q or x; one missing letter rules the whole set
  // out.
  for (char c : std::string_view("jklmnqtuvwx")) {
    bool found = false;
    for (size_t i = 0; i + 1 < caps.lineDrawingPairs.size(); i += 2) found = found || caps.lineDrawingPairs[i] == c;
    hasLines = hasLines && found;
  }
  if (hasLines) {
    style.glyphs = TerminalStyle::Glyphs::kLineDrawing;
    style.lineDrawingOn = caps.lineDrawingOn;
    style.lineDrawingOff = caps.lineDrawingOff;
    style.lineDrawingPairs = caps.lineDrawingPairs;
    style.onTake = caps.lineDrawingEnable;
  } else {
    style.glyphs = TerminalStyle::Glyphs::kAscii;
  }
  return style;
}

bool LocaleIsUtf8() {
  // A C program starts in the "C" locale, and without this call nl_langinfo would report that
  // one's codeset instead of the environment's. The change holds for the whole process.
  std::setlocale(LC_CTYPE, "");
  const char* codeset = nl_langinfo(CODESET);
  return codeset != nullptr && (EqualsIgnoreCase(codeset, "UTF-8") || EqualsIgnoreCase(codeset, "UTF8"));
}

}  // namespace tw
