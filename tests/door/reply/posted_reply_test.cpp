/*
 * Checks how PrepareReply turns an uploaded reply, with or without fields from HEADERS.DAT, into
 * the header and text that get posted. The tests build a reply with CallerReply, split it with
 * Encode into header and text, pass both on and compare the result with what a reader of the base
 * should find. They cover where the recipient and subject come from, CP437 text that must not
 * change, UTF-8 text that must be converted, and the limits of block count and empty text.
 */
#include "door/reply/posted_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/reply/reply_headers_file.h"
#include "platform/text.h"
#include "test_support/reply_board.h"

namespace tw {
namespace {

// The line end byte is a literal of its own so that its hex escape stops there: written as one
// literal, the B of "Body" would be read as a further hex digit.
#define LE "\xE3"

struct Sent {
  ReplyHeader header;
  std::vector<uint8_t> text;
};

// The first 128 bytes of the encoding are the header block, dropped here because HeaderOf supplies
// the header; a shorter encoding would make the iterator range invalid.
Sent Encode(const Reply& r) {
  std::vector<uint8_t> encoded = EncodeReply(r);
  return {HeaderOf(r), std::vector<uint8_t>(encoded.begin() + 128, encoded.end())};
}

std::string TextOf(const PostedReply& p) {
  std::string t(p.text.begin(), p.text.end());
  return TrimTrailingBlanks(t);
}

// Both are longer than the 25 characters the header holds, so the full value has to go into a line
// at the top of the text.
const std::string kLongSubject = "A subject of forty-three characters, really";  // 43
const std::string kLongName = "Bartholomew Aloysius Featherstonehaugh III";      // 42

// A value that fits the header loses its line in the text, while a longer one gets a line there,
// with an empty line between such lines and the body.
TEST(PostedReply, FieldsFromHeadersDatThenTextLinesThenHeader) {
  struct Case {
    const char* what;
    std::optional<std::string> fileTo, fileSubject;
    std::vector<std::string> lines;
    std::string to, subject;  // full, as posted
    std::string text;         // as posted, without the trailing blanks
  } cases[] = {
      {"the header alone", {}, {}, {"Body"}, "MARY JONES", "Short one", "Body" LE},
      {"a subject line",
       {},
       {},
       {"Subject: " + kLongSubject, "", "Body"},
       "MARY JONES",
       kLongSubject,
       "Subject: " + kLongSubject + LE LE "Body" LE},
      {"lines in any case, without the empty line",
       {},
       {},
       {"SUBJECT: Fits", "to: Tom", "Body"},
       "Tom",
       "Fits",
       "Body" LE},
      {"a from line is taken out and never used",
       {},
       {},
       {"from: sysop", "", "Body"},
       "MARY JONES",
       "Short one",
       "Body" LE},
      {"MultiMail's own keys", {}, {}, {"@subject: At form", "Body"}, "MARY JONES", "At form", "Body" LE},
      {"title", {}, {}, {"Title: Titled", "", "", "Body"}, "MARY JONES", "Titled", LE "Body" LE},
      {"only lines at the very top count",
       {},
       {},
       {"Body", "Subject: no"},
       "MARY JONES",
       "Short one",
       "Body" LE "Subject: no" LE},
      {"HEADERS.DAT over the lines",
       kLongName,
       "From the file",
       {"Subject: From the lines", "To: Lines", "", "Body"},
       kLongName,
       "From the file",
       "To: " + kLongName + LE LE "Body" LE},
      {"both long: the subject line first",
       kLongName,
       kLongSubject,
       {"Body"},
       kLongName,
       kLongSubject,
       "Subject: " + kLongSubject + LE "To: " + kLongName + LE LE "Body" LE},
      {"a no-echo subject shown without its prefix",
       {},
       "NE:" + kLongSubject,
       {"Body"},
       "MARY JONES",
       "NE:" + kLongSubject,
       "Subject: " + kLongSubject + LE LE "Body" LE},
      {"nothing but field lines", {}, {}, {"Subject: Only"}, "MARY JONES", "Only", LE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = CallerReply(1, "Short one", c.lines);
    r.to = "MARY JONES";
    Sent sent = Encode(r);
    ReplyFields section;
    section.to = c.fileTo;
    section.subject = c.fileSubject;
    // Cases without file values pass a null section, as for a reply that HEADERS.DAT does not
    // mention.
    const bool withSection = c.fileTo || c.fileSubject;
    PostedReply p = PrepareReply(sent.header, sent.text, withSection ? &section : nullptr);
    EXPECT_EQ(p.to, c.to);
    EXPECT_EQ(p.subject, c.subject);
    EXPECT_EQ(TextOf(p), c.text);
    // The header holds the first 25 characters; the sender is the one sent.
    EXPECT_EQ(TrimTrailingBlanks(p.header.To()), TrimTrailingBlanks(c.to.substr(0, 25)));
    // Both sides are trimmed because the cut itself can end in a blank: the first 25 characters of
    // kLongSubject are "A subject of forty-three " with its space.
    EXPECT_EQ(TrimTrailingBlanks(p.header.Subject()), TrimTrailingBlanks(c.subject.substr(0, 25)));
    EXPECT_EQ(TrimTrailingBlanks(p.header.From()), "JOHN CALLER");
    EXPECT_EQ(p.text.size() % 128, 0u);
    // The count includes the header block, so 128 bytes of text give 2.
    EXPECT_EQ(p.header.Blocks(), static_cast<int>(1 + p.text.size() / 128));
  }
}

// Replies that use none of it post as sent, CP437 bytes and all.
TEST(PostedReply, Cp437RepliesStayByteForByte) {
  // In the second and third texts the line end E3 and the two bytes after it, such as E3 82 8A,
  // form a valid UTF-8 sequence, yet must not be taken for one. The last text fills two blocks
  // exactly, 127 characters and a line end each, leaving no padding.
  const std::vector<std::vector<std::string>> texts = {
      {"Caf\x82 cr\x8Ame br\x81l\x82"
       "e"},
      {"Line", "\x82\x8A after a line end"},
      {"Line", "\xB3\xB4 after a line end"},
      {"\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
      {std::string(127, 'x'), std::string(127, 'y')},
  };
  for (const std::vector<std::string>& lines : texts) {
    SCOPED_TRACE(lines[0]);
    Reply r = CallerReply(1, "Caf\x82", lines);
    // The explicit length keeps the zero byte and the five characters behind it, which a plain
    // literal would lose.
    r.to = std::string("NUL\0AFTER", 9);
    Sent sent = Encode(r);
    PostedReply p = PrepareReply(sent.header, sent.text, nullptr);
    EXPECT_FALSE(p.utf8);
    EXPECT_EQ(p.header.block, sent.header.block);
    EXPECT_EQ(p.text, sent.text);
  }
}

TEST(PostedReply, Utf8RepliesBecomeCp437) {
  struct Case {
    const char* what;
    std::string subject;
    std::vector<std::string> lines;
    // When false, no section is passed and UTF-8 has to be recognized from the text. Kana begin
    // with E3, the same byte as the line end, which is why they don't settle it.
    bool utf8Key;
    std::string text;
  } cases[] = {
      {"accented Latin",
       "Caf\u00E9",
       {"Cr\u00E8me br\u00FBl\u00E9e"},
       false,
       "Cr\x8Ame br\x96l\x82"
       "e" LE},
      {"Japanese with kanji", "Hi", {"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8"}, false, "????????" LE},
      // Kana alone prove nothing: as sent, unless HEADERS.DAT says UTF-8.
      {"kana alone", "Hi", {"\u3072\u3089\u304C\u306A"}, false, "\u3072\u3089\u304C\u306A" LE},
      {"kana with the key", "Hi", {"\u3072\u3089\u304C\u306A"}, true, "????" LE},
      {"LF line ends with the key", "Hi", {"one\ntwo\r\nthree"}, true, "one" LE "two" LE "three" LE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reply r = CallerReply(1, c.subject, c.lines);
    Sent sent = Encode(r);
    ReplyFields section;
    section.utf8 = c.utf8Key;
    PostedReply p = PrepareReply(sent.header, sent.text, c.utf8Key ? &section : nullptr);
    EXPECT_EQ(TextOf(p), c.text);
  }
  // The fields too, cut at 25 after the conversion.
  std::string name;
  // 40 characters in 80 bytes: a cut at 25 bytes before the conversion would split the thirteenth
  // character.
  for (int i = 0; i < 20; ++i) name += "\u00E9\u00E8";
  Reply r = CallerReply(1, "Hi", {"\u00C5ngstr\u00F6m"});
  Sent sent = Encode(r);
  ReplyFields section;
  section.to = name;
  PostedReply p = PrepareReply(sent.header, sent.text, &section);
  EXPECT_TRUE(p.utf8);
  std::string cp437;
  for (int i = 0; i < 20; ++i) cp437 += "\x82\x8A";
  EXPECT_EQ(p.to, cp437);
  EXPECT_EQ(p.header.To(), cp437.substr(0, 25));
  EXPECT_EQ(TextOf(p), "To: " + cp437 + LE LE "\x8Fngstr\x94m" LE);
}

TEST(PostedReply, EmptyRepliesAndTheBlockLimit) {
  // A reply without text posts one block holding an empty line.
  const ReplyFields longSubject{{}, kLongSubject};
  // The cast gives both list elements one type, which the loop needs to deduce the list.
  for (const ReplyFields* section : {static_cast<const ReplyFields*>(nullptr), &longSubject}) {
    Sent sent = Encode(CallerReply(1, "Empty", {}));
    ASSERT_TRUE(sent.text.empty());
    PostedReply p = PrepareReply(sent.header, sent.text, section);
    // Asserted rather than expected, since back() below is undefined on an empty vector.
    ASSERT_FALSE(p.text.empty());
    ASSERT_EQ(p.text.size() % 128, 0u);
    EXPECT_EQ(p.header.Blocks(), static_cast<int>(1 + p.text.size() / 128));
    EXPECT_EQ(p.text.back(), ' ');
    EXPECT_EQ(TextOf(p), section ? "Subject: " + kLongSubject + LE LE : std::string(LE));
  }
  // A reply as long as the host allows keeps its text; the door's lines are left out.
  Sent full = Encode(CallerReply(1, "Long", std::vector<std::string>(254, std::string(127, 'x'))));
  // The 254 lines of 127 characters and a line end fill 254 blocks, 255 with the header, so a
  // subject line would need one more.
  ReplyFields section{{}, kLongSubject};
  PostedReply p = PrepareReply(full.header, full.text, &section);
  EXPECT_TRUE(p.linesLeftOut);
  EXPECT_EQ(p.text, full.text);
  EXPECT_EQ(p.header.Blocks(), 255);
  // The full subject is still returned, though neither the header nor the text has room for it.
  EXPECT_EQ(p.subject, kLongSubject);
}

}  // namespace
}  // namespace tw
