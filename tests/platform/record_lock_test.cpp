#include "platform/record_lock.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>
#include <functional>

#include "platform/dos_file.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

// Two opens of one file in one process must exclude each other, so a lock has to belong to the
// open and not to the process. Locks owned by the process would never conflict here, and closing
// the third open in Free would drop those of a and b.
struct RecordLock : ::testing::Test {
  TempDir tmp;
  DosFile a, b;
  FakeClock clock{1'000'000};
  void SetUp() override {
    tmp.WriteFile("MSGS", std::string(128, ' '));
    a = DosFile::OpenHost(tmp.Path("MSGS"), kOpenReadWrite);
    b = DosFile::OpenHost(tmp.Path("MSGS"), kOpenReadWrite);
  }
  // Whether a third open could lock the region now.
  bool Free(int64_t offset = 16, int64_t length = 6) {
    DosFile c = DosFile::OpenHost(tmp.Path("MSGS"), kOpenReadWrite);
    return !LockRegion(c.fd(), offset, length);
  }
};

// A fake clock that lets the holder go after a number of waits.
class ReleasingClock : public FakeClock {
 public:
  ReleasingClock(int waits, std::function<void()> release) : waits_(waits), release_(std::move(release)) {}
  void SleepMs(int ms) override {
    ++slept_;
    // Counts down to the chosen sleep: with 3, the holder lets go during the third one. Later
    // sleeps take the count below zero, so the release runs once.
    if (--waits_ == 0) release_();
    FakeClock::SleepMs(ms);
  }
  int slept_ = 0;

 private:
  int waits_;
  std::function<void()> release_;
};

TEST_F(RecordLock, TwoOpensExcludeEachOther) {
  ASSERT_FALSE(LockRegion(a.fd(), 16, 6));
  auto refused = LockRegion(b.fd(), 16, 6);
  ASSERT_TRUE(refused);
  EXPECT_TRUE(refused->HeldByAnother());
  EXPECT_EQ(refused->Extended().code, 33);
  EXPECT_EQ(refused->Extended().errClass, 10);
  // Bytes 0 to 5 do not touch bytes 16 to 21.
  EXPECT_FALSE(LockRegion(b.fd(), 0, 6));  // another region is free
  ASSERT_FALSE(UnlockRegion(a.fd(), 16, 6));
  EXPECT_FALSE(LockRegion(b.fd(), 16, 6));
}

TEST_F(RecordLock, AnEmptyOrNegativeRegionIsRefusedWithoutLockingTheFile) {
  for (auto [offset, length] : {std::pair<int64_t, int64_t>{16, 0}, {16, -6}, {-1, 6}}) {
    auto r = LockRegion(a.fd(), offset, length);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->systemErrno, EINVAL);
    EXPECT_FALSE(r->HeldByAnother());
    // Length 0 would have locked the whole file from offset 16 on.
    EXPECT_TRUE(Free(16, 1'000'000));
    // The guard must refuse the same values, and its destructor must then leave the file alone.
    RecordLockGuard g(a.fd(), offset, length, clock, 10);
    EXPECT_FALSE(g.Held());
  }
}

TEST_F(RecordLock, TheGuardWaitsForTheRetryTimeThenReportsTheHolder) {
  ASSERT_FALSE(LockRegion(a.fd(), 16, 6));
  const uint32_t start = clock.Ticks();
  {
    RecordLockGuard g(b.fd(), 16, 6, clock, 3);
    EXPECT_FALSE(g.Held());
    ASSERT_TRUE(g.failure());
    EXPECT_TRUE(g.failure()->HeldByAnother());
    EXPECT_FALSE(g.Unlock());  // nothing taken, nothing to release
  }
  uint32_t waited = clock.Ticks() - start;
  // A retry time of 3 is 54 ticks, 18 for each unit. The last sleep may begin just before the
  // limit, so the wait can run over by up to one retry interval.
  EXPECT_GE(waited, 54u);
  EXPECT_LT(waited, 54u + kLockRetryIntervalTicks + 1);
  // The failed guard released nothing of the holder's.
  EXPECT_FALSE(Free());
}

TEST_F(RecordLock, ARetryTimeOfZeroTriesOnce) {
  ASSERT_FALSE(LockRegion(a.fd(), 16, 6));
  const uint32_t start = clock.Ticks();
  RecordLockGuard g(b.fd(), 16, 6, clock, 0);
  EXPECT_FALSE(g.Held());
  // An unmoved clock shows that the guard never slept.
  EXPECT_EQ(clock.Ticks(), start);
}

TEST_F(RecordLock, TheGuardTakesTheLockWhenTheHolderLetsGo) {
  ASSERT_FALSE(LockRegion(a.fd(), 16, 6));
  ReleasingClock waiting(3, [&] { UnlockRegion(a.fd(), 16, 6); });
  {
    RecordLockGuard g(b.fd(), 16, 6, waiting, 30);
    EXPECT_TRUE(g.Held());
    EXPECT_FALSE(g.failure());
    // The lock is freed during the third sleep and the try after it succeeds, long before the
    // retry time of 30 is over.
    EXPECT_EQ(waiting.slept_, 3);
    EXPECT_FALSE(Free());
  }
  EXPECT_TRUE(Free());  // the destructor released it
}

// The wait asks at every retry whether to go on: it ends at the first retry
// after the answer turns, never at the end of the retry time.
TEST_F(RecordLock, TheWaitEndsAtTheRetryWhereStopWaitingSaysSo) {
  ASSERT_FALSE(LockRegion(a.fd(), 16, 6));
  for (int k : {1, 2, 5, 40}) {
    SCOPED_TRACE(k);
    int asked = 0;
    const uint32_t start = clock.Ticks();
    RecordLockGuard g(b.fd(), 16, 6, clock, 30, [&] { return ++asked >= k; });
    EXPECT_FALSE(g.Held());
    EXPECT_TRUE(g.stopped());
    ASSERT_TRUE(g.failure());
    EXPECT_TRUE(g.failure()->HeldByAnother());
    EXPECT_EQ(asked, k);
    const uint32_t waited = clock.Ticks() - start;
    EXPECT_GE(waited + 1, static_cast<uint32_t>(k - 1) * kLockRetryIntervalTicks);
    EXPECT_LE(waited, static_cast<uint32_t>(k - 1) * kLockRetryIntervalTicks + 1);
  }
  // A free region is taken without asking.
  ASSERT_FALSE(UnlockRegion(a.fd(), 16, 6));
  RecordLockGuard free(b.fd(), 16, 6, clock, 30, [] { return true; });
  EXPECT_TRUE(free.Held());
  EXPECT_FALSE(free.stopped());
}

TEST_F(RecordLock, AFailureOtherThanAHolderEndsTheWaitAtOnce) {
  const uint32_t start = clock.Ticks();
  RecordLockGuard g(-1, 16, 6, clock, 30);
  EXPECT_FALSE(g.Held());
  ASSERT_TRUE(g.failure());
  EXPECT_EQ(g.failure()->systemErrno, EBADF);
  EXPECT_EQ(g.failure()->Extended().code, 6);
  // Waiting cannot mend a bad descriptor, so no time may pass.
  EXPECT_EQ(clock.Ticks(), start);
}

TEST_F(RecordLock, AWriteLockOnAReadOnlyDescriptorFails) {
  DosFile r = DosFile::OpenHost(tmp.Path("MSGS"), kOpenRead);
  RecordLockGuard g(r.fd(), 16, 6, clock, 30);
  EXPECT_FALSE(g.Held());
  ASSERT_TRUE(g.failure());
  // A write lock needs a descriptor open for writing; fcntl reports EBADF otherwise, which is no
  // holder to wait for.
  EXPECT_EQ(g.failure()->systemErrno, EBADF);
}

TEST_F(RecordLock, AnExplicitUnlockReleasesOnceAndAMovedGuardKeepsTheLock) {
  RecordLockGuard first(a.fd(), 16, 6, clock, 1);
  ASSERT_TRUE(first.Held());
  RecordLockGuard moved(std::move(first));
  // The source of a move gives up its claim, or both destructors would release the same region.
  EXPECT_FALSE(first.Held());
  EXPECT_TRUE(moved.Held());
  EXPECT_FALSE(Free());
  EXPECT_FALSE(moved.Unlock());
  EXPECT_FALSE(moved.Held());
  EXPECT_TRUE(Free());
  // The region taken by someone else afterwards stays theirs.
  ASSERT_FALSE(LockRegion(b.fd(), 16, 6));
  EXPECT_FALSE(moved.Unlock());
  EXPECT_FALSE(Free());
}

// The probe's scratch file goes with it; a directory it cannot write in is
// a failure with the reason, not a success.
TEST_F(RecordLock, TheLocalProbeLeavesNothingBehind) {
  tmp.MakeDir("BASES");
  EXPECT_EQ(ProbeLocalLocks(tmp.Path("BASES")), "");
  DIR* dir = opendir(tmp.Path("BASES").c_str());
  ASSERT_NE(dir, nullptr);
  int entries = 0;
  while (dirent* e = readdir(dir)) entries += std::string(e->d_name) != "." && std::string(e->d_name) != "..";
  closedir(dir);
  EXPECT_EQ(entries, 0);
  EXPECT_NE(ProbeLocalLocks(tmp.Path("NOT-THERE")).find("no scratch file"), std::string::npos);
}

}  // namespace
}  // namespace tw
