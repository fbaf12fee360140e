// Posting on a disk that fills: a write that fails part way (ENOSPC, EFBIG)
// at any write of an upload leaves every base whole record by record, each
// number once, tells the caller of every reply not posted, and the upload
// sent again once there is room posts on those bases as on bases never
// touched.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "door/reply/reply_import.h"
#include "platform/text.h"
#include "test_support/base_check.h"
#include "test_support/file_size_limit.h"
#include "test_support/reply_board.h"
#include "test_support/write_faults.h"

namespace tw {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

size_t Occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::set<std::string> Subjects(const BaseCheck& check) {
  std::set<std::string> out;
  for (const MessageHeader& h : check.messages) out.insert(TrimTrailingBlanks(h.subject()));
  return out;
}

std::string FdPath(int fd) {
  char buf[PATH_MAX];
  ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

struct FaultBoard {
  ReplyBoard b;
  explicit FaultBoard(bool expiredDupes = true, std::vector<Reply> replies = {}) {
    b.CheckDupes(1, 30);
    b.CheckDupes(2, 30);
    std::vector<NewMessage> old;
    for (int n = 101; n <= 110; ++n) old.push_back(TestMessage(n));
    b.board.WriteBase(1, old);
    // An expired entry at the front: the first reply rewrites the index through a temporary file.
    if (expiredDupes) b.WriteDupes(1, {{static_cast<uint16_t>(b.Today() - 100), 1}, {b.Today(), 2}});
    if (replies.empty()) {
      replies = {CallerReply(1, "First", std::vector<std::string>(60, std::string(100, 'a'))),
                 CallerReply(2, "Second"), CallerReply(1, "Third", {"short"})};
    }
    std::vector<uint8_t> msg = ReplyMessageFile("TARNWICK", replies);
    b.f.tmp.WriteFile("c/TWORK/TARNWICK.MSG", std::string(msg.begin(), msg.end()));
  }
  int Import(DosWriteObserver* observer) {
    b.f.call.fs().SetWriteObserver(observer);
    int inserted = ImportReplies(b.f.call, "TARNWICK.MSG");
    b.f.call.fs().SetWriteObserver(nullptr);
    return inserted;
  }
  BaseCheck Check(int conf) const { return CheckMessageBase(b.f.HostPath(b.board.BaseFile(conf))); }
};

void ExpectWholeBases(const FaultBoard& c) {
  for (int conf : {1, 2}) {
    BaseCheck check = c.Check(conf);
    EXPECT_TRUE(check.ok()) << testing::PrintToString(check.problems);
    EXPECT_EQ(check.walked.size(), check.messages.size());
  }
}

TEST(PostingFaults, AWriteFailingAtAnyPointLeavesWholeBasesAndEveryLossTold) {
  WriteFaults counter;
  const int writes = (FaultBoard().Import(&counter), counter.seen);
  ASSERT_GE(writes, 16);
  int restoresFailed = 0;
  for (int at = 1; at <= writes; ++at) {
    for (int error : {ENOSPC, EFBIG}) {
      for (bool diskFull : {false, true}) {
        for (bool partWay : {false, true}) {
          SCOPED_TRACE("write " + std::to_string(at) + (error == ENOSPC ? " ENOSPC" : " EFBIG") +
                       (diskFull ? ", disk full from there" : ", that write only") + (partWay ? ", half stored" : ""));
          FaultBoard c;
          WriteFaults faults;
          faults.failAt = at;
          faults.systemErrno = error;
          faults.diskFull = diskFull;
          faults.partWay = partWay;
          const int inserted = c.Import(&faults);
          ExpectWholeBases(c);
          // Every reply is posted or the caller is told it was not.
          const std::string out = c.b.line.output();
          const size_t posted = Subjects(c.Check(1)).count("First") + Subjects(c.Check(1)).count("Third") +
                                Subjects(c.Check(2)).count("Second");
          EXPECT_EQ(posted, static_cast<size_t>(inserted));
          if (out.find("Its Remaining Replies Not Posted") != std::string::npos) {
            ++restoresFailed;
            EXPECT_LT(posted + Occurrences(out, "NOT POSTED!"), 3u + 1);
          } else {
            EXPECT_EQ(posted + Occurrences(out, "NOT POSTED!"), 3u) << out;
          }
          // Room again: the upload sent again posts what is missing on whole bases.
          c.Import(nullptr);
          ExpectWholeBases(c);
          BaseCheck one = c.Check(1);
          std::set<std::string> subjects = Subjects(one);
          EXPECT_TRUE(subjects.count("First") && subjects.count("Third"));
          EXPECT_TRUE(Subjects(c.Check(2)).count("Second"));
          EXPECT_LE(one.messages.size(), 10u + 2 + 2);
        }
      }
    }
  }
  // On a full disk an undo that writes in place still works; a write that
  // fails alone leaves its undo room: no undo of these fails.
  EXPECT_EQ(restoresFailed, 0);
}

// When the undo itself cannot be written (every write fails from the first
// reply's counts on), the base may hold part of that reply: its remaining
// replies are not tried, with one line, and other bases go on as usual.
TEST(PostingFaults, AnUndoThatFailsTooSkipsTheRestOfThatBaseWithOneLine) {
  FaultBoard c(false, {CallerReply(1, "Undone"), CallerReply(1, "Skipped"), CallerReply(2, "Elsewhere")});
  WriteFaults faults;
  faults.failAt = 3;  // records, index entry, then the counts
  faults.everyLater = true;
  faults.systemErrno = EIO;
  EXPECT_EQ(c.Import(&faults), 0);
  const std::string out = c.b.line.output();
  EXPECT_EQ(Occurrences(out, "Error Restoring File: C:\\PCB\\MSGS\\CONF1 - Its Remaining Replies Not Posted"), 1u)
      << out;
  // "Undone" and "Elsewhere" are told NOT POSTED; "Skipped" never reached its base.
  EXPECT_EQ(Occurrences(out, "NOT POSTED!"), 2u);
  EXPECT_TRUE(Subjects(c.Check(2)).empty());
}

// The duplicate index's own failures (its entry appended in place, or the
// index rewritten through a temporary file) do not undo a written post: it
// stays posted and logged, with a line for the index.
TEST(PostingFaults, APostWhoseDuplicateEntryCannotBeWrittenIsStillPostedAndLogged) {
  for (bool rewrite : {false, true}) {
    for (int error : {ENOSPC, EFBIG}) {
      SCOPED_TRACE(std::string(rewrite ? "rewritten" : "appended") + (error == ENOSPC ? " ENOSPC" : " EFBIG"));
      FaultBoard c(rewrite, {CallerReply(1, "Kept")});
      WriteFaults faults;
      faults.only = [](int fd) { return FdPath(fd).find(".MDX") != std::string::npos; };
      faults.failAt = 1;
      faults.diskFull = true;
      faults.partWay = true;
      faults.systemErrno = error;
      EXPECT_EQ(c.Import(&faults), 1);
      EXPECT_EQ(faults.failed, 1);
      EXPECT_TRUE(Subjects(c.Check(1)).count("Kept"));
      std::vector<std::string> log = c.b.LogLines();
      EXPECT_THAT(log, Contains("Message Left: CONF1 (1) # 111 thru Tarnwick"));
      EXPECT_THAT(log, Contains("Error Writing File: C:\\PCB\\MSGS\\CONF1.MDX"));
      // The index is as it was, and no temporary file is left beside it.
      EXPECT_EQ(c.b.Dupes(1).size(), rewrite ? 2u : 0u);
      for (const auto& e : std::filesystem::directory_iterator(c.b.f.HostPath("PCB/MSGS"))) {
        EXPECT_EQ(e.path().filename().string().find(".CONF1"), std::string::npos) << e.path();
      }
    }
  }
}

// The process's file-size limit as a quota gives it: the kernel's own EFBIG
// part way through an upload of many replies.
TEST(PostingFaults, AFileSizeLimitPartWayThroughAnUploadTearsNoBase) {
  std::vector<Reply> replies;
  for (int i = 0; i < 600; ++i) replies.push_back(CallerReply(1 + i % 2, "Reply " + std::to_string(i), {std::string(150, 'x')}));
  FaultBoard c(false, replies);
  const std::string base = c.b.f.HostPath(c.b.board.BaseFile(1));
  int inserted;
  {
    FileSizeLimit limit(std::filesystem::file_size(base) + 100 * 128 + 77);
    inserted = c.Import(nullptr);
  }
  ExpectWholeBases(c);
  const std::string out = c.b.line.output();
  EXPECT_GT(inserted, 0);
  EXPECT_LT(inserted, 600);
  EXPECT_EQ(inserted + static_cast<int>(Occurrences(out, "NOT POSTED!")), 600);
  // With room again, the same packet posts the rest; the duplicate check refuses what is there.
  EXPECT_EQ(c.Import(nullptr), 600 - inserted);
  ExpectWholeBases(c);
  EXPECT_EQ(c.Check(1).messages.size() + c.Check(2).messages.size(), 10u + 600);
}

}  // namespace
}  // namespace tw
