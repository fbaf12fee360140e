#include "shared/received_mark.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/record_lock.h"
#include "shared/mbf.h"
#include "shared/message_base_lock.h"
#include "test_support/host_records.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

std::string Header(char status, int32_t number, std::string_view to) { return HeaderRecord(status, number, 1, to); }

MessageHeader HeaderOf(const std::string& record) {
  MessageHeader h;
  std::copy(record.begin(), record.end(), h.bytes.begin());
  return h;
}

// What marking stores: the status and the nine bytes of date and time.
std::string Marked(std::string record, char status, const std::string& yymmdd, const std::string& time) {
  record[0] = status;
  Put(record, 48, yymmdd + time);
  return record;
}

class ReceivedMarkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.MapDrive('C', tmp.Path(""));
    host.lockRetryTime = 1;
  }
  // A base of the base record and the given headers.
  void WriteBase(const std::vector<std::string>& headers) {
    std::string file = std::string(128, ' ');
    for (const std::string& h : headers) file += h;
    tmp.WriteFile("MSGS", file);
  }
  std::string Record(size_t n) const { return tmp.ReadFile("MSGS").substr(n * 128, 128); }
  MarkingResult Mark(const std::vector<ReceivedMark>& marks) {
    return MarkReceived(fs, "C:\\MSGS", marks, host, clock, 261223, "14:05");
  }
  TempDir tmp;
  DosFileSystem fs;
  HostConfig host;
  FakeClock clock;
  const std::string k261223 = Mbf(261223);
};

TEST_F(ReceivedMarkTest, ChangesOnlyTheStatusAndTheReceivedDateAndTime) {
  const std::string scanned = Header(' ', 1, "JOHN CALLER");
  ReceivedMark mark = ReceivedMark::Of(HeaderOf(scanned), 1);
  // After the scan another node killed the message and edited its subject.
  std::string now = scanned;
  now[120] = '\xE2';
  Put(now, 83, "Edited meanwhile         ");
  WriteBase({now});

  MarkingResult r = Mark({mark});
  EXPECT_EQ(r.marked, 1);
  EXPECT_FALSE(r.lockFailure || r.unlockFailure || r.unopened || r.writeFailed);
  EXPECT_EQ(Record(1), Marked(now, '-', k261223, "14:05"));
}

TEST_F(ReceivedMarkTest, EachStatusGetsItsReceivedForm) {
  const std::pair<char, char> cases[] = {{' ', '-'}, {'*', '+'}, {'~', '`'}, {'#', '$'}, {'%', '^'}};
  for (auto [status, received] : cases) {
    std::string h = Header(status, 1, "JOHN CALLER");
    WriteBase({h});
    EXPECT_EQ(Mark({ReceivedMark::Of(HeaderOf(h), 1)}).marked, 1) << status;
    EXPECT_EQ(Record(1), Marked(h, received, k261223, "14:05")) << status;
  }
}

// The base changed between the scan and the delivery: nothing is written
// over a message that is no longer the one packed, or that is received.
TEST_F(ReceivedMarkTest, SkipsWhatIsNoLongerTheMessagePacked) {
  const std::string scanned = Header('*', 7, "JOHN CALLER");
  const ReceivedMark mark = ReceivedMark::Of(HeaderOf(scanned), 1);
  struct Case {
    const char* name;
    std::vector<std::string> base;
    ReceivedMark mark;
  };
  ReceivedMark pastTheEnd = mark;
  pastTheEnd.headerRecord = 5;
  std::string received = Marked(scanned, '+', Mbf(261201), "08:00");
  const Case cases[] = {
      {"renumbered by a pack", {Header('*', 3, "JOHN CALLER")}, mark},
      {"another addressee", {Header('*', 7, "SOMEONE ELSE")}, mark},
      {"already received", {received}, mark},
      {"past the end of the packed file", {scanned}, pastTheEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBase(c.base);
    const std::string before = tmp.ReadFile("MSGS");
    MarkingResult r = Mark({c.mark});
    EXPECT_EQ(r.marked, 0);
    EXPECT_EQ(r.skipped, 1);
    EXPECT_EQ(tmp.ReadFile("MSGS"), before);
  }
}

TEST_F(ReceivedMarkTest, MarksNothingWithoutTheBaseLock) {
  const std::string h = Header(' ', 1, "JOHN CALLER");
  WriteBase({h});
  // Another node posting: it holds the lock bytes past the retry time.
  int other = open(tmp.Path("MSGS").c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_FALSE(LockRegion(other, kBaseLockOffset, kBaseLockLength));
  uint32_t start = clock.Ticks();
  MarkingResult r = Mark({ReceivedMark::Of(HeaderOf(h), 1)});
  close(other);
  ASSERT_TRUE(r.lockFailure);
  EXPECT_TRUE(r.lockFailure->HeldByAnother());
  EXPECT_GE(clock.Ticks() - start, LockRetryTicks(1));  // waited the host's retry time
  EXPECT_EQ(r.marked, 0);
  EXPECT_EQ(Record(1), h);
  EXPECT_EQ(LockErrorLine(*r.lockFailure, LockStep::kLock), "(33:10:2:2) Error Has Occured During LOCK!");

  // Free again: marked, and the lock is released.
  EXPECT_EQ(Mark({ReceivedMark::Of(HeaderOf(h), 1)}).marked, 1);
  int again = open(tmp.Path("MSGS").c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_FALSE(LockRegion(again, kBaseLockOffset, kBaseLockLength));
  close(again);
}

TEST_F(ReceivedMarkTest, ABaseThatCannotBeOpenedIsReported) {
  const std::string h = Header(' ', 1, "JOHN CALLER");
  MarkingResult r = Mark({ReceivedMark::Of(HeaderOf(h), 1)});  // the base was removed meanwhile
  EXPECT_TRUE(r.unopened);
  EXPECT_EQ(r.marked, 0);
  EXPECT_EQ(r.skipped, 1);
}

}  // namespace
}  // namespace tw
