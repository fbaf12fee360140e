/*
 * Checks the writer that puts messages into a base one at a time: Open, then Add with rising
 * numbers, then Finish. Its output is compared byte for byte with that of MessageBaseWriter, which
 * takes the messages first and writes them together, and is also read back through the message
 * base reader. The remaining tests cover calls out of order, messages that must be refused and a
 * base without messages.
 */
#include "board/message_base_stream.h"

#include <gtest/gtest.h>

#include <vector>

#include "board/message_base_writer.h"
#include "shared/message_base.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

// Three sizes of message: one text record, no text at all, and 40 lines of 71 bytes with their
// line ends, 2840 bytes in 23 records. The gap at 1003 and 1004 makes the writers fill in empty
// index entries.
std::vector<NewMessage> SomeMail() {
  return {
      {.number = 1001,
       .date = "03-01-26",
       .time = "08:00",
       .to = "ALL",
       .from = "JOHN SMITH",
       .subject = "One",
       .lines = {"Hello", "there"}},
      {.status = '*', .number = 1002, .replyTo = 1001, .to = "JOHN SMITH", .from = "MARY JONES", .subject = "Re: One"},
      // 1003 and 1004 deleted
      {.status = '~',
       .number = 1005,
       .to = "SYSOP",
       .from = "BOB TURNER",
       .subject = "Three",
       .lines = std::vector<std::string>(40, std::string(70, 'x')),
       .echo = true},
  };
}

TEST(MessageBaseStreamTest, WritesWhatTheWholeBaseWriterWrites) {
  TempDir tmp;
  DosFileSystem fs;
  MessageBaseWriter whole;
  MessageBaseStream stream;
  ASSERT_TRUE(stream.Open(fs, tmp.Path("STREAM")).ok());
  for (const NewMessage& m : SomeMail()) {
    // Both writers get the same messages in the same order, so a difference in the files can come
    // only from how they write.
    whole.Add(m);
    ASSERT_TRUE(stream.Add(m).ok());
  }
  ASSERT_TRUE(whole.Write(fs, tmp.Path("WHOLE")).ok());
  ASSERT_TRUE(stream.Finish().ok());
  EXPECT_EQ(tmp.ReadFile("STREAM"), tmp.ReadFile("WHOLE"));
  EXPECT_EQ(tmp.ReadFile("STREAM.NDX"), tmp.ReadFile("WHOLE.NDX"));
  EXPECT_EQ(stream.counts().low, 1001);
  EXPECT_EQ(stream.counts().high, 1005);
  // Counts messages and not the range of numbers: 1001 to 1005 spans five, but three were added.
  EXPECT_EQ(stream.counts().active, 3);
}

TEST(MessageBaseStreamTest, MarksReceivedMessages) {
  TempDir tmp;
  DosFileSystem fs;
  MessageBaseStream stream;
  ASSERT_TRUE(stream.Open(fs, tmp.Path("MSGS")).ok());
  // The two extra arguments are the date and time at which the message was received; the second
  // message leaves them out and must read back with five blanks for the time.
  ASSERT_TRUE(
      stream.Add({.status = '-', .number = 1, .to = "ROSA MARTINEZ", .from = "JOHN SMITH"}, 260301, "09:15").ok());
  ASSERT_TRUE(stream.Add({.number = 2, .to = "ALL", .from = "JOHN SMITH"}).ok());
  ASSERT_TRUE(stream.Finish().ok());
  RecordFileTable table;
  MessageBaseReader r = OpenMessageBase(table, fs, tmp.Path("MSGS"));
  NextMessageResult first = ReadNextMessageHeader(r);
  ASSERT_EQ(first.kind, NextMessage::kMessage);
  EXPECT_EQ(first.header.status(), '-');
  EXPECT_EQ(first.header.receivedDate(), 260301);
  EXPECT_EQ(first.header.receivedTime(), "09:15");
  NextMessageResult second = ReadNextMessageHeader(r);
  ASSERT_EQ(second.kind, NextMessage::kMessage);
  EXPECT_EQ(second.header.receivedTime(), "     ");
}

TEST(MessageBaseStreamTest, RefusesWhatWouldBreakTheIndex) {
  TempDir tmp;
  DosFileSystem fs;
  MessageBaseStream stream;
  EXPECT_FALSE(stream.Add({.number = 1}).ok());  // not open
  ASSERT_TRUE(stream.Open(fs, tmp.Path("MSGS")).ok());
  ASSERT_TRUE(stream.Add({.number = 5}).ok());
  EXPECT_FALSE(stream.Add({.number = 5}).ok());              // the same number again
  EXPECT_FALSE(stream.Add({.number = 4}).ok());              // going back
  // The index holds 4 bytes for each number from the lowest to the highest, so this jump of
  // 2,097,152 would add over 8 MB to it.
  EXPECT_FALSE(stream.Add({.number = 5 + (2 << 20)}).ok());  // an index of millions of empty records
  // 500 lines of 81 bytes with their line ends are 40,500 bytes, or 317 text records, more than a
  // one-byte block count can hold.
  NewMessage huge{.number = 6, .lines = std::vector<std::string>(500, std::string(80, 'y'))};
  EXPECT_FALSE(stream.Add(huge).ok());  // more than 255 records
  // A refused Add must leave the stream usable, so finishing still succeeds.
  ASSERT_TRUE(stream.Finish().ok());
  EXPECT_FALSE(stream.Finish().ok());  // finished already
  auto counts = ReadBaseHeader(fs, tmp.Path("MSGS"));
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->low, 5);
  EXPECT_EQ(counts->high, 5);
  // One entry of 4 bytes, for number 5: the refused messages left nothing in the index.
  EXPECT_EQ(tmp.ReadFile("MSGS.NDX").size(), 4u);
}

TEST(MessageBaseStreamTest, AnEmptyBaseHasZeroCounts) {
  TempDir tmp;
  DosFileSystem fs;
  MessageBaseStream stream;
  ASSERT_TRUE(stream.Open(fs, tmp.Path("MSGS")).ok());
  ASSERT_TRUE(stream.Finish().ok());
  auto counts = ReadBaseHeader(fs, tmp.Path("MSGS"));
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->high, 0);
  EXPECT_EQ(counts->low, 0);
  // Just the header record; both files must exist even though no message was added.
  EXPECT_EQ(tmp.ReadFile("MSGS").size(), 128u);
  EXPECT_EQ(tmp.ReadFile("MSGS.NDX"), "");
}

}  // namespace
}  // namespace tw
