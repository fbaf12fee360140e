/*
 * Checks the message base lock: the error line for a failure and the bytes it holds. LockErrorLine
 * turns the errno in a LockFailure into four numbers and the LockStep into the closing word.
 * LockMessageBase returns a guard that either holds the lock or, after retrying, carries the
 * failure.
 */
#include "shared/message_base_lock.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "shared/node_dir.h"

namespace tw {
namespace {

TEST(MessageBaseLock, ErrorLinesKeepTheFourNumbersAndNameTheStep) {
  EXPECT_EQ(LockErrorLine(LockFailure{EAGAIN}, LockStep::kLock), "(33:10:2:2) Error Has Occured During LOCK!");
  EXPECT_EQ(LockErrorLine(LockFailure{EBADF}, LockStep::kUnlock), "(6:7:4:1) Error Has Occured During UNLOCK!");
  EXPECT_EQ(LockErrorLine(LockFailure{ENOLCK}, LockStep::kLock), "(36:1:2:3) Error Has Occured During LOCK!");
  EXPECT_EQ(LockErrorLine(LockFailure{EIO}, LockStep::kLock), "(31:13:4:1) Error Has Occured During LOCK!");
}

TEST(MessageBaseLock, LocksTheSixLockBytesForTheHostsRetryTime) {
  NodeDir node;
  node.Write("MSGS", std::string(256, ' '));
  HostConfig host;
  host.lockRetryTime = 2;
  FakeClock clock(1000);
  DosFile first = OpenMessageFileForUpdate(node.fs, "MSGS");
  DosFile second = OpenMessageFileForUpdate(node.fs, "msgs");
  ASSERT_TRUE(first && second);
  RecordLockGuard held = LockMessageBase(first, host, clock);
  ASSERT_TRUE(held.Held());
  // LockRegion yields a true value on failure, so bytes 15 and 22 can be locked by the second file
  // while 21 is already taken.
  EXPECT_FALSE(LockRegion(second.fd(), 15, 1));  // the bytes around stay free
  EXPECT_FALSE(LockRegion(second.fd(), 22, 1));
  EXPECT_TRUE(LockRegion(second.fd(), 21, 1));

  const uint32_t start = clock.Ticks();
  // With a retry time of 2 the attempt must last at least 36 clock ticks before it gives up.
  RecordLockGuard refused = LockMessageBase(second, host, clock);
  EXPECT_FALSE(refused.Held());
  EXPECT_GE(clock.Ticks() - start, 36u);
  EXPECT_EQ(LockErrorLine(*refused.failure(), LockStep::kLock), "(33:10:2:2) Error Has Occured During LOCK!");
  EXPECT_FALSE(held.Unlock());
}

}  // namespace
}  // namespace tw
