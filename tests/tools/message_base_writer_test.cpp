/*
 * Checks the writer that collects messages with Add and puts the base and its .NDX on disk with
 * one Write. One test spells out the expected bytes, another reads the written files back through
 * the shared message base reader, so the writer and the reader are held to the same layout. The
 * rest covers the limits of the format: 255 records in a message, positive and unique numbers, and
 * an index of bounded length. The text encoder MessageTextRecords is also tested alone.
 */
#include "board/message_base_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/message_base.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

// A fixed-width field as the files store it: filled with blanks, or cut when the text is longer.
std::string Field(std::string_view text, size_t size) {
  std::string f(text);
  f.resize(size, ' ');
  return f;
}

class MessageBaseWriterTest : public ::testing::Test {
 protected:
  TempDir tmp;
  DosFileSystem fs;
  // Declared after tmp because its initialiser calls tmp.Path, and members are initialised in the
  // order of declaration.
  std::string path = tmp.Path("MSGS");
};

TEST_F(MessageBaseWriterTest, WritesTheFilesByteForByte) {
  MessageBaseWriter w;
  w.Add({.number = 1, .date = "03-14-26", .time = "08:00", .to = "ALL", .from = "SYSOP", .subject = "First"});
  w.Add({.number = 2,
         .date = "03-14-26",
         .time = "08:01",
         .to = "ALL",
         .from = "SYSOP",
         .subject = "Second",
         .lines = {"Hello", "World"}});
  // Number 5 follows 2, so the index must hold empty entries for 3 and 4.
  w.Add({.status = '*',
         .number = 5,
         .replyTo = 2,
         .date = "03-15-26",
         .time = "21:30",
         .to = "JOHN DOE",
         .from = "JANE ROE",
         .subject = "Re: Second",
         .echo = true});
  ASSERT_TRUE(w.Write(fs, path).ok());

  // The highest number, the lowest and the count of active messages, each a 4-byte MBF value: 5, 1
  // and 3. In the first, the exponent byte 83 means 2 to the third and the mantissa is 0.625,
  // which gives 5. The explicit length of 12 is needed because the literal contains zero bytes.
  std::string base = std::string(
                         "\x00\x00\x20\x83"
                         "\x00\x00\x00\x81"
                         "\x00\x00\x40\x82",
                         12) +
                     std::string(116, ' ');
  // Builds one 128-byte header record. Numbers come in already encoded and must be exactly 4
  // bytes, and date and time together 13, or the fields after them shift.
  auto header = [](char status, std::string number, std::string replyTo, char blocks, std::string dateTime,
                   std::string to, std::string from, std::string subject, char echo) {
    return std::string(1, status) + number + replyTo + std::string(1, blocks) + dateTime + Field(to, 25) +
           std::string(10, ' ') + Field(from, 25) + Field(subject, 25) + std::string(10, ' ') + "  " + "\xE1" +
           std::string(1, echo) + std::string(6, ' ');
  };
  const std::string zero(4, '\0');
  // Five records after one another: the base header, message 1, message 2 with its text, message
  // 5. The block count includes the header, so it is 2 only for the message that has text.
  std::string expected =
      base + header(' ', std::string("\x00\x00\x00\x81", 4), zero, 1, "03-14-2608:00", "ALL", "SYSOP", "First", ' ') +
      header(' ', std::string("\x00\x00\x00\x82", 4), zero, 2, "03-14-2608:01", "ALL", "SYSOP", "Second", ' ') +
      Field("Hello\xE3World\xE3", 128) +
      header('*', std::string("\x00\x00\x20\x83", 4), std::string("\x00\x00\x00\x82", 4), 1, "03-15-2621:30",
             "JOHN DOE", "JANE ROE", "Re: Second", 'E');
  EXPECT_EQ(tmp.ReadFile("MSGS"), expected);
  // Header records 1, 2 and 4, stored 1-based; numbers 3 and 4 have none.
  EXPECT_EQ(tmp.ReadFile("MSGS.NDX"), std::string("\x00\x00\x00\x82"
                                                  "\x00\x00\x40\x82",
                                                  8) +
                                          zero + zero + std::string("\x00\x00\x20\x83", 4));
}

TEST_F(MessageBaseWriterTest, WhatIsWrittenReadsBack) {
  MessageBaseWriter w;
  // Sets fields the byte test leaves alone, such as the password, the killed flag and the network
  // tag, with values that differ so that swapped fields show up.
  w.Add({.status = '~',
         .number = 10,
         .replyTo = 7,
         .date = "12-31-99",
         .time = "23:59",
         .to = "SYSOP",
         .from = "A CALLER",
         .subject = "Comment",
         .password = "PW",
         .lines = {"one"},
         .echo = true,
         .activeFlag = kMessageKilled,
         .networkTag = 0xBEEF});
  ASSERT_TRUE(w.Write(fs, path).ok());
  auto counts = ReadBaseHeader(fs, path);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->high, 10);
  // A killed message still counts towards the lowest and highest number, since it keeps its place
  // in the index.
  EXPECT_EQ(counts->low, 10);
  EXPECT_EQ(counts->active, 0);  // killed messages are not active

  RecordFileTable table;
  MessageBaseReader r = OpenMessageBase(table, fs, path);
  NextMessageResult next = ReadNextMessageHeader(r);
  ASSERT_EQ(next.kind, NextMessage::kMessage);
  const MessageHeader& h = next.header;
  // Passes the record where the header was found and the size of the file, so the header is also
  // judged by where it stands.
  EXPECT_TRUE(LooksLikeMessageHeader(h, 10, next.headerRecord, r.messages.RecordsInFile()));
  EXPECT_EQ(h.status(), '~');
  EXPECT_EQ(h.number(), 10);
  EXPECT_EQ(h.replyTo(), 7);
  EXPECT_EQ(h.blockCount(), 2);
  EXPECT_EQ(h.date(), "12-31-99");
  EXPECT_EQ(h.time(), "23:59");
  // Text fields come back at full width with their blanks, not trimmed.
  EXPECT_EQ(h.to(), Field("SYSOP", 25));
  EXPECT_EQ(h.from(), Field("A CALLER", 25));
  EXPECT_EQ(h.subject(), Field("Comment", 25));
  EXPECT_EQ(h.password(), Field("PW", 10));
  EXPECT_EQ(h.receivedDate(), 0);  // blanks: not received
  EXPECT_EQ(h.networkTag(), 0xBEEF);
  EXPECT_EQ(h.activeFlag(), kMessageKilled);
  EXPECT_TRUE(h.IsEcho());
  std::string text;
  // The callback gets one text record at a time. The bytes are copied inside it, and the length is
  // given because a record has no terminating zero.
  EXPECT_EQ(ReadMessageText(r, h, [&](const uint8_t* rec) { text.assign(reinterpret_cast<const char*>(rec), 128); }),
            1u);
  EXPECT_EQ(text, Field("one\xE3", 128));
}

TEST_F(MessageBaseWriterTest, AnEmptyBase) {
  ASSERT_TRUE(MessageBaseWriter().Write(fs, path).ok());
  // Three zero counts of 4 bytes, then blanks to the end of the record. Writing no messages is a
  // success and not an error.
  EXPECT_EQ(tmp.ReadFile("MSGS"), std::string(12, '\0') + std::string(116, ' '));
  EXPECT_EQ(tmp.ReadFile("MSGS.NDX"), "");
}

TEST_F(MessageBaseWriterTest, RefusesWhatABaseCannotHold) {
  // 127 characters and the line end fill one 128-byte record, so each line costs one record. With
  // the header, 254 lines make 255 records, the largest count one byte can hold.
  std::vector<std::string> fullRecords(254, std::string(127, 'x'));  // 254 text records: 255 in all
  std::vector<std::string> tooMany(255, std::string(127, 'x'));
  struct Case {
    const char* what;
    std::vector<NewMessage> messages;
    bool ok;
  };
  const Case cases[] = {
      {"255 records", {{.number = 1, .lines = fullRecords}}, true},
      {"256 records", {{.number = 1, .lines = tooMany}}, false},
      {"number 0", {{.number = 0}}, false},
      {"negative number", {{.number = -4}}, false},
      {"same number twice", {{.number = 3}, {.number = 3}}, false},
      {"numbers too far apart for the index", {{.number = 1}, {.number = 50000000}}, false},
  };
  for (const Case& c : cases) {
    // A new writer for each case, so that no messages carry over. The verdict is taken from Write,
    // after all the messages are in.
    MessageBaseWriter w;
    for (const NewMessage& m : c.messages) w.Add(m);
    Status s = w.Write(fs, path);
    EXPECT_EQ(s.ok(), c.ok) << c.what;
  }
  EXPECT_EQ(EncodeMessage({.number = 1, .lines = fullRecords}).size(), 255u * 128);
  // EncodeMessage reports a message that is too long by returning nothing at all, not a shortened
  // message.
  EXPECT_TRUE(EncodeMessage({.number = 1, .lines = tooMany}).empty());
}

TEST(MessageTextRecords, LineEndsAndPadding) {
  EXPECT_TRUE(MessageTextRecords({}).empty());
  const std::string lineEnd = Field("\xE3", 128);
  // An empty line is still a line: its end mark takes one byte and blanks fill the record. No
  // lines at all give no record.
  EXPECT_EQ(MessageTextRecords({""}), std::vector<uint8_t>(lineEnd.begin(), lineEnd.end()));
  std::string exact(127, 'a');
  EXPECT_EQ(MessageTextRecords({exact}).size(), 128u);
  // The first line and its end fill 128 bytes exactly; the empty line adds one more byte, and that
  // needs a second record.
  EXPECT_EQ(MessageTextRecords({exact, ""}).size(), 256u);
}

}  // namespace
}  // namespace tw
