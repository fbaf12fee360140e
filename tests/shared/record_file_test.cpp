#include "shared/record_file.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

constexpr uint32_t kSize = 128;

// Record n of a test file: its number in the first bytes, then a fill byte.
std::string Record(uint32_t n, char fill = '.') {
  std::string r(kSize, fill);
  std::string tag = std::to_string(n);
  r.replace(0, tag.size(), tag);
  return r;
}

std::string Records(uint32_t from, uint32_t to, char fill = '.') {
  std::string all;
  for (uint32_t n = from; n < to; ++n) all += Record(n, fill);
  return all;
}

// Changes a record on disk behind the record file's back.
void Overwrite(const TempDir& tmp, const std::string& name, uint32_t record, const std::string& bytes) {
  DosFile f = DosFile::OpenHost(tmp.Path(name), kOpenReadWrite);
  ASSERT_TRUE(f.Seek(int64_t{record} * kSize));
  ASSERT_EQ(f.Write(bytes), static_cast<int64_t>(bytes.size()));
}

std::string ReadOne(RecordFile& f) {
  std::string r(f.recordSize(), '\0');
  if (ReadRecord(f, r.data()) != 0) return "<end>";
  return r;
}

class RecordFileTest : public ::testing::Test {
 protected:
  RecordFile Open(const std::string& name, uint32_t capacity, uint32_t size = kSize) {
    return OpenRecordFile(table, fs, tmp.Path(name), capacity, size);
  }
  TempDir tmp;
  DosFileSystem fs;
  RecordFileTable table;
};

TEST_F(RecordFileTest, WritesAFullBufferWhenTheNextRecordArrivesAndTheRestAtClose) {
  tmp.WriteFile("OUT", "");
  RecordFile f = Open("OUT", 200);
  ASSERT_TRUE(f.IsOpen());
  for (uint32_t n = 0; n < 200; ++n) ASSERT_EQ(WriteRecord(f, Record(n).data()), 0);
  EXPECT_EQ(tmp.ReadFile("OUT").size(), 0u);
  ASSERT_EQ(WriteRecord(f, Record(200).data()), 0);
  EXPECT_EQ(tmp.ReadFile("OUT"), Records(0, 200));
  for (uint32_t n = 201; n < 250; ++n) ASSERT_EQ(WriteRecord(f, Record(n).data()), 0);
  EXPECT_EQ(tmp.ReadFile("OUT").size(), 200u * kSize);
  EXPECT_EQ(f.RecordsInFile(), 250u);  // buffered records count as part of the file
  EXPECT_EQ(CloseRecordFile(f), 0);
  EXPECT_EQ(tmp.ReadFile("OUT"), Records(0, 250));
  EXPECT_FALSE(f.writeFailed());
}

TEST_F(RecordFileTest, SeekWithinTheBufferUsesNoDiskAccess) {
  tmp.WriteFile("IN", Records(0, 300));
  RecordFile f = Open("IN", 100);
  for (uint32_t n = 0; n < 30; ++n) ASSERT_EQ(ReadOne(f), Record(n));
  EXPECT_EQ(f.base(), 0u);
  EXPECT_EQ(f.count(), 100u);
  // Changed on disk: a read from the buffer still shows the old record.
  Overwrite(tmp, "IN", 10, Record(10, 'X'));
  Overwrite(tmp, "IN", 150, Record(150, 'X'));
  SeekRecord(f, 10);
  EXPECT_EQ(f.position(), 10u);
  EXPECT_EQ(ReadOne(f), Record(10));
  // Outside the buffer the record comes from the disk.
  SeekRecord(f, 150);
  EXPECT_EQ(f.base(), 150u);
  EXPECT_EQ(ReadOne(f), Record(150, 'X'));
  EXPECT_EQ(ReadOne(f), Record(151));
  // The last buffered record and the file's end.
  SeekRecord(f, 299);
  EXPECT_EQ(ReadOne(f), Record(299));
  EXPECT_EQ(ReadOne(f), "<end>");
}

TEST_F(RecordFileTest, SequentialReadsCrossBuffers) {
  tmp.WriteFile("IN", Records(0, 250));
  RecordFile f = Open("IN", 100);
  for (uint32_t n = 0; n < 250; ++n) ASSERT_EQ(ReadOne(f), Record(n)) << n;
  EXPECT_EQ(ReadOne(f), "<end>");
  EXPECT_EQ(f.base(), 250u);
}

TEST_F(RecordFileTest, EndsOfFile) {
  struct Case {
    const char* what;
    std::string contents;
    uint32_t records;
  };
  const Case cases[] = {
      {"empty", "", 0},
      {"shorter than one record", std::string(100, 'x'), 0},
      {"trailing partial record", Records(0, 2) + std::string(64, 'x'), 2},
  };
  for (const Case& c : cases) {
    tmp.WriteFile("F", c.contents);
    RecordFile f = Open("F", 10);
    ASSERT_TRUE(f.IsOpen()) << c.what;
    for (uint32_t n = 0; n < c.records; ++n) EXPECT_EQ(ReadOne(f), Record(n)) << c.what;
    EXPECT_EQ(ReadOne(f), "<end>") << c.what;
    EXPECT_EQ(ReadOne(f), "<end>") << c.what;
    EXPECT_EQ(f.RecordsInFile(), c.records) << c.what;
  }
}

TEST_F(RecordFileTest, AFileThatGrowsIsReadOnAfterItsOldEnd) {
  tmp.WriteFile("F", Records(0, 2) + std::string(64, 'x'));
  RecordFile f = Open("F", 10);
  EXPECT_EQ(ReadOne(f), Record(0));
  EXPECT_EQ(ReadOne(f), Record(1));
  EXPECT_EQ(ReadOne(f), "<end>");
  Overwrite(tmp, "F", 2, Records(2, 4));  // the partial record is completed by another node
  EXPECT_EQ(ReadOne(f), Record(2));
  EXPECT_EQ(ReadOne(f), Record(3));
}

TEST_F(RecordFileTest, HoldsRecordsSeesBufferedWritesAndAFileThatGrew) {
  tmp.WriteFile("F", Records(0, 3) + std::string(64, 'x'));
  RecordFile f = Open("F", 10);
  EXPECT_TRUE(f.HoldsRecords(0));
  EXPECT_TRUE(f.HoldsRecords(3));
  EXPECT_FALSE(f.HoldsRecords(4));  // the partial record is not one
  // Grown behind its back: a question the old size cannot answer goes to the disk.
  Overwrite(tmp, "F", 3, Records(3, 6));
  EXPECT_TRUE(f.HoldsRecords(6));
  EXPECT_FALSE(f.HoldsRecords(7));
  // Records written but still in the buffer count.
  SeekRecord(f, 6);
  ASSERT_EQ(WriteRecord(f, Record(6).data()), 0);
  EXPECT_TRUE(f.HoldsRecords(7));
  EXPECT_FALSE(f.HoldsRecords(8));
  CloseRecordFile(f);
  EXPECT_FALSE(f.HoldsRecords(0));
}

TEST_F(RecordFileTest, AWriteStartsAFreshBufferAndNeverWritesBackReadRecords) {
  tmp.WriteFile("F", Records(0, 10));
  RecordFile f = Open("F", 100);
  for (uint32_t n = 0; n < 5; ++n) ReadOne(f);
  // Another node changes a record this file has read: it must survive.
  Overwrite(tmp, "F", 2, Record(2, 'X'));
  ASSERT_EQ(WriteRecord(f, Record(5, 'W').data()), 0);
  EXPECT_EQ(f.base(), 5u);
  EXPECT_EQ(f.count(), 1u);
  // Reading on writes the change first and continues from the disk.
  EXPECT_EQ(ReadOne(f), Record(6));
  EXPECT_EQ(CloseRecordFile(f), 0);
  EXPECT_EQ(tmp.ReadFile("F"), Records(0, 2) + Record(2, 'X') + Records(3, 5) + Record(5, 'W') + Records(6, 10));
}

// The run-at-a-time forms must leave file and buffer exactly as the
// one-record forms do, wherever the runs meet the buffer's ends.
TEST_F(RecordFileTest, RunsOfRecordsMoveAsSingleRecordsDo) {
  const std::string data = Records(0, 23);
  for (uint32_t run : {1u, 3u, 7u, 10u, 23u}) {
    tmp.WriteFile("IN", data);
    tmp.WriteFile("ONE", Records(0, 2, 'o'));
    tmp.WriteFile("RUN", Records(0, 2, 'o'));
    RecordFile in = Open("IN", 7);
    RecordFile one = Open("ONE", 5);
    RecordFile bulk = Open("RUN", 5);
    // Reading before writing: the first write starts a fresh buffer.
    ReadOne(one);
    ReadOne(bulk);
    std::string read;
    uint32_t got = 0;
    while (const uint8_t* p = ReadRecords(in, run, got)) {
      ASSERT_GT(got, 0u);
      ASSERT_LE(got, run);
      read.append(reinterpret_cast<const char*>(p), got * size_t{kSize});
      ASSERT_EQ(WriteRecords(bulk, p, got), 0);
      for (uint32_t i = 0; i < got; ++i) ASSERT_EQ(WriteRecord(one, p + i * size_t{kSize}), 0);
      EXPECT_EQ(bulk.base(), one.base()) << run;
      EXPECT_EQ(bulk.position(), one.position()) << run;
      EXPECT_EQ(bulk.count(), one.count()) << run;
    }
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(read, data) << run;
    EXPECT_EQ(in.CurrentRecord(), 23u);
    CloseRecordFile(one);
    CloseRecordFile(bulk);
    EXPECT_EQ(tmp.ReadFile("RUN"), tmp.ReadFile("ONE")) << run;
    EXPECT_EQ(tmp.ReadFile("RUN"), Record(0, 'o') + data) << run;
  }
  RecordFile closed;
  uint32_t got = 5;
  EXPECT_EQ(ReadRecords(closed, 3, got), nullptr);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(WriteRecords(closed, data.data(), 1), -1);
}

TEST_F(RecordFileTest, WriteRecordAtRewritesInPlaceAndKeepsTheReadBuffer) {
  tmp.WriteFile("F", Records(0, 10));
  RecordFile f = Open("F", 100);
  for (uint32_t n = 0; n < 4; ++n) ReadOne(f);
  Overwrite(tmp, "F", 6, Record(6, 'X'));  // after the read: the buffer keeps the old record
  ASSERT_EQ(WriteRecordAt(f, 2, Record(2, 'W').data()), 0);
  EXPECT_EQ(tmp.ReadFile("F").substr(2 * kSize, kSize), Record(2, 'W'));  // on disk at once
  EXPECT_FALSE(f.dirty());
  EXPECT_EQ(f.CurrentRecord(), 4u);
  EXPECT_EQ(ReadOne(f), Record(4));
  EXPECT_EQ(ReadOne(f), Record(5));
  EXPECT_EQ(ReadOne(f), Record(6));  // no fresh read
  SeekRecord(f, 2);
  EXPECT_EQ(ReadOne(f), Record(2, 'W'));
  // Outside the buffer: the disk only.
  ASSERT_EQ(WriteRecordAt(f, 12, Record(12, 'W').data()), 0);
  EXPECT_EQ(tmp.ReadFile("F").substr(12 * kSize), Record(12, 'W'));
  EXPECT_TRUE(f.HoldsRecords(13));
  EXPECT_EQ(CloseRecordFile(f), 0);
  EXPECT_EQ(WriteRecordAt(f, 0, Record(0).data()), -1);
}

TEST_F(RecordFileTest, WriteRecordAtJoinsADirtyBufferThatHoldsTheRecord) {
  tmp.WriteFile("F", "");
  RecordFile f = Open("F", 10);
  for (uint32_t n = 0; n < 3; ++n) ASSERT_EQ(WriteRecord(f, Record(n).data()), 0);
  ASSERT_EQ(WriteRecordAt(f, 1, Record(1, 'W').data()), 0);
  EXPECT_EQ(tmp.ReadFile("F"), "");  // goes out with the buffer
  EXPECT_EQ(CloseRecordFile(f), 0);
  EXPECT_EQ(tmp.ReadFile("F"), Record(0) + Record(1, 'W') + Record(2));
}

TEST_F(RecordFileTest, SeekAndRewriteInsideADirtyBuffer) {
  tmp.WriteFile("F", "");
  RecordFile f = Open("F", 10);
  for (uint32_t n = 0; n < 5; ++n) WriteRecord(f, Record(n).data());
  SeekRecord(f, 5);  // the end of the buffered run: the next write appends to it
  WriteRecord(f, Record(5).data());
  EXPECT_EQ(f.count(), 6u);
  SeekRecord(f, 2);
  WriteRecord(f, Record(2, 'W').data());
  EXPECT_EQ(f.count(), 6u);
  SeekRecord(f, 1);
  EXPECT_EQ(ReadOne(f), Record(1));  // read back from the buffer before any write-back
  EXPECT_EQ(ReadOne(f), Record(2, 'W'));
  EXPECT_EQ(tmp.ReadFile("F"), "");
  SeekRecord(f, 40);  // leaving the buffer writes it back
  EXPECT_EQ(tmp.ReadFile("F"), Records(0, 2) + Record(2, 'W') + Records(3, 6));
  EXPECT_EQ(f.base(), 40u);
  EXPECT_EQ(CloseRecordFile(f), 0);
}

TEST_F(RecordFileTest, FlushRestartsAtTheCurrentRecord) {
  tmp.WriteFile("F", Records(0, 10));
  RecordFile f = Open("F", 4);
  ReadOne(f);
  ReadOne(f);
  ASSERT_TRUE(FlushRecordFile(f));
  EXPECT_EQ(f.base(), 2u);
  EXPECT_EQ(f.position(), 0u);
  EXPECT_EQ(f.count(), 0u);
  EXPECT_EQ(ReadOne(f), Record(2));
}

TEST_F(RecordFileTest, FailedOpensAndClosing) {
  struct Case {
    const char* what;
    const char* name;
    uint32_t capacity, size;
  };
  tmp.WriteFile("THERE", Records(0, 3));
  const Case cases[] = {
      {"missing file", "MISSING", 10, kSize},     {"directory", "", 10, kSize},
      {"zero capacity", "THERE", 0, kSize},       {"zero record size", "THERE", 10, 0},
      {"buffer over 1 MB", "THERE", 8193, kSize}, {"product wraps in 32 bits", "THERE", 0x10000, 0x10000},
  };
  for (const Case& c : cases) {
    RecordFile f = Open(c.name, c.capacity, c.size);
    EXPECT_FALSE(f.IsOpen()) << c.what;
    EXPECT_EQ(table.OpenCount(), 0) << c.what;
    std::string buf(kSize, '\0');
    EXPECT_EQ(ReadRecord(f, buf.data()), -1) << c.what;
    EXPECT_EQ(WriteRecord(f, buf.data()), -1) << c.what;
    EXPECT_EQ(CloseRecordFile(f), -1) << c.what;
  }
  RecordFile largest = Open("THERE", 8192, kSize);  // exactly 1 MB
  EXPECT_TRUE(largest.IsOpen());
  EXPECT_EQ(CloseRecordFile(largest), 0);
  EXPECT_EQ(CloseRecordFile(largest), -1);
  EXPECT_EQ(table.OpenCount(), 0);
  EXPECT_EQ(tmp.ReadFile("THERE"), Records(0, 3));  // opening and closing changes nothing
}

TEST_F(RecordFileTest, AReusedBufferNeverCarriesAnEarlierFilesBytes) {
  tmp.WriteFile("LONG", Records(0, 20, 'L'));
  RecordFile longer = Open("LONG", 20);
  while (ReadOne(longer) != "<end>") {
  }
  ASSERT_EQ(CloseRecordFile(longer), 0);  // its buffer, full of L records, is kept for the next open

  // Two records and a short last one: the short one is no record, and none of the long file shows.
  tmp.WriteFile("SHORT", Records(0, 2, 'S') + std::string(50, 's'));
  RecordFile shorter = Open("SHORT", 20);
  uint32_t got = 0;
  const uint8_t* run = ReadRecords(shorter, 20, got);
  ASSERT_EQ(got, 2u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(run), 2 * kSize), Records(0, 2, 'S'));
  EXPECT_EQ(ReadOne(shorter), "<end>");
  SeekRecord(shorter, 2);
  ASSERT_EQ(WriteRecord(shorter, Record(2, 'W').data()), 0);
  ASSERT_EQ(CloseRecordFile(shorter), 0);
  EXPECT_EQ(tmp.ReadFile("SHORT"), Records(0, 2, 'S') + Record(2, 'W'));

  tmp.WriteFile("NEW", "");
  RecordFile fresh = Open("NEW", 20);
  ASSERT_EQ(WriteRecord(fresh, Record(7, 'N').data()), 0);
  ASSERT_EQ(CloseRecordFile(fresh), 0);
  EXPECT_EQ(tmp.ReadFile("NEW"), Record(7, 'N'));
}

TEST_F(RecordFileTest, TenSlotsAtMost) {
  tmp.WriteFile("F", Records(0, 3));
  std::vector<RecordFile> files;
  files.reserve(11);
  for (int i = 0; i < RecordFileTable::kSlots; ++i) {
    files.push_back(Open("F", 10));
    ASSERT_TRUE(files.back().IsOpen()) << i;
  }
  EXPECT_EQ(table.OpenCount(), 10);
  RecordFile eleventh = Open("F", 10);
  EXPECT_FALSE(eleventh.IsOpen());
  EXPECT_EQ(CloseRecordFile(files[3]), 0);
  EXPECT_EQ(table.OpenCount(), 9);
  RecordFile again = Open("F", 10);
  EXPECT_TRUE(again.IsOpen());
  EXPECT_EQ(ReadOne(again), Record(0));
}

TEST_F(RecordFileTest, MovedAndDestroyedFilesKeepTheTableRight) {
  tmp.WriteFile("F", "");
  {
    RecordFile a = Open("F", 10);
    WriteRecord(a, Record(0).data());
    RecordFile b = std::move(a);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(table.OpenCount(), 1);
    CloseAllRecordFiles(table);  // must reach b, not the moved-from a
    EXPECT_FALSE(b.IsOpen());
  }
  EXPECT_EQ(tmp.ReadFile("F"), Record(0));  // closing all flushes what b held
  tmp.WriteFile("F", "");
  {
    RecordFile c = Open("F", 10);
    WriteRecord(c, Record(7).data());
  }  // going out of scope flushes and frees the slot
  EXPECT_EQ(tmp.ReadFile("F"), Record(7));
  EXPECT_EQ(table.OpenCount(), 0);
}

TEST_F(RecordFileTest, CloseAllFlushesAndClosesEveryFile) {
  tmp.WriteFile("A", Records(0, 3));
  tmp.WriteFile("B", "");
  RecordFile a = Open("A", 10);
  RecordFile b = Open("B", 10);
  ReadOne(a);
  WriteRecord(b, Record(0).data());
  CloseAllRecordFiles(table);
  EXPECT_EQ(table.OpenCount(), 0);
  EXPECT_FALSE(a.IsOpen());
  EXPECT_FALSE(b.IsOpen());
  EXPECT_EQ(CloseRecordFile(a), -1);
  EXPECT_EQ(CloseRecordFile(b), -1);
  EXPECT_EQ(tmp.ReadFile("A"), Records(0, 3));
  EXPECT_EQ(tmp.ReadFile("B"), Record(0));
}

TEST_F(RecordFileTest, FilesMayOutliveTheirTable) {
  tmp.WriteFile("F", "");
  RecordFile f;
  {
    RecordFileTable shortLived;
    f = OpenRecordFile(shortLived, fs, tmp.Path("F"), 10, kSize);
    ASSERT_TRUE(f.IsOpen());
  }
  WriteRecord(f, Record(1).data());
  EXPECT_EQ(CloseRecordFile(f), 0);
  EXPECT_EQ(tmp.ReadFile("F"), Record(1));
}

TEST_F(RecordFileTest, AFailedWriteIsRecorded) {
  RecordFile f = OpenRecordFile(table, fs, "/dev/full", 2, kSize);
  if (!f.IsOpen()) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(WriteRecord(f, Record(0).data()), 0);
  EXPECT_EQ(WriteRecord(f, Record(1).data()), 0);
  EXPECT_FALSE(f.writeFailed());
  EXPECT_EQ(WriteRecord(f, Record(2).data()), -1);  // the full buffer could not be written
  EXPECT_TRUE(f.writeFailed());
  EXPECT_FALSE(FlushRecordFile(f));
  EXPECT_EQ(CloseRecordFile(f), -1);  // closing says so too
  EXPECT_TRUE(f.writeFailed());       // and it is still visible after closing
}

TEST_F(RecordFileTest, EnsureFileExistsCreatesButNeverTruncates) {
  EXPECT_TRUE(EnsureFileExists(fs, tmp.Path("NEW")));
  EXPECT_TRUE(tmp.Exists("NEW"));
  EXPECT_EQ(tmp.ReadFile("NEW"), "");
  tmp.WriteFile("OLD", "keep");
  EXPECT_TRUE(EnsureFileExists(fs, tmp.Path("OLD")));
  EXPECT_EQ(tmp.ReadFile("OLD"), "keep");
  EXPECT_FALSE(EnsureFileExists(fs, tmp.Path("NO/SUCH/DIR")));
}

TEST_F(RecordFileTest, SmallRecordsOfAnIndex) {
  tmp.WriteFile("NDX", std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9));
  RecordFile f = Open("NDX", 100, 4);
  std::array<uint8_t, 4> r{};
  ASSERT_EQ(ReadRecord(f, r.data()), 0);
  EXPECT_EQ(r, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  ASSERT_EQ(ReadRecord(f, r.data()), 0);
  EXPECT_EQ(r, (std::array<uint8_t, 4>{5, 6, 7, 8}));
  EXPECT_EQ(ReadRecord(f, r.data()), -1);
}

}  // namespace
}  // namespace tw
