/*
 * Checks the 128-byte message header through its getters and setters, and the status change made
 * when a message is received. A header built from raw bytes at fixed offsets serves as the
 * reference: the getters must read it, and the setters must rebuild it from a blank header.
 * Because the reference uses neither, an offset that is wrong in both a getter and its setter is
 * still noticed.
 */
#include "shared/message_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tw {
namespace {

// Nothing checks the length, so offset plus size must stay within the 128 bytes.
void Put(MessageHeader& h, size_t offset, std::string_view bytes) {
  std::memcpy(h.bytes.data() + offset, bytes.data(), bytes.size());
}

// A header laid out by hand from the field table.
MessageHeader HandMadeHeader() {
  MessageHeader h;
  h.bytes.fill(' ');
  Put(h, 0, "*");
  Put(h, 1, std::string("\x00\x00\x48\x87", 4));  // number 100
  Put(h, 5, std::string("\x50\x77\x5E\x94", 4));  // replies to 911221
  Put(h, 9, "\xC8");                              // 200 records
  Put(h, 10, "12-21-91");
  Put(h, 18, "13:45");
  Put(h, 23, "JOHN DOE                 ");
  Put(h, 48, std::string("\x50\x77\x5E\x94", 4));  // received 911221
  Put(h, 52, "14:05");
  Put(h, 57, "x");
  Put(h, 58, "SYSOP                    ");
  Put(h, 83, "Welcome aboard           ");
  Put(h, 108, "SECRET    ");
  // The tag is stored low byte first: 0x34 0x12 reads as 0x1234.
  Put(h, 118, "\x34\x12");
  Put(h, 120, "\xE1");
  Put(h, 121, "E");
  Put(h, 122, std::string("\x01\x02\x03\x00\xFF\x7F", 6));
  return h;
}

TEST(MessageHeader, ReadsEveryField) {
  MessageHeader h = HandMadeHeader();
  EXPECT_EQ(h.status(), '*');
  EXPECT_EQ(h.number(), 100);
  EXPECT_EQ(h.replyTo(), 911221);
  EXPECT_EQ(h.blockCount(), 200);  // not -56
  EXPECT_EQ(h.date(), "12-21-91");
  EXPECT_EQ(h.time(), "13:45");
  // Getters return the full field width, trailing blanks included.
  EXPECT_EQ(h.to(), "JOHN DOE                 ");
  EXPECT_EQ(h.receivedDate(), 911221);
  EXPECT_EQ(h.receivedTime(), "14:05");
  EXPECT_EQ(h.from(), "SYSOP                    ");
  EXPECT_EQ(h.subject(), "Welcome aboard           ");
  EXPECT_EQ(h.password(), "SECRET    ");
  EXPECT_EQ(h.networkTag(), 0x1234);
  EXPECT_EQ(h.activeFlag(), kMessageActive);
  EXPECT_TRUE(h.IsEcho());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(h.reserved()), 6), std::string("\x01\x02\x03\x00\xFF\x7F", 6));
}

// The setters get short texts and must pad them with blanks to match. Comparing all the bytes also
// shows a setter that writes outside its own field.
TEST(MessageHeader, SettersRebuildTheHandMadeBytes) {
  MessageHeader want = HandMadeHeader();
  MessageHeader h = MessageHeader::Blank();
  h.SetStatus('*');
  h.SetNumber(100);
  h.SetReplyTo(911221);
  h.SetBlockCount(200);
  h.SetDate("12-21-91");
  h.SetTime("13:45");
  h.SetTo("JOHN DOE");
  h.SetReceivedDate(911221);
  h.SetReceivedTime("14:05");
  h.SetFrom("SYSOP");
  h.SetSubject("Welcome aboard");
  h.SetPassword("SECRET");
  h.SetNetworkTag(0x1234);
  h.SetActiveFlag(kMessageActive);
  h.SetEcho(true);
  // Bytes the setters do not touch stay as they were.
  h.bytes[57] = 'x';
  std::memcpy(h.bytes.data() + 122, want.bytes.data() + 122, 6);
  EXPECT_EQ(h.bytes, want.bytes);
}

// The 25 characters of the recipient fill bytes 23 to 47, so a longer text would run into byte 48.
// The received time fills bytes 52 to 56, which leaves no room for the sixth character of
// "12:345".
TEST(MessageHeader, TextsAreCutToTheirFields) {
  MessageHeader h = MessageHeader::Blank();
  h.SetTo(std::string(40, 'T'));
  h.SetReceivedTime("12:345");
  EXPECT_EQ(h.to(), std::string(25, 'T'));
  EXPECT_EQ(h.bytes[48], ' ');  // the received date behind it is untouched
  EXPECT_EQ(h.receivedTime(), "12:34");
  EXPECT_EQ(h.bytes[57], ' ');
  h.SetEcho(false);
  EXPECT_EQ(h.echo(), ' ');
}

// Only the five unreceived forms change. The received forms map to themselves, so applying the
// change twice does no harm.
TEST(ReceivedForm, StatusTable) {
  const std::pair<char, char> cases[] = {
      {' ', '-'},
      {'*', '+'},
      {'~', '`'},
      {'#', '$'},
      {'%', '^'},
      // already received, or other: unchanged
      {'-', '-'},
      {'+', '+'},
      {'`', '`'},
      {'$', '$'},
      {'^', '^'},
      {'A', 'A'},
      {'\0', '\0'},
  };
  for (auto [status, received] : cases) EXPECT_EQ(ReceivedForm(status), received) << "status '" << status << "'";
}

}  // namespace
}  // namespace tw
