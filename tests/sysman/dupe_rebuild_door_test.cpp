// A rebuilt duplicate index against the door's own duplicate check: replies
// posted by the door, the index rebuilt from the base, the same replies sent
// again by a reader with another tag line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/reply/reply_import.h"
#include "sysman/dupe_rebuild.h"
#include "test_support/reply_board.h"

namespace tw {
namespace {

constexpr int kConf = 1;

std::vector<Reply> Replies(const std::string& tagLine) {
  std::vector<Reply> replies;
  for (int i = 0; i < 12; ++i) {
    std::vector<std::string> lines = {"Reply number " + std::to_string(i) + ".", "Second line of it."};
    if (i % 3 != 0) lines.insert(lines.end(), {"", tagLine});  // most readers add a tag line
    if (i % 4 == 1) lines.insert(lines.end() - 1, "---");      // some with a separator line of its own
    Reply r = CallerReply(kConf, "Subject " + std::to_string(i), lines);
    r.date = "12-22-26";  // today on the board's clock
    if (i == 5) r.to = "SYSOP";
    replies.push_back(r);
  }
  return replies;
}

class RebuildAgainstTheDoor : public ::testing::Test {
 protected:
  ReplyBoard b;
  void SetUp() override {
    b.CheckDupes(kConf, 30);
    b.f.clock.SetLocal({2026, 12, 22, 12, 0, 0});
  }
  int Upload(const std::vector<Reply>& replies) {
    const std::vector<uint8_t> file = ReplyMessageFile("TARNWICK", replies);
    b.f.tmp.WriteFile("c/TWORK/TARNWICK.MSG", std::string(file.begin(), file.end()));
    return ImportReplies(b.f.call, "TARNWICK.MSG");
  }
  DupeRebuildResult Rebuild() {
    return RebuildDupeIndex(b.f.fs, b.f.call.host, b.f.clock, b.board.conferences[kConf].messageBase, 30);
  }
};

TEST_F(RebuildAgainstTheDoor, TheRebuiltIndexHoldsWhatTheDoorWrote) {
  ASSERT_EQ(Upload(Replies("--- Reader v1.0")), 12);
  const std::vector<DupeEntry> byTheDoor = b.Dupes(kConf);
  ASSERT_EQ(byTheDoor.size(), 12u);

  DupeRebuildResult r = Rebuild();
  ASSERT_TRUE(r.ok()) << r.failure;
  EXPECT_EQ(r.entries, 12);
  EXPECT_EQ(b.Dupes(kConf), byTheDoor);  // every entry, in posting order, the same day and hash
}

TEST_F(RebuildAgainstTheDoor, ARebuiltIndexRefusesTheRepliesSentAgainWithAnotherTagLine) {
  ASSERT_EQ(Upload(Replies("--- Reader v1.0")), 12);
  b.WriteDupes(kConf, {});  // the door's own entries gone: only the rebuild can refuse them
  ASSERT_TRUE(Rebuild().ok());

  const size_t before = b.line.output().size();
  EXPECT_EQ(Upload(Replies("--- Other Reader 2.0 * tagged again")), 0);
  EXPECT_NE(b.line.output().find("DUPLICATE", before), std::string::npos);
  EXPECT_EQ(b.Counts(kConf).high, 12);
  EXPECT_EQ(b.LogLines().back(), "Inserted Messages: 0  Dupes Killed: 12");

  // A reply that differs in its text is still posted.
  std::vector<Reply> changed = Replies("--- Reader v1.0");
  changed[3].lines[0] = "Reply number 3, corrected.";
  EXPECT_EQ(Upload({changed[3]}), 1);
}

}  // namespace
}  // namespace tw
