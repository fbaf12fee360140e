#include "shared/message_base_append.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/mbf.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

std::string Counts(int32_t high, int32_t low, int32_t active) {
  auto bytes = BaseHeaderBytes({high, low, active});
  return std::string(bytes.begin(), bytes.end());
}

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
  void Make(const std::string& messageFile, const std::string& index = {}) {
    tmp.WriteFile("MSGS", messageFile);
    tmp.WriteFile("MSGS.NDX", index);
    msgs = DosFile::OpenHost(tmp.Path("MSGS"), kOpenReadWrite);
    ndx = DosFile::OpenHost(tmp.Path("MSGS.NDX"), kOpenReadWrite);
  }
  int32_t IndexAt(size_t offset) {
    std::string n = tmp.ReadFile("MSGS.NDX");
    return offset + 4 <= n.size() ? MbfToLong(reinterpret_cast<const uint8_t*>(n.data() + offset)) : -1;
  }
  BaseCounts Stored() { return ParseBaseHeader(reinterpret_cast<const uint8_t*>(tmp.ReadFile("MSGS").data())); }
};

// Where the next message goes, for bases as the host and a killed writer leave them.
TEST_F(AppendFixture, TheNextMessageGoesToTheNextWholeRecordAndItsIndexEntry) {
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
    EXPECT_EQ(IndexAt(c.indexOffset), static_cast<int32_t>(c.record + 1));
    BaseCounts s = Stored();
    EXPECT_EQ(s.high, c.after.high);
    EXPECT_EQ(s.low, c.after.low);
    EXPECT_EQ(s.active, c.after.active);
    std::string file = tmp.ReadFile("MSGS");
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

TEST_F(AppendFixture, RefusesNumbersAnIndexCannotHoldAndRecordsThatAreNotWhole) {
  Make(Counts(250, 101, 140) + std::string(116, ' '));
  MessageBaseAppender a(msgs, ndx);
  ASSERT_EQ(a.Refresh(), AppendResult::kAppended);
  EXPECT_EQ(a.Append(100, Message(100, 1), true), AppendResult::kBadNumber);
  EXPECT_EQ(a.Append(101 + (1 << 24), Message(1, 1), true), AppendResult::kBadNumber);
  EXPECT_EQ(a.Append(251, std::vector<uint8_t>(100, ' '), true), AppendResult::kBadRecords);
  EXPECT_EQ(a.Append(251, {}, true), AppendResult::kBadRecords);
  EXPECT_EQ(tmp.ReadFile("MSGS").size(), 128u);
  EXPECT_EQ(Stored().high, 250);
}

}  // namespace
}  // namespace tw
