/*
 * Checks how the text of a HEADERS.DAT becomes reply fields looked up by byte offset. Most cases
 * parse a string directly; the last goes through the loader with a file in the work directory,
 * where a refusal shows up as a log line and no result.
 */
#include "door/reply/reply_headers_file.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_support/reply_board.h"

namespace tw {
namespace {

using ::testing::Contains;

// A failed parse is recorded with its reason and an empty file returned, since gtest's ASSERT
// macros can't be used in a function that returns a value.
ReplyHeadersFile Parsed(std::string_view bytes) {
  std::string why;
  std::optional<ReplyHeadersFile> f = ReplyHeadersFile::Parse(bytes, why);
  EXPECT_TRUE(f.has_value()) << why;
  return f.value_or(ReplyHeadersFile{});
}

TEST(ReplyHeadersFile, SectionsByOffsetAndKeysInEitherForm) {
  // Section names are hexadecimal: [80] is byte 128, right after the first 128-byte block. The
  // sample mixes CRLF, LF and bare CR endings on purpose.
  const ReplyHeadersFile f = Parsed(
      "[80]\r\n"
      "Utf8: true\r\n"
      "Subject: A subject of forty-three characters, all of it\r\n"
      "To: Somebody With A Rather Long Name Indeed\r\n"
      "Sender: THE SYSOP\r\n"
      "WhenWritten: 20270104120000 412C\r\n"
      "\r\n"
      "[00001A80]\n"
      "subject = Lower-case keys, leading zeros\n"
      "RECIPIENT=Recipient as the addressee\n"
      "uTF8 = TRUE\n"
      "[1a00]\n"
      "utf8: no\n"
      "From: SYSOP\n"
      "[zz]\n"
      "Subject: not a number\n"
      "; a comment\n"
      "[100]\r"
      "To:\r"
      "no separator on this line\r");
  const ReplyFields* first = f.Find(0x80);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->utf8);
  EXPECT_EQ(first->subject, "A subject of forty-three characters, all of it");
  EXPECT_EQ(first->to, "Somebody With A Rather Long Name Indeed");
  const ReplyFields* second = f.Find(0x1A80);
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->utf8);
  EXPECT_EQ(second->subject, "Lower-case keys, leading zeros");
  EXPECT_EQ(second->to, "Recipient as the addressee");
  const ReplyFields* third = f.Find(0x1A00);
  ASSERT_NE(third, nullptr);
  EXPECT_FALSE(third->utf8);
  EXPECT_FALSE(third->to);  // the sender is no addressee
  const ReplyFields* fourth = f.Find(0x100);
  ASSERT_NE(fourth, nullptr);
  EXPECT_FALSE(fourth->to);  // an empty value is none
  // A lookup needs the exact offset; one byte past a section finds nothing.
  EXPECT_EQ(f.Find(0x81), nullptr);
}

// The NUL case passes its length, 13, because a plain literal would stop at the NUL. In the long
// line the value alone has the maximum length, so "Subject: " puts it 9 characters over.
TEST(ReplyHeadersFile, MalformedFilesAreRefusedWhole) {
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a NUL", std::string("[80]\nTo: A\0B\n", 13)},
      {"a line too long", "[80]\nSubject: " + std::string(kReplyHeadersMaxLine, 'x') + "\n"},
      {"a section not closed", "[80\nTo: Somebody\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string why;
    EXPECT_FALSE(ReplyHeadersFile::Parse(c.bytes, why));
    EXPECT_FALSE(why.empty());
  }
  std::string why;
  EXPECT_TRUE(ReplyHeadersFile::Parse("", why));
  // Twenty hex digits need 80 bits, more than a 64-bit offset holds, yet such a section does not
  // fail the file.
  EXPECT_TRUE(ReplyHeadersFile::Parse("[ffffffffffffffffffff]\nTo: past any offset\n", why));
}

TEST(ReplyHeadersFile, AFileTooLargeIsIgnoredWithALogLine) {
  ReplyBoard b;
  // The newlines alone reach the limit, so the 11 bytes before them make the file too large.
  b.f.tmp.WriteFile("c/TWORK/headers.dat", "[80]\nTo: x\n" + std::string(kReplyHeadersMaxBytes, '\n'));
  EXPECT_FALSE(LoadReplyHeaders(b.f.call, "headers.dat"));
  EXPECT_THAT(b.LogLines(), Contains("HEADERS.DAT Ignored: Too Large"));
  b.f.tmp.WriteFile("c/TWORK/headers.dat", "[80\n");
  EXPECT_FALSE(LoadReplyHeaders(b.f.call, "headers.dat"));
  EXPECT_THAT(b.LogLines(), Contains("HEADERS.DAT Ignored: Bad Section Name"));
  b.f.tmp.WriteFile("c/TWORK/headers.dat", "[80]\nTo: x\n");
  std::optional<ReplyHeadersFile> f = LoadReplyHeaders(b.f.call, "headers.dat");
  ASSERT_TRUE(f);
  EXPECT_EQ(f->Find(0x80)->to, "x");
}

}  // namespace
}  // namespace tw
