/*
 * Writes small message bases, rebuilds their duplicate indexes and compares the entries with those
 * the door would record. RebuildBoard supplies the file system, host settings and a clock fixed on
 * one day, which makes the age of each message predictable. DoorEntry computes the expected
 * entries independently of the rebuild. Further tests hold the base lock as another node would,
 * put a directory in the way of the index, and run the rebuild over a whole demo board.
 */
#include "sysman/dupe_rebuild.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "board/message_base_writer.h"
#include "platform/record_lock.h"
#include "shared/day_number.h"
#include "shared/dupe_index.h"
#include "shared/format.h"
#include "shared/message_base_append.h"
#include "shared/message_base_lock.h"
#include "test_support/temp_dir.h"
#include "tools/built_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// Drive C is mapped to the temporary root, so on the host this base is MSGS/MAIN and its index
// MSGS/MAIN.MDX.
constexpr char kBase[] = "C:\\MSGS\\MAIN";

// 23 December 2026, local time.
LocalTime Today() { return {2026, 12, 23, 10, 0, 0}; }

// Sender and recipient are fixed, and both go into the hash with subject and text. Messages with
// the default subject therefore differ in their hashes through their lines alone.
NewMessage Message(int32_t number, std::string date, std::vector<std::string> lines, std::string subject = "SUBJECT") {
  NewMessage m;
  m.number = number;
  m.date = std::move(date);
  m.to = "ALL";
  m.from = "ROSA MARTINEZ";
  m.subject = std::move(subject);
  m.lines = std::move(lines);
  return m;
}

// The entry the door records for this message posted on that day.
DupeEntry DoorEntry(const NewMessage& m, uint16_t day) {
  // The hash is taken over the text in its stored record form, not over the separate lines.
  const std::vector<uint8_t> text = MessageTextRecords(m.lines);
  return {day, DupeHash(m.to, m.from, m.subject, text)};
}

struct RebuildBoard {
  TempDir tmp;
  DosFileSystem fs;
  HostConfig host;
  FakeClock clock;
  RebuildBoard() {
    tmp.MakeDir("MSGS");
    fs.MapDrive('C', tmp.root());
    clock.SetLocal(Today());
    // The case with a lock that is never released has to use up this retry time before the rebuild
    // gives up.
    host.lockRetryTime = 2;
  }
  void Write(const std::vector<NewMessage>& messages) const {
    MessageBaseWriter w;
    for (const NewMessage& m : messages) w.Add(m);
    ASSERT_TRUE(w.Write(fs, kBase).ok());
  }
  std::vector<DupeEntry> Index() const { return ReadDupeIndex(fs, DupeIndexFileName(kBase)).entries; }
};

TEST(RebuildDupeIndexTest, KeepsTheYoungMessagesWithTheDoorsHashAndDayNumber) {
  RebuildBoard b;
  // The year counts from 1900, so 2026 is passed as 126.
  const uint16_t today = DayNumber(12, 23, 126);
  // With 30 days to keep and today 12-23-26, November's 30 days put the limit at 11-23-26: message
  // 3 is just inside and message 2 just outside.
  const std::vector<NewMessage> messages = {
      Message(1, "12-20-99", {"A message of 1999."}),              // a quarter century old
      Message(2, "11-22-26", {"Thirty-one days old."}),            // one day past the keep period
      Message(3, "11-23-26", {"Thirty days old."}),                // the oldest day kept
      Message(4, "12-23-26", {"Today's.", "---", "Reader v1.0"}),  // tag line cut
      Message(5, "01-05-27", {"From a clock that runs ahead."}),   // counts as today's
      Message(6, "13-45-26", {"No date at all."}),                 // no entry
      Message(8, "12-22-26", {"After a gap in the numbers."}),     // index record 7 is 0
  };
  b.Write(messages);
  DupeRebuildResult r = RebuildDupeIndex(b.fs, b.host, b.clock, kBase, 30);
  ASSERT_TRUE(r.ok()) << r.failure;
  // All seven messages count as active, including those that get no entry. The four entries belong
  // to messages 3, 4, 5 and 8.
  EXPECT_EQ(r.activeMessages, 7);
  EXPECT_EQ(r.entries, 4);
  // Entries stand in message order and carry the day of the message, not of the rebuild. The
  // exception is message 5, dated in the future, which is entered under today.
  const std::vector<DupeEntry> expected = {
      DoorEntry(messages[2], today - 30),
      DoorEntry(messages[3], today),
      DoorEntry(messages[4], today),
      DoorEntry(messages[6], today - 1),
  };
  EXPECT_EQ(b.Index(), expected);

  // The reply as sent again with another tag line hashes as the stored one.
  NewMessage resent = messages[3];
  // The stored text has the separator on a line of its own and this one has it joined to the tag.
  // Both are cut back to the single line "Today's.", hence the equal hashes.
  resent.lines = {"Today's.", "--- Other Reader 2.0"};
  EXPECT_EQ(DoorEntry(resent, today), expected[1]);

  // Keep 0: only today's messages stay.
  ASSERT_TRUE(RebuildDupeIndex(b.fs, b.host, b.clock, kBase, 0).ok());
  EXPECT_EQ(b.Index(), (std::vector<DupeEntry>{expected[1], expected[2]}));
}

// No base is written here, only an index with one old entry. The rebuild must succeed and leave an
// index file that exists but is empty, neither keeping the old entry nor removing the file.
TEST(RebuildDupeIndexTest, ABaseThatCannotBeOpenedGetsAnEmptyIndex) {
  RebuildBoard b;
  ASSERT_TRUE(AppendDupeEntry(b.fs, DupeIndexFileName(kBase), {1, 2}));  // an old index
  DupeRebuildResult r = RebuildDupeIndex(b.fs, b.host, b.clock, kBase, 30);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.activeMessages, 0);
  EXPECT_TRUE(b.tmp.Exists("MSGS/MAIN.MDX"));
  EXPECT_TRUE(b.Index().empty());
}

// A clock whose first wait (the rebuild waiting for the base lock another
// node holds) lets that node post a message and release the lock.
class PostingNodeClock : public FakeClock {
 public:
  std::function<void()> onFirstSleep;
  void SleepMs(int ms) override {
    // The exchange empties the hook before calling it, so the node posts once however many waits
    // follow.
    if (auto f = std::exchange(onFirstSleep, nullptr)) f();
    FakeClock::SleepMs(ms);
  }
};

// The rebuild meets a held lock and sleeps; that sleep runs the hook, in which the node posts
// message 3 and unlocks. The rebuild then has to take in a message that was not there when it
// started.
TEST(RebuildDupeIndexTest, AddsWhatANodePostsWhileTheBaseIsRead) {
  RebuildBoard b;
  PostingNodeClock clock;
  clock.SetLocal(Today());
  const uint16_t today = DayNumber(12, 23, 126);
  const std::vector<NewMessage> messages = {Message(1, "12-23-26", {"First."}), Message(2, "12-23-26", {"Second."})};
  b.Write(messages);
  const NewMessage posted = Message(3, "12-23-26", {"Posted during the rebuild."});

  // The node holds the base lock from before the rebuild started.
  const std::string messageHost = b.tmp.Path("MSGS/MAIN");
  DosFile nodeMessages = DosFile::OpenHost(messageHost, kOpenReadWrite);
  DosFile nodeIndex = DosFile::OpenHost(messageHost + ".NDX", kOpenReadWrite);
  // LockRegion returns an error, so false means the lock was obtained. The test depends on locks
  // that conflict between two separately opened files of the same process.
  ASSERT_FALSE(LockRegion(nodeMessages.fd(), kBaseLockOffset, kBaseLockLength));
  bool posted3 = false;
  // The node appends to the base and to the old index while it still holds the lock, and unlocks
  // last. The message is thus in both places when the rebuild goes on, yet the new index must list
  // it once.
  clock.onFirstSleep = [&] {
    MessageBaseAppender appender(nodeMessages, nodeIndex);
    ASSERT_EQ(appender.Refresh(), AppendResult::kAppended);
    ASSERT_EQ(appender.Append(3, EncodeMessage(posted), true), AppendResult::kAppended);
    ASSERT_TRUE(AppendDupeEntry(b.fs, DupeIndexFileName(kBase), DoorEntry(posted, today)));
    ASSERT_FALSE(UnlockRegion(nodeMessages.fd(), kBaseLockOffset, kBaseLockLength));
    // A failing ASSERT leaves only the lambda, so this flag shows that the hook ran to its end.
    posted3 = true;
  };

  DupeRebuildResult r = RebuildDupeIndex(b.fs, b.host, clock, kBase, 30);
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_TRUE(posted3);
  EXPECT_EQ(r.activeMessages, 3);
  EXPECT_EQ(b.Index(), (std::vector<DupeEntry>{DoorEntry(messages[0], today), DoorEntry(messages[1], today),
                                               DoorEntry(posted, today)}));  // once each
}

TEST(RebuildDupeIndexTest, AFailureLeavesTheOldIndexAsItWas) {
  struct Case {
    const char* label;
    bool holdLock;
    bool indexIsDirectory;
    const char* says;
  };
  const Case cases[] = {
      {"another node holds the base lock past the retry time", true, false, "Error Has Occured During LOCK!"},
      {"the index cannot be replaced", false, true, "cannot rename"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    RebuildBoard b;
    b.Write({Message(1, "12-23-26", {"A message."})});
    if (c.indexIsDirectory) {
      // A directory that is not empty takes the index's place, so the finished file cannot be
      // renamed onto it.
      b.tmp.MakeDir("MSGS/MAIN.MDX/KEPT");
    } else {
      ASSERT_TRUE(AppendDupeEntry(b.fs, DupeIndexFileName(kBase), {1, 2}));
    }
    // This separate handle plays the other node. It stays open through the rebuild, and nothing
    // releases its lock in the case that takes one.
    DosFile node = DosFile::OpenHost(b.tmp.Path("MSGS/MAIN"), kOpenReadWrite);
    if (c.holdLock) {
      ASSERT_FALSE(LockRegion(node.fd(), kBaseLockOffset, kBaseLockLength));
    }
    DupeRebuildResult r = RebuildDupeIndex(b.fs, b.host, b.clock, kBase, 30);
    EXPECT_FALSE(r.ok());
    EXPECT_THAT(r.failure, HasSubstr(c.says)) << r.failure;
    if (c.holdLock) {
      // The old entry is still there, so the failed rebuild did not touch the index before it had
      // the lock.
      EXPECT_EQ(b.Index(), (std::vector<DupeEntry>{{1, 2}}));
    } else {
      EXPECT_TRUE(b.tmp.Exists("MSGS/MAIN.MDX/KEPT"));
    }
  }
}

// The flags are changed only in the loaded configuration, which is passed straight to the rebuild.
// Conference 3 fails between two that succeed: the result is false, yet conference 5 must still be
// built.
TEST(RebuildAllDupeIndexesTest, BuildsEveryCheckedConferenceAndGoesOnPastAFailure) {
  BuiltBoard board;
  ASSERT_TRUE(board.layout.ok()) << board.layout.error;
  HostConfig host;
  ASSERT_TRUE(ReadHostConfig(board.fs, host).ok());
  DoorConfig config;
  ASSERT_TRUE(LoadConfig(board.fs, host.homePath, host.highestConference, ConfigUser::kManager, config).ok());
  // Conference 2 checks duplicates on the demo board; conferences 3 and 5 as well, 3 with its index a directory.
  config.conferences[3].SetFlag(kConfCheckDupes, true);
  config.conferences[5].SetFlag(kConfCheckDupes, true);
  config.conferences[5].SetDaysToKeep(255);
  const BoardConference& broken = board.layout.conferences[3];
  std::filesystem::create_directories(broken.messageBaseHost + ".MDX/KEPT");

  FakeClock clock(TestBoardNow());
  ConferenceTable table(board.fs, host.conferenceFile);
  std::string out;
  EXPECT_FALSE(RebuildAllDupeIndexes(board.fs, host, config, table, clock, [&](std::string_view s) { out += s; }));

  std::vector<std::string> lines;
  // The output arrives through a callback in pieces of unknown size, so it is collected first and
  // then cut at the line ends. Text after the last line end would be left out.
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 3u) << out;
  // Repeats the expected start of a progress line, with the conference name padded on the right to
  // 20 columns.
  const auto building = [&](int n) {
    return Format("  Building: (%d) %-20s", n, board.layout.conferences[static_cast<size_t>(n)].name.c_str());
  };
  EXPECT_EQ(lines[0],
            building(2) + Format("%5ld Messages Found", static_cast<long>(board.layout.conferences[2].active)));
  // Only the start of the line is compared, since the rest of the failure text is not fixed here.
  EXPECT_EQ(lines[1].rfind(building(3) + " FAILED: cannot rename", 0), 0u) << lines[1];
  EXPECT_EQ(lines[2],
            building(5) + Format("%5ld Messages Found", static_cast<long>(board.layout.conferences[5].active)));
  EXPECT_EQ(ReadDupeIndex(board.fs, DupeIndexFileName(board.layout.conferences[5].messageBase)).entries.size(),
            static_cast<size_t>(board.layout.conferences[5].active));  // 255 days keep the whole base
  EXPECT_FALSE(std::filesystem::exists(board.layout.conferences[4].messageBaseHost + ".MDX"));  // not checked
}

}  // namespace
}  // namespace tw
