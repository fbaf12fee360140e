/*
 * Turns a reply as sent into the header and text that get posted. PrepareReply first decides
 * whether the reply is UTF-8, converts the body, and lets ReadFieldLines take the field lines off
 * its top. If none of that applies it returns the reply as it came; otherwise it picks addressee
 * and subject, rewrites the header fields, and rebuilds the text in whole blocks. The block count
 * is written last, from the finished text.
 */
#include "door/reply/posted_reply.h"

#include <algorithm>
#include <array>

#include "door/reply/reply_headers_file.h"
#include "door/reply/reply_utf8.h"
#include "platform/text.h"
#include "shared/format.h"

namespace tw {

namespace {

constexpr uint8_t kLineEnd = 0xE3;

// The bytes that end a field line: 0xE3 as in any QWK text, or CR, LF or CR LF.
size_t LineEndAt(std::string_view text, size_t pos, size_t& endLength) {
  size_t end = text.find_first_of("\xE3\r\n", pos);
  if (end == std::string_view::npos) {
    endLength = 0;
    return text.size();
  }
  endLength = text.compare(end, 2, "\r\n") == 0 ? 2 : 1;
  return end;
}

std::string TrimBlanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  return TrimTrailingBlanks(s);
}

enum class Key { kNone, kTo, kFrom, kSubject };

// Matches the start of the line without skipping blanks, so an indented "To:" is ordinary text.
// The value is returned untrimmed, and is left untouched when no key matches.
Key FieldKey(std::string_view line, std::string_view& value) {
  struct Name {
    std::string_view name;
    Key key;
  };
  static constexpr std::array<Name, 5> kNames = {{
      {"TO:", Key::kTo},
      {"FROM:", Key::kFrom},
      {"SUBJECT:", Key::kSubject},
      {"@SUBJECT:", Key::kSubject},
      {"TITLE:", Key::kSubject},
  }};
  for (const Name& n : kNames) {
    if (EqualsIgnoreCase(line.substr(0, n.name.size()), n.name)) {
      value = line.substr(n.name.size());
      return n.key;
    }
  }
  return Key::kNone;
}

// A value for the door's own line and the header: a line end or a control
// byte inside it would break the text, so they become blanks.
std::string Clean(std::string_view value) {
  // Cut at the NUL first; the loop would otherwise turn it into a blank and keep the bytes behind
  // it.
  std::string out(CutAtNul(value));
  for (char& c : out) {
    auto u = static_cast<uint8_t>(c);
    if (u < 0x20 || u == 0x7F || u == kLineEnd) c = ' ';
  }
  return TrimBlanks(out);
}

std::string FieldOf(const ReplyHeader& sent, size_t offset, bool utf8) {
  std::string_view field = CutAtNul(sent.Field(offset, qwk_field::kNameSize));
  return TrimTrailingBlanks(utf8 ? std::string_view(Utf8FieldToCp437(field)) : field);
}

void PutField(ReplyHeader& h, size_t offset, size_t size, std::string_view value) {
  // Cuts a long value at the field's size and fills a short one with blanks, so nothing of the old
  // field remains.
  for (size_t i = 0; i < size; ++i) h.block[offset + i] = i < value.size() ? static_cast<uint8_t>(value[i]) : ' ';
}

void PadToBlocks(std::vector<uint8_t>& text) {
  if (text.empty()) text.push_back(kLineEnd);  // a reply without text gets one empty line
  // Rounds up to whole blocks: 130 bytes become 256, and 256 stay 256.
  text.resize((text.size() + kQwkBlockSize - 1) / kQwkBlockSize * kQwkBlockSize, ' ');
}

void SetBlocks(ReplyHeader& h, size_t textBytes) {
  // The count includes the header block, so 256 bytes of text are written as 3.
  PutField(h, qwk_field::kBlocks, qwk_field::kBlocksSize,
           Format("%d", static_cast<int>(1 + textBytes / kQwkBlockSize)));
}

}  // namespace

// "To: Ann", "Subject: Hi", an empty line and "Hello", with one-byte line ends, give a length of 8
// + 12 + 1 = 21, where "Hello" starts. A repeated key replaces the earlier value, but an empty
// value does not.
FieldLines ReadFieldLines(std::string_view text) {
  FieldLines lines;
  size_t pos = 0;
  bool any = false;
  while (pos < text.size()) {
    size_t endLength = 0;
    const size_t end = LineEndAt(text, pos, endLength);
    std::string_view line = text.substr(pos, end - pos);
    // The empty line is taken only after a field line; a text that opens with one keeps it and has
    // length 0.
    if (any && line.empty() && endLength != 0) {
      pos = end + endLength;  // the empty line after the fields
      break;
    }
    std::string_view value;
    const Key key = FieldKey(line, value);
    if (key == Key::kNone) break;
    any = true;
    std::string v = TrimBlanks(value);
    if (!v.empty() && key == Key::kTo) lines.to = v;
    if (!v.empty() && key == Key::kSubject) lines.subject = v;
    pos = end + endLength;
    // The last line had no line end, so the text is used up.
    if (endLength == 0) break;
  }
  lines.length = any ? pos : 0;
  return lines;
}

PostedReply PrepareReply(const ReplyHeader& sent, std::span<const uint8_t> text, const ReplyFields* section) {
  PostedReply posted;
  posted.header = sent;
  const std::string_view sentText(reinterpret_cast<const char*>(text.data()), text.size());

  // The section's flag settles the matter; without it the header fields, section values and text
  // are weighed together, and one verdict holds for them all.
  bool utf8 = section != nullptr && section->utf8;
  if (!utf8) {
    Utf8Evidence evidence;
    for (size_t offset : {qwk_field::kTo, qwk_field::kSubject}) {
      evidence.Look(TrimTrailingBlanks(CutAtNul(sent.Field(offset, qwk_field::kNameSize))), true);
    }
    if (section != nullptr && section->to) evidence.Look(*section->to);
    if (section != nullptr && section->subject) evidence.Look(*section->subject);
    evidence.Look(sentText);
    utf8 = evidence.IsUtf8();
  }
  // Converted before the field lines are read, so their values are already CP437 and pick must not
  // convert them a second time, unlike those from the section.
  const std::string body = utf8 ? Utf8TextToCp437(sentText) : std::string(sentText);
  const FieldLines lines = ReadFieldLines(body);
  const bool fromSection = section != nullptr && (section->to || section->subject);

  if (!utf8 && lines.length == 0 && !fromSection) {
    posted.to = FieldOf(sent, qwk_field::kTo, false);
    posted.subject = FieldOf(sent, qwk_field::kSubject, false);
    posted.text.assign(text.begin(), text.end());
    if (posted.text.empty()) {
      PadToBlocks(posted.text);
      SetBlocks(posted.header, posted.text.size());
    }
    return posted;
  }

  posted.utf8 = utf8;
  auto pick = [&](const std::optional<std::string>& fromFile, const std::optional<std::string>& fromLines,
                  size_t offset) {
    if (fromFile) return Clean(utf8 ? Utf8FieldToCp437(*fromFile) : *fromFile);
    if (fromLines) return Clean(*fromLines);
    return FieldOf(sent, offset, utf8);
  };
  posted.to = pick(section ? section->to : std::nullopt, lines.to, qwk_field::kTo);
  posted.subject = pick(section ? section->subject : std::nullopt, lines.subject, qwk_field::kSubject);
  PutField(posted.header, qwk_field::kTo, qwk_field::kNameSize, posted.to);
  PutField(posted.header, qwk_field::kSubject, qwk_field::kNameSize, posted.subject);

  std::string rest = body.substr(lines.length);
  // Drops the sender's block padding before the text is padded anew. The explicit length 2 keeps
  // the NUL in the set, and a text of padding alone gives npos + 1 = 0, which erases it all.
  rest.erase(rest.find_last_not_of(std::string_view(" \0", 2)) + 1);
  std::string own;
  if (posted.subject.size() > qwk_field::kNameSize) {
    // The door's line shows the subject as the host stores it, without a no-echo prefix.
    std::string_view shown = posted.subject;
    if (EqualsIgnoreCase(shown.substr(0, 3), "NE:")) shown.remove_prefix(3);
    own += "Subject: " + std::string(shown) + static_cast<char>(kLineEnd);
  }
  if (posted.to.size() > qwk_field::kNameSize) own += "To: " + posted.to + static_cast<char>(kLineEnd);
  if (!own.empty()) {
    own += static_cast<char>(kLineEnd);
    // The host's count of 255 includes the header, leaving 254 blocks or 32512 bytes for text.
    // Beyond that the door's lines are given up rather than any of the caller's text.
    const size_t blocks = (own.size() + rest.size() + kQwkBlockSize - 1) / kQwkBlockSize;
    if (blocks > static_cast<size_t>(kMaxHostBlocks - 1)) {
      own.clear();
      posted.linesLeftOut = true;
    }
  }
  posted.text.assign(own.begin(), own.end());
  posted.text.insert(posted.text.end(), rest.begin(), rest.end());
  PadToBlocks(posted.text);
  SetBlocks(posted.header, posted.text.size());
  return posted;
}

}  // namespace tw
