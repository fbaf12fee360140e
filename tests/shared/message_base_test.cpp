/*
 * Checks reading a message base through its index: the counts in the first record, the place where
 * a scan starts, the header each index entry leads to, and the text behind it. The fixture writes
 * small bases byte by byte, and ScanAfter joins the calls in the order a scan needs: counts, open,
 * start position, then a header and its text for each number. Further tests feed truncated,
 * inconsistent and random files, for which the reader must stop or skip entries and stay inside
 * the file.
 */
#include "shared/message_base.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "board/message_base_writer.h"
#include "shared/mbf.h"
#include "test_support/host_records.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

// The counts overwrite the first 12 of 128 spaces, in the order high, low, active.
std::string BaseRecord(int32_t high, int32_t low, int32_t active) {
  std::string r(128, ' ');
  Put(r, 0, Mbf(high) + Mbf(low) + Mbf(active));
  return r;
}

std::string TextRecord(char fill) { return std::string(128, fill); }

class MessageBaseTest : public ::testing::Test {
 protected:
  void Write(const std::string& msgs, const std::string& ndx) {
    tmp.WriteFile("MSGS", msgs);
    tmp.WriteFile("MSGS.NDX", ndx);
  }
  // The base most tests read: messages 1, 2 and 4; number 3 was removed.
  void WriteSmallBase() {
    // Record 0 holds the counts, message 1 is record 1, message 2 has its header at 2 and text at
    // 3 and 4, and message 4 has its header at 5 and text at 6. Index entries are the header
    // record plus one, hence 2, 3 and 6, with 0 for the removed number 3.
    Write(BaseRecord(4, 1, 3) + HeaderRecord(' ', 1, 1) + HeaderRecord('*', 2, 3, "JOHN DOE") + TextRecord('a') +
              TextRecord('b') + HeaderRecord(' ', 4, 2) + TextRecord('c'),
          Mbf(2) + Mbf(3) + Mbf(0) + Mbf(6));
  }
  MessageBaseReader Open() { return OpenMessageBase(table, fs, path); }

  // The defaulted comparison covers all four members, so a test compares number, position, length
  // and text at once.
  struct Seen {
    int32_t number;
    uint32_t record;
    uint32_t textRecords;
    std::string text;
    bool operator==(const Seen&) const = default;
  };
  // The reading loop of a scan: from the caller's pointer to the high number.
  std::vector<Seen> ScanAfter(int32_t pointer) {
    std::vector<Seen> seen;
    auto counts = ReadBaseHeader(fs, path);
    if (!counts) return seen;
    MessageBaseReader r = Open();
    if (!r.IsOpen()) return seen;
    ScanStart start = StartScan(*counts, pointer);
    // The start pointer and the index record come as a pair. From here the loop raises p by one
    // for each entry read, and that is what ties an entry to its message number.
    SeekRecord(r.index, start.indexRecord);
    for (int32_t p = start.pointer + 1; p <= counts->high; ++p) {
      NextMessageResult next = ReadNextMessageHeader(r);
      if (next.kind == NextMessage::kEndOfIndex) break;
      // A removed number still uses up its index entry, so p has to advance with it; otherwise
      // later messages would be taken for the wrong number.
      if (next.kind == NextMessage::kNoMessage) continue;
      EXPECT_EQ(next.header.number(), p) << "index and message numbers out of step";
      std::string text;
      uint32_t n = ReadMessageText(r, next.header,
                                   [&](const uint8_t* rec) { text.append(reinterpret_cast<const char*>(rec), 128); });
      seen.push_back({p, next.headerRecord, n, text});
    }
    return seen;
  }

  // Must stay above path, whose initialiser calls it. Members are destroyed in reverse order, so
  // the directory also outlives the file table.
  TempDir tmp;
  DosFileSystem fs;
  RecordFileTable table;
  std::string path = tmp.Path("MSGS");
};

TEST_F(MessageBaseTest, ReadBaseHeaderCounts) {
  // The length 12 is needed because the text contains zero bytes. In each number the last byte is
  // the exponent, offset by 128: 0x82 means two places, and 0.75 * 4 = 3.
  tmp.WriteFile("MSGS", std::string("\x00\x00\x48\x87\x00\x00\x00\x81\x00\x00\x40\x82", 12));  // 100, 1, 3
  auto counts = ReadBaseHeader(fs, path);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->high, 100);
  EXPECT_EQ(counts->low, 1);
  EXPECT_EQ(counts->active, 3);

  // One byte short of three four-byte numbers, so there are no counts to return.
  tmp.WriteFile("SHORT", std::string(11, '\0'));
  EXPECT_FALSE(ReadBaseHeader(fs, tmp.Path("SHORT")));
  EXPECT_FALSE(ReadBaseHeader(fs, tmp.Path("MISSING")));

  tmp.WriteFile("RO", BaseRecord(7, 5, 3));
  // A base that may not be written must still yield its counts.
  ASSERT_EQ(chmod(tmp.Path("RO").c_str(), 0444), 0);
  auto ro = ReadBaseHeader(fs, tmp.Path("RO"));
  ASSERT_TRUE(ro);
  EXPECT_EQ(ro->high, 7);
}

// The counts read from the open the scan reads through: a small base comes
// in whole with them, a large one as before; either way its messages read
// the same, and records another node appends after the read are read from
// the file, not from what was buffered.
TEST_F(MessageBaseTest, CountsFromTheOpenBaseAndWhatIsAppendedAfter) {
  const std::string small = BaseRecord(4, 1, 3) + HeaderRecord(' ', 1, 1) + HeaderRecord('*', 2, 3, "JOHN DOE") +
                            TextRecord('a') + TextRecord('b') + HeaderRecord(' ', 4, 2) + TextRecord('c');
  struct Case {
    const char* name;
    size_t unusedRecords;  // records after the messages, making the base larger
  };
  // The messages take seven records. The second case fills the base up to kSmallBaseBytes, and the
  // third goes seven records beyond it, so both sides of the limit are read.
  const Case cases[] = {{"small", 0}, {"just small", kSmallBaseBytes / 128 - 7}, {"large", kSmallBaseBytes / 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = small;
    for (size_t i = 0; i < c.unusedRecords; ++i) bytes += TextRecord('z');
    Write(bytes, Mbf(2) + Mbf(3) + Mbf(0) + Mbf(6));
    MessageBaseReader r = Open();
    ASSERT_TRUE(r.IsOpen());
    auto counts = ReadBaseHeader(r.messages);
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->high, 4);
    EXPECT_EQ(counts->low, 1);
    EXPECT_EQ(counts->active, 3);

    // Records count from zero, so the old number of records is also the position of the first one
    // added.
    const uint32_t appended = static_cast<uint32_t>(bytes.size() / 128);
    // The file grows while r is still open, after its counts have been read.
    tmp.WriteFile("MSGS", bytes + HeaderRecord(' ', 5, 2) + TextRecord('d'));
    std::vector<std::string> texts;
    SeekRecord(r.index, 0);
    // Four entries yield three texts, because the entry of the removed number 3 is skipped.
    for (int i = 0; i < 4; ++i) {
      NextMessageResult next = ReadNextMessageHeader(r);
      if (next.kind != NextMessage::kMessage) continue;
      std::string text;
      ReadMessageText(r, next.header, [&](const uint8_t* rec) { text += static_cast<char>(rec[0]); });
      texts.push_back(std::to_string(next.header.number()) + ":" + text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"1:", "2:ab", "4:c"}));
    MessageHeader header;
    // The reader has to notice the new length before the added header and its text can be read.
    ASSERT_TRUE(r.messages.HoldsRecords(appended + 2));
    SeekRecord(r.messages, appended);
    ASSERT_EQ(ReadRecord(r.messages, header.bytes.data()), 0);
    EXPECT_EQ(header.number(), 5);
    uint8_t text[128];
    ASSERT_EQ(ReadRecord(r.messages, text), 0);
    EXPECT_EQ(text[0], 'd');
    CloseMessageBase(r);
  }
  // Shorter than a record: the counts still come from the open.
  Write(std::string("\x00\x00\x48\x87\x00\x00\x00\x81\x00\x00\x40\x82", 12), "");
  MessageBaseReader r = Open();
  auto counts = ReadBaseHeader(r.messages);
  ASSERT_TRUE(counts);
  EXPECT_EQ(counts->high, 100);
}

TEST(BaseHeader, BytesOfTheCounts) {
  // 911221 lies between 2^19 and 2^20, so its exponent byte is 128 + 20 = 0x94. It comes last,
  // after the mantissa with its lowest byte first.
  auto bytes = BaseHeaderBytes({911221, 100, 1});
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            std::string("\x50\x77\x5E\x94\x00\x00\x48\x87\x00\x00\x00\x81", 12));
  BaseCounts back = ParseBaseHeader(bytes.data());
  EXPECT_EQ(back.high, 911221);
  EXPECT_EQ(back.low, 100);
  EXPECT_EQ(back.active, 1);
}

TEST(ScanPosition, StartOfTheIndexScan) {
  struct Case {
    BaseCounts counts;
    int32_t pointer;
    int32_t startPointer;
    uint32_t indexRecord;
  };
  // The index record is that of the message after the pointer: pointer - low + 1. With low 100,
  // pointer 105 gives 6, the entry of message 106. Pointers outside the base are first brought to
  // between low - 1 and high, so 120 becomes 110 and 50 becomes 99.
  const Case cases[] = {
      {{10, 1, 10}, 0, 0, 0},          // pointer 0, low 1: message 1 is index record 0
      {{110, 100, 11}, 120, 110, 11},  // above the high number: lowered to it
      {{110, 100, 11}, 50, 99, 0},     // below the low number
      {{110, 100, 11}, 99, 99, 0},    {{110, 100, 11}, 100, 100, 1},
      {{110, 100, 11}, 105, 105, 6},  {{0, 0, 0}, 0, 0, 1},  // an empty base reads nothing (next message 1 > high 0)
  };
  for (const Case& c : cases) {
    ScanStart s = StartScan(c.counts, c.pointer);
    EXPECT_EQ(s.pointer, c.startPointer) << c.pointer;
    EXPECT_EQ(s.indexRecord, c.indexRecord) << c.pointer;
  }
  EXPECT_EQ(IndexPositionAfter(0, 1), 0u);
  EXPECT_EQ(IndexPositionAfter(1, 1), 1u);
  EXPECT_EQ(IndexPositionAfter(250, 101), 150u);
  // The true distance is 2^32, one more than 32 bits hold, so it stops at the largest value
  // instead of wrapping to 0.
  EXPECT_EQ(IndexPositionAfter(INT32_MAX, INT32_MIN), UINT32_MAX);
}

TEST_F(MessageBaseTest, ScansFromThePointer) {
  WriteSmallBase();
  const std::string two = TextRecord('a') + TextRecord('b');
  const std::string four = TextRecord('c');
  struct Case {
    int32_t pointer;
    std::vector<Seen> expected;
  };
  // A negative pointer reads like 0, and one at or above the high number reads nothing.
  const Case cases[] = {
      {0, {{1, 1, 0, ""}, {2, 2, 2, two}, {4, 5, 1, four}}},
      {-5, {{1, 1, 0, ""}, {2, 2, 2, two}, {4, 5, 1, four}}},
      {1, {{2, 2, 2, two}, {4, 5, 1, four}}},
      {2, {{4, 5, 1, four}}},  // index record 0 of number 3 skipped, 4 still numbered 4
      {3, {{4, 5, 1, four}}},
      {4, {}},
      {120, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ScanAfter(c.pointer), c.expected) << "pointer " << c.pointer;
  EXPECT_EQ(table.OpenCount(), 0);  // the readers closed with their scans
}

TEST_F(MessageBaseTest, IndexEntriesThatNameNoMessage) {
  Write(BaseRecord(6, 1, 1) + HeaderRecord(' ', 6, 1),
        Mbf(0) + Mbf(1) + Mbf(-3) + Mbf(3) /* one past the end */ + Mbf(911221) + Mbf(2));
  MessageBaseReader r = Open();
  ASSERT_TRUE(r.IsOpen());
  // The base has two records, so just the entry 2 leads to a header. The value 1 would mean record
  // 0, which holds the counts, and 3 would mean record 2, past the end. Such entries are reported
  // one by one with their value and do not end the reading.
  const int32_t values[] = {0, 1, -3, 3, 911221};
  for (int32_t v : values) {
    NextMessageResult next = ReadNextMessageHeader(r);
    EXPECT_EQ(next.kind, NextMessage::kNoMessage) << v;
    EXPECT_EQ(next.indexValue, v);
  }
  NextMessageResult last = ReadNextMessageHeader(r);
  ASSERT_EQ(last.kind, NextMessage::kMessage);
  EXPECT_EQ(last.header.number(), 6);
  EXPECT_EQ(last.headerRecord, 1u);
  EXPECT_EQ(ReadNextMessageHeader(r).kind, NextMessage::kEndOfIndex);
}

TEST_F(MessageBaseTest, AShortIndexEndsTheScan) {
  // The two loose bytes are not a whole entry and count as the end of the index, although the high
  // number 10 promises more messages.
  Write(BaseRecord(10, 1, 2) + HeaderRecord(' ', 1, 1) + HeaderRecord(' ', 2, 1), Mbf(2) + Mbf(3) + "\x01\x02");
  std::vector<Seen> seen = ScanAfter(0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].number, 2);
}

TEST_F(MessageBaseTest, MissingPartsLeaveTheirFileClosed) {
  tmp.WriteFile("MSGS", BaseRecord(0, 0, 0));
  MessageBaseReader noIndex = Open();
  // The reader as a whole is not open, but its message file is. It must still be closed, or the
  // table would go on counting it.
  EXPECT_TRUE(noIndex.messages.IsOpen());
  EXPECT_FALSE(noIndex.index.IsOpen());
  EXPECT_FALSE(noIndex.IsOpen());
  // Reading through a closed index reports the end, so a scan loop stops without a separate check.
  EXPECT_EQ(ReadNextMessageHeader(noIndex).kind, NextMessage::kEndOfIndex);
  CloseMessageBase(noIndex);
  EXPECT_EQ(table.OpenCount(), 0);
  MessageBaseReader none = OpenMessageBase(table, fs, tmp.Path("NOPE"));
  EXPECT_FALSE(none.messages.IsOpen());
  EXPECT_FALSE(none.index.IsOpen());
}

TEST_F(MessageBaseTest, TextThatRunsPastTheEndOfTheFile) {
  // The header claims 5 records; 2 text records and half of a third are there.
  Write(BaseRecord(1, 1, 1) + HeaderRecord(' ', 1, 5) + TextRecord('a') + TextRecord('b') + std::string(64, 'c'),
        Mbf(2));
  MessageBaseReader r = Open();
  NextMessageResult next = ReadNextMessageHeader(r);
  ASSERT_EQ(next.kind, NextMessage::kMessage);
  // The header at record 1 claims five records, up to record 5, but the file has just four whole
  // ones.
  EXPECT_FALSE(LooksLikeMessageHeader(next.header, 1, next.headerRecord, r.messages.RecordsInFile()));
  std::vector<uint8_t> out(10 * 128, 0);
  EXPECT_EQ(ReadMessageText(r, next.header, out), 2u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 256), TextRecord('a') + TextRecord('b'));
  // The half record is neither counted nor stored, so the buffer keeps its zero behind the second
  // record.
  EXPECT_EQ(out[256], 0);
}

TEST_F(MessageBaseTest, CopyMessageTextStoresTheTextInAnotherRecordFile) {
  // Three text records, then a message whose text runs past the end of the file.
  Write(BaseRecord(2, 1, 2) + HeaderRecord(' ', 1, 4) + TextRecord('a') + TextRecord('b') + TextRecord('c') +
            HeaderRecord(' ', 2, 5) + TextRecord('d') + std::string(64, 'e'),
        Mbf(2) + Mbf(6));
  tmp.WriteFile("OUT", "");
  tmp.WriteFile("NDX", "");
  RecordFile out = OpenRecordFile(table, fs, tmp.Path("OUT"), 2, 128);
  // Records of 5 bytes cannot take message records of 128; the copy into this file must store
  // nothing and return 0.
  RecordFile wrongSize = OpenRecordFile(table, fs, tmp.Path("NDX"), 2, 5);
  MessageBaseReader r = Open();
  NextMessageResult first = ReadNextMessageHeader(r);
  ASSERT_EQ(first.kind, NextMessage::kMessage);
  EXPECT_EQ(CopyMessageText(r, first.header, out), 3u);  // across the output's buffers of two
  NextMessageResult second = ReadNextMessageHeader(r);
  ASSERT_EQ(second.kind, NextMessage::kMessage);
  EXPECT_EQ(CopyMessageText(r, second.header, wrongSize), 0u);
  // The copy reads from where the message file stands, so the file is placed on the first text
  // record again after the refused attempt.
  SeekRecord(r.messages, second.headerRecord + 1);
  // The header claims four text records, but one whole record and a half are left in the file.
  EXPECT_EQ(CopyMessageText(r, second.header, out), 1u);
  // Closed before the comparison so that records still buffered are in the file when it is read
  // back.
  CloseRecordFile(out);
  EXPECT_EQ(tmp.ReadFile("OUT"), TextRecord('a') + TextRecord('b') + TextRecord('c') + TextRecord('d'));
}

TEST_F(MessageBaseTest, LongMessagesAreReadWhole) {
  // 199 lines of 127 characters and a line end: 199 text records, 200 in all.
  std::vector<std::string> lines;
  // 127 characters and the line end fill a record exactly. The changing letter makes neighbouring
  // records differ, so a skipped or repeated one shows.
  for (int i = 0; i < 199; ++i) lines.push_back(std::string(127, static_cast<char>('A' + i % 26)));
  MessageBaseWriter w;
  w.Add({.number = 1, .subject = "short"});
  w.Add({.number = 2, .subject = "long", .lines = lines});
  w.Add({.number = 3, .subject = "after"});
  ASSERT_TRUE(w.Write(fs, path).ok());

  std::vector<Seen> seen = ScanAfter(0);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[1].textRecords, 199u);
  std::vector<uint8_t> want = MessageTextRecords(lines);
  EXPECT_EQ(seen[1].text, std::string(want.begin(), want.end()));
  // Message 1 has no text and takes record 1, message 2 takes the 200 records from 2 to 201, and
  // message 3 follows at 202.
  EXPECT_EQ(seen[2].record, 202u);

  // Into a buffer that holds fewer records: the rest are read past.
  MessageBaseReader r = Open();
  // Index record 1 belongs to message 2, as the low number is 1.
  SeekRecord(r.index, 1);
  NextMessageResult next = ReadNextMessageHeader(r);
  ASSERT_EQ(next.kind, NextMessage::kMessage);
  EXPECT_EQ(next.header.blockCount(), 200);
  EXPECT_TRUE(LooksLikeMessageHeader(next.header, 2, next.headerRecord, r.messages.RecordsInFile()));
  // Room for 3 records and part of a fourth, with a guard behind it.
  std::vector<uint8_t> memory(3 * 128 + 100 + 256, 0x55);
  std::span<uint8_t> small(memory.data(), 3 * 128 + 100);
  // The result counts the text records read, not the three that fit into the buffer.
  EXPECT_EQ(ReadMessageText(r, next.header, small), 199u);
  EXPECT_TRUE(std::equal(small.begin(), small.begin() + 384, want.begin()));
  // From byte 384 on nothing may change: neither the 100 bytes left in the span, too few for a
  // record, nor the guard after it.
  EXPECT_TRUE(std::all_of(memory.begin() + 384, memory.end(), [](uint8_t b) { return b == 0x55; }));
  // Reading past the records that did not fit leaves the file just after the message, at the
  // header of the next.
  EXPECT_EQ(r.messages.CurrentRecord(), 202u);
}

TEST(LooksLikeMessageHeader, Checks) {
  auto header = [](int32_t number, uint8_t blocks) {
    MessageHeader h = MessageHeader::Blank();
    h.SetNumber(number);
    h.SetBlockCount(blocks);
    return h;
  };
  struct Case {
    const char* what;
    MessageHeader h;
    int32_t expected;
    uint32_t record;
    uint64_t fileRecords;
    bool ok;
  };
  // Text fits when the header's record plus its block count does not exceed the file's records: 4
  // + 3 = 7 fits in 7, 4 + 4 does not. A count of 0 fails because the header itself is one block,
  // and record 0 fails because the counts are there.
  const Case cases[] = {
      {"sound", header(7, 3), 7, 4, 7, true},
      {"last record of the file", header(7, 1), 7, 6, 7, true},
      {"255 records", header(7, 255), 7, 1, 256, true},
      {"no blocks", header(7, 0), 7, 4, 7, false},
      {"text past the end", header(7, 4), 7, 4, 7, false},
      {"other number", header(8, 1), 7, 4, 7, false},
      {"the base header", header(7, 1), 7, 0, 7, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LooksLikeMessageHeader(c.h, c.expected, c.record, c.fileRecords), c.ok) << c.what;
}

// Garbage in every field must never crash the reader or make it loop.
TEST_F(MessageBaseTest, GarbageBasesAreWalkedSafely) {
  // The fixed seed gives the same bytes on each run, so a failure can be repeated.
  uint32_t seed = 12345;
  auto next = [&] {
    seed = seed * 1103515245u + 12345u;
    // Takes the higher bits, since the lowest bits of such a generator repeat after a few steps.
    return static_cast<char>(seed >> 16);
  };
  for (int round = 0; round < 50; ++round) {
    // Lengths vary with the round and are mostly not whole records or entries; round 0 leaves both
    // files empty.
    std::string msgs(static_cast<size_t>(round * 97 % 2000), '\0');
    std::string ndx(static_cast<size_t>(round * 13 % 300), '\0');
    for (char& c : msgs) c = next();
    for (char& c : ndx) c = next();
    // Some index entries that point inside the file.
    for (size_t i = 0; i + 4 <= ndx.size(); i += 12) Put(ndx, i, Mbf(static_cast<int32_t>(i % 17)));
    Write(msgs, ndx);
    MessageBaseReader r = Open();
    ASSERT_TRUE(r.IsOpen());
    int steps = 0;
    for (NextMessageResult n; (n = ReadNextMessageHeader(r)).kind != NextMessage::kEndOfIndex; ++steps) {
      // An index under 300 bytes has at most 74 whole entries, so passing this bound means the
      // reader has stopped advancing.
      ASSERT_LE(steps, 300);
      if (n.kind != NextMessage::kMessage) continue;
      EXPECT_LT(n.headerRecord, r.messages.RecordsInFile());
      uint32_t got = ReadMessageText(r, n.header, [](const uint8_t*) {});
      // The block count is one byte, at most 255, and one of those blocks is the header.
      EXPECT_LE(got, 254u);
    }
  }
}

}  // namespace
}  // namespace tw
