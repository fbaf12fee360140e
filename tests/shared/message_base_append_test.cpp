/*
 * Checks how a message is added at the end of a message base made of a message file and its index.
 * The tests build both files byte by byte, let Refresh work out the next number and record, call
 * Append, and then read the files back from disk to compare records, index entry and counts.
 * Several start from a damaged base or force a failure, where earlier data must stay and the
 * counts must not claim a message that was not added.
 */
#include "shared/message_base_append.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shared/mbf.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

// Gives 12 bytes, three numbers of four. The header record takes 128, so callers add 116 bytes of
// filler to complete it.
std::string Counts(int32_t high, int32_t low, int32_t active) {
  auto bytes = BaseHeaderBytes({high, low, active});
  return std::string(bytes.begin(), bytes.end());
}

// The block count includes the header record, so 3 means one header and two records of 'x'. It is
// stored in one byte, and records must be at least 1 or the resize would cut the header off.
std::vector<uint8_t> Message(int32_t number, size_t records) {
  MessageHeader h = MessageHeader::Blank();
  h.SetNumber(number);
  h.SetBlockCount(static_cast<uint8_t>(records));
  std::vector<uint8_t> out(h.bytes.begin(), h.bytes.end());
  out.resize(records * kMessageRecordSize, 'x');
  return out;
}

struct AppendFixture : ::testing::Test {
  TempDir tmp;
  DosFile msgs, ndx;
  // The files are written before they are opened. Calling this again replaces both files and both
  // handles, which lets a loop start each case afresh.
  void Make(const std::string& messageFile, const std::string& index = {}) {
    tmp.WriteFile("MSGS", messageFile);
    tmp.WriteFile("MSGS.NDX", index);
    msgs = DosFile::OpenHost(tmp.Path("MSGS"), kOpenReadWrite);
    ndx = DosFile::OpenHost(tmp.Path("MSGS.NDX"), kOpenReadWrite);
  }
  // Yields -1 when the index is too short to hold a whole four-byte entry at that offset.
  int32_t IndexAt(size_t offset) {
    std::string n = tmp.ReadFile("MSGS.NDX");
    return offset + 4 <= n.size() ? MbfToLong(reinterpret_cast<const uint8_t*>(n.data() + offset)) : -1;
  }
  // Reads the counts from disk, not from the appender. The temporary string lives until the full
  // expression ends, so the pointer stays valid while it is parsed.
  BaseCounts Stored() { return ParseBaseHeader(reinterpret_cast<const uint8_t*>(tmp.ReadFile("MSGS").data())); }
};

// Where the next message goes, for bases as the host and a killed writer leave them.
TEST_F(AppendFixture, TheNextMessageGoesToTheNextWholeRecordAndItsIndexEntry) {
  // An entry's offset is (number - low) * 4: for 251 with low 101 that is 600. The "partial" file
  // has six whole records and 17 bytes. As its index is empty, nothing shows that the tail may be
  // overwritten, so the message goes to record 7 and not 6.
  struct Case {
    const char* what;
    std::string file;
    int32_t number;      // the new message's
    uint32_t record;     // its header record
    size_t indexOffset;  // where its entry goes
    BaseCounts after;
  } cases[] = {
      {"empty base", Counts(0, 0, 0) + std::string(116, ' '), 1, 1, 0, {1, 1, 1}},
      {"low 101 high 250", Counts(250, 101, 140) + std::string(116 + 128 * 300, ' '), 251, 301, 600, {251, 101, 141}},
      {"last record partial", Counts(3, 1, 3) + std::string(116 + 128 * 5 + 17, ' '), 4, 7, 12, {4, 1, 4}},
      {"low 0 with messages counts as 1", Counts(2, 0, 2) + std::string(116 + 256, ' '), 3, 3, 8, {3, 1, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.file);
    MessageBaseAppender a(msgs, ndx);
    ASSERT_EQ(a.Refresh(), AppendResult::kAppended);
    EXPECT_EQ(a.NextNumber(), c.number);
    EXPECT_EQ(a.NextRecord(), c.record);
    ASSERT_EQ(a.Append(c.number, Message(c.number, 3), true), AppendResult::kAppended);
    // The index stores the header record plus one, which leaves 0 free to mean that there is no
    // message.
    EXPECT_EQ(IndexAt(c.indexOffset), static_cast<int32_t>(c.record + 1));
    BaseCounts s = Stored();
    EXPECT_EQ(s.high, c.after.high);
    EXPECT_EQ(s.low, c.after.low);
    EXPECT_EQ(s.active, c.after.active);
    std::string file = tmp.ReadFile("MSGS");
    // Three records from the chosen one on, even if the file ended inside a record before.
    ASSERT_EQ(file.size(), (c.record + 3) * kMessageRecordSize);
    EXPECT_EQ(MbfToLong(reinterpret_cast<const uint8_t*>(file.data() + c.record * 128 + 1)), c.number);
  }
}

TEST_F(AppendFixture, AMessageFileShorterThanItsHeaderRecordIsNotGrown) {
  Make(Counts(0, 0, 0));
  MessageBaseAppender a(msgs, ndx);
  EXPECT_EQ(a.Refresh(), AppendResult::kShortFile);
  EXPECT_EQ(tmp.ReadFile("MSGS").size(), 12u);
}

TEST_F(AppendFixture, NothingIsCountedWhenTheIndexEntryCannotBeWritten) {
  Make(Counts(5, 1, 5) + std::string(116 + 128 * 5, ' '));
  // With a read-only index handle the message records can be written but their entry cannot.
  ndx = DosFile::OpenHost(tmp.Path("MSGS.NDX"), kOpenRead);
  MessageBaseAppender a(msgs, ndx);
  ASSERT_EQ(a.Refresh(), AppendResult::kAppended);
  EXPECT_EQ(a.Append(6, Message(6, 2), true), AppendResult::kIndexWriteFailed);
  EXPECT_EQ(Stored().high, 5);
  EXPECT_EQ(Stored().active, 5);
  // The failed append's records are cut away: the next goes where it went.
  EXPECT_EQ(tmp.ReadFile("MSGS").size(), 128u * 6);
  ndx = DosFile::OpenHost(tmp.Path("MSGS.NDX"), kOpenReadWrite);
  MessageBaseAppender again(msgs, ndx);
  ASSERT_EQ(again.Refresh(), AppendResult::kAppended);
  EXPECT_EQ(again.NextNumber(), 6);
  EXPECT_EQ(again.NextRecord(), 6u);
}

// A base of messages 1 and 2 (2 records each) with its index, and what a
// killed writer or another program left after them.
std::string TwoMessages() {
  // The header record and two messages of two records fill records 0 to 4, so a clean append lands
  // at record 5.
  std::vector<uint8_t> one = Message(1, 2), two = Message(2, 2);
  return Counts(2, 1, 2) + std::string(116, ' ') + std::string(one.begin(), one.end()) + std::string(two.begin(), two.end());
}
std::string TwoEntries() {
  // The arguments are header records: message 1 starts at record 1 and message 2 at record 3.
  auto a = IndexEntryFor(1), b = IndexEntryFor(3);
  return std::string(a.begin(), a.end()) + std::string(b.begin(), b.end());
}
// Cuts a message short, as a writer stopped midway would leave it; bytes must not exceed the size
// of v.
std::string Records(const std::vector<uint8_t>& v, size_t bytes) { return std::string(v.begin(), v.begin() + bytes); }

// Only an uncounted append of the next number, or part of a record, is
// written over; anything else stays and is named.
TEST_F(AppendFixture, LeftoversPastTheLastMessageAreReusedOnlyWhenTheyAreAKilledAppend) {
  // Message 7 is complete and not the next number, so its records 5 and 6 stay, 5 is named and
  // message 3 goes to 7. When the index does not lead to the last message, even 60 loose bytes are
  // kept and the new message starts at record 6.
  struct Case {
    const char* what;
    std::string file, index;
    uint32_t record;                 // where message 3 goes
    std::optional<uint32_t> stray;   // the record named
  } cases[] = {
      {"nothing past the end", TwoMessages(), TwoEntries(), 5, std::nullopt},
      {"part of a record", TwoMessages() + std::string(60, 'z'), TwoEntries(), 5, std::nullopt},
      {"a torn header of 3", TwoMessages() + Records(Message(3, 4), 40), TwoEntries(), 5, std::nullopt},
      {"a header of 3 without its blocks", TwoMessages() + Records(Message(3, 4), 128 * 2 + 9), TwoEntries(), 5,
       std::nullopt},
      {"a header of another number", TwoMessages() + Records(Message(7, 2), 256), TwoEntries(), 7, 5},
      {"a text record", TwoMessages() + std::string(128, 'q'), TwoEntries(), 6, 5},
      {"no index entry for the high number", TwoMessages() + std::string(60, 'z'), TwoEntries().substr(0, 4), 6, 6},
      {"the index names a header of another number", TwoMessages(), TwoEntries().substr(0, 4) + TwoEntries().substr(0, 4),
       5, 5},
      {"the last message runs past the file", TwoMessages().substr(0, 128 * 4), TwoEntries(), 4, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Make(c.file, c.index);
    MessageBaseAppender a(msgs, ndx);
    ASSERT_EQ(a.Refresh(), AppendResult::kAppended);
    EXPECT_EQ(a.NextRecord(), c.record);
    EXPECT_EQ(a.stray(), c.stray);
    ASSERT_EQ(a.Append(3, Message(3, 2), true), AppendResult::kAppended);
    const std::string after = tmp.ReadFile("MSGS");
    // The leftover header of 3 with its two records and 9 bytes makes a file of 905 bytes, but the
    // new message ends at 896. The exact size shows that the old tail is cut off.
    EXPECT_EQ(after.size(), (c.record + 2) * kMessageRecordSize);
    // What was not the door's own is still there, before the new message.
    EXPECT_EQ(after.substr(0, std::min(c.file.size(), size_t{c.record} * 128)).substr(12),
              c.file.substr(0, std::min(c.file.size(), size_t{c.record} * 128)).substr(12));
    EXPECT_EQ(IndexAt(8), static_cast<int32_t>(c.record + 1));
  }
}

TEST_F(AppendFixture, RefusesNumbersAnIndexCannotHoldAndRecordsThatAreNotWhole) {
  Make(Counts(250, 101, 140) + std::string(116, ' '));
  MessageBaseAppender a(msgs, ndx);
  ASSERT_EQ(a.Refresh(), AppendResult::kAppended);
  // 100 lies below the low number 101 and would need an index position before the first. The next
  // call goes 2^24 places above it, which is refused as well.
  EXPECT_EQ(a.Append(100, Message(100, 1), true), AppendResult::kBadNumber);
  EXPECT_EQ(a.Append(101 + (1 << 24), Message(1, 1), true), AppendResult::kBadNumber);
  // 100 bytes are not a whole record, and no bytes at all are no message.
  EXPECT_EQ(a.Append(251, std::vector<uint8_t>(100, ' '), true), AppendResult::kBadRecords);
  EXPECT_EQ(a.Append(251, {}, true), AppendResult::kBadRecords);
  EXPECT_EQ(tmp.ReadFile("MSGS").size(), 128u);
  EXPECT_EQ(Stored().high, 250);
}

}  // namespace
}  // namespace tw
