#include "door/reply/duplicate_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <functional>
#include <vector>

#include "door/reply/reply_header.h"
#include "shared/day_number.h"
#include "test_support/reply_board.h"

namespace tw {
namespace {

// The keep period on the index as the door reads it under the lock: which
// entries a reply of day 160 still meets, and which the first rewrite of the
// upload keeps.
TEST(DuplicateIndexTest, TheKeepPeriodDecidesWhatIsMetAndWhatIsKept) {
  struct Case {
    const char* what;
    std::vector<DupeEntry> stored;
    int keep;
    uint32_t hash;
    DuplicateIndex::Look look;
    std::vector<uint16_t> daysAfter;  // after recording day 160 (when new)
  } cases[] = {
      {"30 days: 100 and 120 expire", {{100, 1}, {120, 2}, {140, 3}}, 30, 9, DuplicateIndex::Look::kNew, {140, 160}},
      {"an expired entry is not met", {{100, 1}, {120, 2}, {140, 3}}, 30, 1, DuplicateIndex::Look::kNew, {140, 160}},
      {"a retained one is", {{100, 1}, {120, 2}, {140, 3}}, 30, 3, DuplicateIndex::Look::kDuplicate, {100, 120, 140}},
      {"day 90 behind day 150 stays",
       {{100, 1}, {150, 2}, {90, 3}},
       30,
       3,
       DuplicateIndex::Look::kDuplicate,
       {100, 150, 90}},
      {"and is kept at the rewrite", {{100, 1}, {150, 2}, {90, 3}}, 30, 9, DuplicateIndex::Look::kNew, {150, 90, 160}},
      {"keep 0: only today's", {{159, 1}, {160, 2}}, 0, 9, DuplicateIndex::Look::kNew, {160, 160}},
      {"all expire", {{10, 1}, {20, 2}}, 30, 9, DuplicateIndex::Look::kNew, {160}},
      {"none yet", {}, 30, 9, DuplicateIndex::Look::kNew, {160}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyBoard b;
    b.WriteDupes(1, c.stored);
    DuplicateIndex index;
    const std::string file = "C:\\PCB\\MSGS\\CONF1.MDX";
    const DupeEntry reply{160, c.hash};
    ASSERT_EQ(index.CheckDuplicate(b.f.fs, file, reply, c.keep), c.look);
    if (c.look == DuplicateIndex::Look::kNew) {
      ASSERT_TRUE(index.Record(b.f.fs, file, reply));
    }
    std::vector<uint16_t> days;
    for (const DupeEntry& e : b.Dupes(1)) days.push_back(e.day);
    EXPECT_EQ(days, c.daysAfter);
  }
}

TEST(DuplicateIndexTest, AReplysDayIsItsDateUnlessThatIsNoneOrAfterToday) {
  const uint16_t today = DayNumber(12, 23, 126);
  struct Case {
    const char* date;
    uint16_t day;
  } cases[] = {
      {"01-01-91", 33238}, {"03-01-00", 36585}, {"12-22-26", DayNumber(12, 22, 126)},
      {"12-31-79", today},  // in 2079: after today
      {"13-01-26", today}, {"xx-yy-zz", today},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.date);
    Reply r = CallerReply(1, "Dated");
    r.date = c.date;
    std::vector<uint8_t> encoded = EncodeReply(r);
    EXPECT_EQ(ReplyDupeEntry(HeaderOf(r), std::span<const uint8_t>(encoded).subspan(128), today).day, c.day);
  }
}


// The entries stay in memory while the file is the one last read or written;
// any change by another (an entry appended, the file replaced by one of the
// same size, a write in place) makes the next check read it again.
TEST(DuplicateIndexTest, TheIndexIsReadAgainOnlyWhenItChanged) {
  const std::string file = "C:\\PCB\\MSGS\\CONF1.MDX";
  const DupeEntry mine{160, 7}, theirs{160, 8};
  struct Case {
    const char* what;
    std::function<void(ReplyBoard&)> change;  // by another, between two checks for theirs
    DuplicateIndex::Look look;
    int reads;
  } cases[] = {
      {"unchanged", [](ReplyBoard&) {}, DuplicateIndex::Look::kNew, 1},
      {"an entry appended", [&](ReplyBoard& b) { ASSERT_TRUE(AppendDupeEntry(b.f.fs, file, theirs)); },
       DuplicateIndex::Look::kDuplicate, 2},
      {"replaced, same size", [&](ReplyBoard& b) { ASSERT_TRUE(RewriteDupeIndex(b.f.fs, file, {{mine, theirs}}).ok()); },
       DuplicateIndex::Look::kDuplicate, 2},
      {"written in place, same size", [&](ReplyBoard& b) {
         usleep(2000);  // a later modification time
         b.WriteDupes(1, {theirs, mine});
       },
       DuplicateIndex::Look::kDuplicate, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyBoard b;
    b.WriteDupes(1, {{160, 2}});
    DuplicateIndex index;
    ASSERT_EQ(index.CheckDuplicate(b.f.fs, file, mine, 30), DuplicateIndex::Look::kNew);
    ASSERT_TRUE(index.Record(b.f.fs, file, mine));  // its own write: noted, not read again
    c.change(b);
    EXPECT_EQ(index.CheckDuplicate(b.f.fs, file, theirs, 30), c.look);
    EXPECT_EQ(index.reads(), c.reads);
  }
}

}  // namespace
}  // namespace tw
