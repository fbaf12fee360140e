// A base whose lock another program holds, with the real door on a pty: an
// upload of 1,000 replies to it and to another base waits the lock retry time
// once, and the host's SIGTERM during that wait ends the door within seconds
// with the upload booked. Prints the figures (no timing is asserted beyond
// generous bounds).
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "board/reply_packet.h"
#include "e2e/door_run.h"
#include "shared/message_base.h"
#include "test_support/base_check.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLocked = 0, kFree = 2;

// Another process holding a base's lock until it is ended.
struct LockHolder {
  pid_t pid = -1;
  explicit LockHolder(const std::string& messageFile) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid = fork();
    if (pid == 0) {
      int fd = open(messageFile.c_str(), O_RDWR);
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      fl.l_start = 16;
      fl.l_len = 6;
      char ok = fd >= 0 && fcntl(fd, F_OFD_SETLK, &fl) == 0 ? 'y' : 'n';
      (void)!write(ready[1], &ok, 1);
      for (;;) pause();
    }
    char ok = 'n';
    (void)!read(ready[0], &ok, 1);
    close(ready[0]);
    close(ready[1]);
    if (ok != 'y') Stop();
  }
  bool held() const { return pid > 0; }
  void Stop() {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }
  ~LockHolder() { Stop(); }
};

std::vector<Reply> Replies(const std::string& caller, int count) {
  std::vector<Reply> out;
  for (int i = 0; i < count; ++i) {
    Reply r;
    r.conference = i % 2 == 0 ? kFree : kLocked;  // the first to the free base
    r.date = TodaysReplyDate();
    r.from = caller;
    r.to = "ALL";
    r.subject = "Reply " + std::to_string(i);
    r.lines = {"Reply " + std::to_string(i) + " of the held-lock run."};
    out.push_back(r);
  }
  return out;
}

struct HeldLockBoard {
  DoorRun run;
  std::string baseLocked, baseFree;
  HeldLockBoard(int retrySeconds, int replyCount) : run(Options(retrySeconds)) {
    const BoardLayout& layout = run.layout;
    const std::vector<Reply> replies = Replies(layout.callerName, replyCount);
    baseLocked = layout.conferences[kLocked].messageBaseHost;
    baseFree = layout.conferences[kFree].messageBaseHost;
    // The "protocol" brings the packet: the transfer is not what is measured.
    const std::string reps = run.tmp.Path("reps");
    fs::create_directories(reps);
    EXPECT_EQ(ReceiveByCopy(layout, reps + "/UP.REP"), "");
    const std::string src = run.tmp.Path("src");
    fs::create_directories(src);
    std::vector<uint8_t> msg = ReplyMessageFile("DEMOBBS", replies);
    std::ofstream(src + "/DEMOBBS.MSG", std::ios::binary).write(reinterpret_cast<const char*>(msg.data()),
                                                                  static_cast<std::streamsize>(msg.size()));
    std::string cmd = "cd '" + src + "' && 7zz a -tzip -bso0 -bsp0 '" + reps + "/UP.REP' DEMOBBS.MSG >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
  }
  static BoardOptions Options(int retrySeconds) {
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    o.multiNode = true;
    o.lockRetryTime = retrySeconds;
    return o;
  }
  // The door started and at its prompt.
  PtySession& AtPrompt() {
    PtySession& door = run.Start();
    EXPECT_TRUE(door.WaitFor(kPause, 15000)) << door.Output();
    door.Mark();
    door.Send("\r");
    EXPECT_TRUE(door.WaitFor(kPrompt, 15000));
    door.Mark();
    return door;
  }
  int RepliesSent() const {
    HostUserData stored;
    return run.ReadStoredUser(stored) ? stored.tpa.RepliesSent() : -1;
  }
};

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

TEST(HeldLock, AnUploadWaitsOnceForAHeldBaseAndSigtermEndsTheWaitWithTheUploadBooked) {
  if (!HaveProgram("7zz")) GTEST_SKIP() << "needs 7zz";
  constexpr int kRetry = 5, kReplies = 1000;
  double uploadSeconds = 0, othersSeconds = 0;
  {
    HeldLockBoard b(kRetry, kReplies);
    const BaseCounts before = CheckMessageBase(b.baseFree).counts;
    const BaseCounts lockedBefore = CheckMessageBase(b.baseLocked).counts;
    PtySession& door = b.AtPrompt();
    LockHolder holder(b.baseLocked);
    ASSERT_TRUE(holder.held());
    const Clock::time_point start = Clock::now();
    door.Send("u\r");
    ASSERT_TRUE(door.WaitFor("Inserted total of", 120000)) << door.SinceMark().substr(0, 3000);
    uploadSeconds = Since(start);
    const std::string said = door.SinceMark();
    EXPECT_NE(said.find(std::to_string(kReplies / 2) + " Replies to "), std::string::npos) << said.substr(0, 2000);
    EXPECT_EQ(said.find("Lock Failed: "), said.rfind("Lock Failed: "));
    EXPECT_EQ(CheckMessageBase(b.baseFree).counts.high, before.high + kReplies / 2);
    holder.Stop();
    ASSERT_TRUE(door.WaitFor(kPause, 15000));
    door.Mark();
    door.Send("\r");
    ASSERT_TRUE(door.WaitFor(kPrompt, 15000));
    // Sent again with the lock free: the held half posts, the rest are refused as
    // duplicates (the time of a base's worth of replies without any wait).
    door.Mark();
    const Clock::time_point again = Clock::now();
    door.Send("u\r");
    ASSERT_TRUE(door.WaitFor("Inserted total of", 120000));
    othersSeconds = Since(again);
    EXPECT_EQ(CheckMessageBase(b.baseLocked).counts.high, lockedBefore.high + kReplies / 2);
    door.Send("\rg\r");
    door.Wait(30000);
  }
  EXPECT_LT(uploadSeconds, kRetry + 60.0);

  // SIGTERM while a reply waits: the door ends within seconds, booked.
  double endSeconds = 0;
  {
    constexpr int kLongRetry = 120;
    HeldLockBoard b(kLongRetry, kReplies);
    const int sentBefore = b.RepliesSent();
    const BaseCounts lockedBefore = CheckMessageBase(b.baseLocked).counts;
    const BaseCounts freeBefore = CheckMessageBase(b.baseFree).counts;
    PtySession& door = b.AtPrompt();
    LockHolder holder(b.baseLocked);
    ASSERT_TRUE(holder.held());
    door.Send("u\r");
    ASSERT_TRUE(door.WaitFor("Reply 0", 60000)) << door.SinceMark();  // posted; the next one waits
    door.Drain(500);
    const Clock::time_point stop = Clock::now();
    kill(door.pid(), SIGTERM);
    door.Wait(60000);
    endSeconds = Since(stop);
    EXPECT_LT(endSeconds, 30.0);
    EXPECT_EQ(b.RepliesSent(), sentBefore + 1);
    EXPECT_NE(b.run.CallerLog().find("Stopped by the Host (SIGTERM)..."), std::string::npos);
    EXPECT_EQ(CheckMessageBase(b.baseLocked).counts.high, lockedBefore.high);
    EXPECT_GT(CheckMessageBase(b.baseFree).counts.high, freeBefore.high);
  }
  std::printf(
      "held lock: %d replies, half to a base held by another process (retry time %d s): the upload took %.2f s; "
      "sent again with the lock free %.2f s; SIGTERM in a %d-second lock wait ended the door in %.2f s, booked\n",
      kReplies, kRetry, uploadSeconds, othersSeconds, 120, endSeconds);
}

}  // namespace
}  // namespace tw
