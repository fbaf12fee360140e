/*
 * Judges whether bytes are UTF-8 and converts UTF-8 to CP437, as two separate passes: Look gathers
 * evidence, Convert rewrites, and neither calls the other. Both meet the same ambiguity, that 0xE3
 * may be a line end or the lead of a three-byte sequence, and both settle it by decoding first and
 * taking a line end only when that fails. Their order of tests must therefore stay in step.
 */
#include "door/reply/reply_utf8.h"

#include <cstdint>

#include "platform/cp437.h"
#include "platform/utf8.h"

namespace tw {

namespace {

constexpr uint8_t kQwkLineEnd = 0xE3;

// The first part of a sequence, cut off by the end of the bytes.
bool CutSequence(std::string_view bytes, size_t pos) {
  size_t length = Utf8SequenceLength(static_cast<uint8_t>(bytes[pos]));
  // For example, E2 80 as the last two bytes wants three and has two, so it counts as cut; a
  // sequence with all its bytes present is never cut, only valid or not.
  if (length < 2 || pos + length <= bytes.size()) return false;
  for (size_t i = pos + 1; i < bytes.size(); ++i) {
    if ((static_cast<uint8_t>(bytes[i]) & 0xC0) != 0x80) return false;
  }
  return true;
}

struct PlainForm {
  char32_t codePoint;
  const char* ascii;
};

// Characters CP437 lacks that have a plain form readers of the text would
// agree on; everything else without a byte becomes '?'.
constexpr PlainForm kPlainForms[] = {
    {0x2018, "'"},    {0x2019, "'"},   {0x201A, "'"},  {0x201B, "'"},   {0x2032, "'"},   {0x201C, "\""},
    {0x201D, "\""},   {0x201E, "\""},  {0x201F, "\""}, {0x2033, "\""},  {0x2010, "-"},   {0x2011, "-"},
    {0x2012, "-"},    {0x2013, "-"},   {0x2014, "-"},  {0x2015, "-"},   {0x2212, "-"},   {0x2026, "..."},
    {0x2022, "*"},    {0x2190, "<-"},  {0x2192, "->"}, {0x2194, "<->"}, {0x00A9, "(C)"}, {0x00AE, "(R)"},
    {0x2122, "(TM)"}, {0x20AC, "EUR"}, {0x00D7, "x"},  {0x2044, "/"},   {0x02DC, "~"},   {0x02C6, "^"},
    {0xFEFF, ""},     {0x200B, ""},
};

void AppendCharacter(std::string& out, char32_t cp) {
  // CP437 has pi at 0xE3, so pi is turned away here and, having no plain form, ends as '?'.
  if (std::optional<uint8_t> byte = UnicodeToCp437(cp); byte && *byte != kQwkLineEnd) {
    out += static_cast<char>(*byte);
    return;
  }
  for (const PlainForm& form : kPlainForms) {
    if (form.codePoint == cp) {
      // An empty form drops the character: a byte order mark leaves nothing behind.
      out += form.ascii;
      return;
    }
  }
  out += '?';
}

// Texts and fields alike; a field has no line ends, so they become blanks.
std::string Convert(std::string_view in, bool field) {
  std::string out;
  out.reserve(in.size());
  for (size_t pos = 0; pos < in.size();) {
    auto b = static_cast<uint8_t>(in[pos]);
    if (b == '\r' || b == '\n') {
      out += field ? ' ' : static_cast<char>(kQwkLineEnd);
      // CR LF is taken as one line end; otherwise each line would be followed by an empty one.
      pos += (b == '\r' && pos + 1 < in.size() && in[pos + 1] == '\n') ? 2 : 1;
      continue;
    }
    if (b < 0x80) {
      out += static_cast<char>(b);
      ++pos;
      continue;
    }
    if (Utf8Char c = DecodeUtf8At(in, pos); c.length != 0) {
      AppendCharacter(out, c.codePoint);
      pos += c.length;
    } else if (field && CutSequence(in, pos)) {
      break;
    } else {
      // One '?' for each undecodable byte, after which decoding is tried again at the very next
      // byte. In a field 0xE3 gets no exception.
      out += b == kQwkLineEnd && !field ? static_cast<char>(kQwkLineEnd) : '?';
      ++pos;
    }
  }
  return out;
}

}  // namespace

void Utf8Evidence::Look(std::string_view bytes, bool cutAtEnd) {
  // The verdict carries over from call to call: once valid_ is false, later fields and texts are
  // not looked at.
  for (size_t pos = 0; valid_ && pos < bytes.size();) {
    auto b = static_cast<uint8_t>(bytes[pos]);
    if (b < 0x80) {
      ++pos;
    } else if (Utf8Char c = DecodeUtf8At(bytes, pos); c.length != 0) {
      // E3 and two bytes from 80 to BF could equally be a line end and two CP437 characters, so
      // the sequence is accepted but not counted as evidence.
      if (b != kQwkLineEnd) multiByte_ = true;
      pos += c.length;
    } else if (b == kQwkLineEnd) {
      ++pos;
    } else if (cutAtEnd && CutSequence(bytes, pos)) {
      break;
    } else {
      valid_ = false;
    }
  }
}

std::string Utf8TextToCp437(std::string_view text) { return Convert(text, false); }

std::string Utf8FieldToCp437(std::string_view field, size_t size) {
  // Cut after conversion, so size counts CP437 bytes and no UTF-8 sequence is split, though an
  // expanded form such as "(TM)" can be.
  std::string out = Convert(field, true);
  if (out.size() > size) out.resize(size);
  return out;
}

}  // namespace tw
