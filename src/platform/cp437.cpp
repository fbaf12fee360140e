/*
 * Converts single bytes of the PC character set to Unicode, UTF-8, VT100 line-drawing letters or
 * plain ASCII, and code points back to bytes. The glyph table, indexed by byte, is the source for
 * the Unicode and UTF-8 results and for the sorted reverse list. The ASCII and line-drawing
 * fallbacks come from strings indexed by byte minus the start of their range. The UTF-8 table and
 * the reverse list are built at first use and kept, so later calls only look up.
 */
#include "platform/cp437.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace tw {
namespace {

// Rows of eight or sixteen, so that a glyph's place gives its byte.
// clang-format off
constexpr std::array<char16_t, 256> kGlyphs = {
    // 0x00-0x1F: the glyphs the screen shows for the control codes
    u' ', u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
    // 0x20-0x7F: ASCII, with a house for 0x7F
    u' ', u'!', u'"', u'#', u'$', u'%', u'&', u'\'', u'(', u')', u'*', u'+', u',', u'-', u'.', u'/',
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9', u':', u';', u'<', u'=', u'>', u'?',
    u'@', u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M', u'N', u'O',
    u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z', u'[', u'\\', u']', u'^', u'_',
    u'`', u'a', u'b', u'c', u'd', u'e', u'f', u'g', u'h', u'i', u'j', u'k', u'l', u'm', u'n', u'o',
    u'p', u'q', u'r', u's', u't', u'u', u'v', u'w', u'x', u'y', u'z', u'{', u'|', u'}', u'~', u'\u2302',
    // 0x80-0xAF: accented letters, currency, punctuation
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    // 0xB0-0xDF: shades, box drawing, blocks
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // 0xE0-0xFF: Greek letters and mathematics
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};
// clang-format on

struct Utf8Table {
  // No glyph needs more than three bytes, so four always hold one; the length says how many count.
  std::array<std::array<char, 4>, 256> text{};
  std::array<uint8_t, 256> length{};
};

Utf8Table BuildUtf8Table() {
  Utf8Table t;
  for (int b = 0; b < 256; ++b) {
    std::string s;
    // The blank stored for 0x00 is an ordinary space, so even that entry has a length of 1.
    AppendUtf8(s, kGlyphs[b]);
    std::copy(s.begin(), s.end(), t.text[b].begin());
    t.length[b] = static_cast<uint8_t>(s.size());
  }
  return t;
}

const Utf8Table& Utf8Glyphs() {
  // A function-local static is built once, even when threads race to the first call, and
  // Cp437ToUtf8 hands out views into it.
  static const Utf8Table table = BuildUtf8Table();
  return table;
}

// Code points of the printable bytes, sorted, for the way back.
using ReversePair = std::pair<char32_t, uint8_t>;
std::vector<ReversePair> BuildReverse() {
  std::vector<ReversePair> r;
  // Starting at 0x20 also keeps the blank of 0x00 out; it would sort before 0x20, and a typed
  // space would come back as 0x00.
  for (int b = 0x20; b < 256; ++b) {
    if (b != 0x7F) r.push_back({kGlyphs[b], static_cast<uint8_t>(b)});
  }
  // Pairs sort by code point first, which the binary search in UnicodeToCp437 depends on.
  std::sort(r.begin(), r.end());
  return r;
}

// 0xB0-0xDF: shades, box lines and blocks in the VT100 line-drawing set.
constexpr char kLineDrawing[] =
    "aaaxuuukkuxkjjjk"   // B0-BF
    "mvwtqnttmlvwtqnv"   // C0-CF
    "vwwmmllnnjlaaaaa";  // D0-DF
// One letter for each of the 48 bytes plus the terminating null: a letter lost or added while
// editing stops the build instead of shifting the glyphs after it.
static_assert(sizeof kLineDrawing == 48 + 1);

// 0x80-0xA8: accented letters and currency signs without their marks.
constexpr char kAsciiLatin[] = "CueaaaaceeeiiiAAEaAooouuyOUcLYPfaiounNao?";
static_assert(sizeof kAsciiLatin == 0xA9 - 0x80 + 1);

// 0xE0-0xFF: Greek letters and mathematical signs.
constexpr char kAsciiSigns[] = "aBGpSsutFTOd8fen=+><||/~o..*n2# ";
static_assert(sizeof kAsciiSigns == 32 + 1);

}  // namespace

// For example 0xC9, the double top left corner, is index 25 and gives 'l'.
char Cp437ToLineDrawing(uint8_t byte) { return byte >= 0xB0 && byte <= 0xDF ? kLineDrawing[byte - 0xB0] : 0; }

char Cp437ToAscii(uint8_t byte) {
  if (byte >= 0x20 && byte < 0x7F) return static_cast<char>(byte);
  if (byte == 0x00) return ' ';
  if (byte >= 0x80 && byte <= 0xA8) return kAsciiLatin[byte - 0x80];
  if (byte >= 0xE0) return kAsciiSigns[byte - 0xE0];
  // Must come before the switch: the line-drawing set has 'q' for this byte too, which would make
  // it '-'.
  if (byte == 0xCD) return '=';  // the double horizontal line
  switch (Cp437ToLineDrawing(byte)) {
    // Not a box or block byte: what is left is 0x01-0x1F, 0x7F and 0xA9-0xAF, which the second
    // switch settles.
    case 0:
      break;
    case 'x':
      return '|';
    case 'q':
      return '-';
    case 'a':
      return '#';
    default:
      return '+';  // corners and joints
  }
  switch (byte) {
    case 0x10:
    case 0x1A:
      return '>';
    case 0x11:
    case 0x1B:
      return '<';
    case 0x18:
    case 0x1E:
      return '^';
    case 0x19:
    case 0x1F:
      return 'v';
    case 0x07:
    case 0x09:
    case 0x0F:
      return '*';
    default:
      return '?';
  }
}

char32_t Cp437ToUnicode(uint8_t byte) { return kGlyphs[byte]; }

// The view points into the static table, so it stays valid after the call; 0x80 gives the two
// bytes C3 87.
std::string_view Cp437ToUtf8(uint8_t byte) {
  const Utf8Table& t = Utf8Glyphs();
  return {t.text[byte].data(), t.length[byte]};
}

std::string Cp437TextToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  // Control bytes are converted as well: a line feed (0x0A) becomes the glyph U+25D9, not a line
  // break.
  for (char c : bytes) out += Cp437ToUtf8(static_cast<uint8_t>(c));
  return out;
}

std::optional<uint8_t> UnicodeToCp437(char32_t codePoint) {
  static const std::vector<ReversePair> reverse = BuildReverse();
  // Byte 0 sorts before every stored byte, so the search stops at the pair with this code point if
  // there is one: U+00E9 finds 0x82. Otherwise it stops at the next higher code point or the end,
  // hence both tests below.
  auto it = std::lower_bound(reverse.begin(), reverse.end(), ReversePair{codePoint, 0});
  if (it == reverse.end() || it->first != codePoint) return std::nullopt;
  return it->second;
}

// The lead byte carries the length and the top bits, each following byte six more bits: U+2588
// becomes E2 96 88.
void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace tw
