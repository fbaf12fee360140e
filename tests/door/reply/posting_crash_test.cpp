// A posting door killed at every write of an upload, and half way through
// each: the bases it leaves read correctly, and the next upload posts on
// them as on bases never touched.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "door/reply/reply_import.h"
#include "platform/dos_file.h"
#include "platform/text.h"
#include "test_support/base_check.h"
#include "test_support/reply_board.h"

namespace tw {
namespace {

// The write that ends the child, and whether it gets part of its bytes out
// first. A kill cuts a write only between pages (the system copies a page
// whole), so only writes longer than a page are cut, after their first page.
int killAtWrite = 0;
bool killHalfWay = false;
int writesSeen = 0;
constexpr size_t kPage = 4096;

void KillAtWrite(int fd, const void* data, size_t size, int64_t offset) {
  if (++writesSeen != killAtWrite) return;
  if (killHalfWay && size > kPage) {
    size = kPage * 2;  // only a part goes out: twice the page below
    if (offset >= 0) {
      ssize_t ignored = pwrite(fd, data, size / 2, offset);
      (void)ignored;
    } else {
      ssize_t ignored = write(fd, data, size / 2);
      (void)ignored;
    }
  }
  raise(SIGKILL);
}

struct KillAtWriteObserver : DosWriteObserver {
  std::optional<WriteFault> OnWrite(int fd, const void* data, size_t size, int64_t offset) override {
    KillAtWrite(fd, data, size, offset);
    return std::nullopt;
  }
};

struct CrashBoard {
  ReplyBoard b;
  std::vector<Reply> replies;
  CrashBoard() {
    b.CheckDupes(1, 30);
    b.CheckDupes(2, 30);
    std::vector<NewMessage> old;
    for (int n = 101; n <= 110; ++n) old.push_back(TestMessage(n));
    b.board.WriteBase(1, old);
    // An expired entry at the front, so the first reply rewrites the index.
    b.WriteDupes(1, {{static_cast<uint16_t>(b.Today() - 100), 1}, {b.Today(), 2}});
    replies = {CallerReply(1, "First", std::vector<std::string>(60, std::string(100, 'a'))), CallerReply(2, "Second"),
               CallerReply(1, "Third", {"short"})};
    std::vector<uint8_t> msg = ReplyMessageFile("TARNWICK", replies);
    b.f.tmp.WriteFile("c/TWORK/TARNWICK.MSG", std::string(msg.begin(), msg.end()));
  }
  // Runs the import here with the observer only counting; the number of writes.
  int CountedImport() {
    killAtWrite = 0;
    writesSeen = 0;
    KillAtWriteObserver counter;
    b.f.call.fs().SetWriteObserver(&counter);
    ImportReplies(b.f.call, "TARNWICK.MSG");
    b.f.call.fs().SetWriteObserver(nullptr);
    return writesSeen;
  }
  // Runs the import in a child that dies at the given write; false when it
  // ran to its end first.
  bool KilledImport(int atWrite, bool halfWay) {
    pid_t pid = fork();
    if (pid == 0) {
      killAtWrite = atWrite;
      killHalfWay = halfWay;
      writesSeen = 0;
      KillAtWriteObserver killer;
      b.f.call.fs().SetWriteObserver(&killer);
      ImportReplies(b.f.call, "TARNWICK.MSG");
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  }
  std::set<std::string> Subjects(const BaseCheck& check) const {
    std::set<std::string> out;
    for (const MessageHeader& h : check.messages) out.insert(TrimTrailingBlanks(h.subject()));
    return out;
  }
};

TEST(PostingCrash, AKillAtAnyWriteLeavesBasesThatReadCorrectly) {
  int points = 0;
  int writes = 0;  // the writes of an import that is not killed
  for (int at = 1;; ++at) {
    bool finished = false;
    for (bool halfWay : {false, true}) {
      SCOPED_TRACE("killed at write " + std::to_string(at) + (halfWay ? ", half written" : ""));
      CrashBoard c;
      if (!c.KilledImport(at, halfWay)) {
        writes = at - 1;
        finished = true;
        break;
      }
      ++points;
      for (int conf : {1, 2}) {
        BaseCheck check = CheckMessageBase(c.b.f.HostPath(c.b.board.BaseFile(conf)));
        EXPECT_TRUE(check.ok()) << testing::PrintToString(check.problems);
        // Every entry of the duplicate index is whole: a partial one is not read.
        EXPECT_LE(c.b.Dupes(conf).size(), conf == 1 ? 3u : 1u);
      }
      // The upload sent again: everything is posted (a reply whose post was
      // written but not yet its entry may come twice), and the bases still read.
      ImportReplies(c.b.f.call, "TARNWICK.MSG");
      BaseCheck one = CheckMessageBase(c.b.f.HostPath(c.b.board.BaseFile(1)));
      BaseCheck two = CheckMessageBase(c.b.f.HostPath(c.b.board.BaseFile(2)));
      EXPECT_TRUE(one.ok()) << testing::PrintToString(one.problems);
      EXPECT_TRUE(two.ok()) << testing::PrintToString(two.problems);
      std::set<std::string> subjects = c.Subjects(one);
      EXPECT_TRUE(subjects.count("First") && subjects.count("Third"));
      EXPECT_TRUE(c.Subjects(two).count("Second"));
      EXPECT_LE(one.messages.size(), 10u + 2 + 2);
    }
    if (finished) break;
  }
  // Every write of the three posts (records, index entry, counts, duplicate
  // entry), the log lines between them, each cut after its first page where
  // it is longer.
  EXPECT_GE(points, 15) << points;
  // Exactly: records, index entry, counts, duplicate entry and a log line of
  // each post (the first post's entry is the new contents of the replaced
  // index, its temporary file), the closing log line. A write that goes
  // another way than through the hook is one less.
  EXPECT_EQ(writes, 16);
  EXPECT_EQ(points, 2 * writes);
  EXPECT_EQ(CrashBoard().CountedImport(), 16);
}

}  // namespace
}  // namespace tw
