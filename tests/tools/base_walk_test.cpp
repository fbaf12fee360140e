/*
 * Checks the walk over a message base file against bases laid out by hand, some of them torn. Lay
 * turns a short list of messages into the bytes of the file and its index, and the table test
 * compares what WalkMessageBase met, complained of and left over.
 */
#include "board/base_walk.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/mbf.h"
#include "shared/message_header.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// A base laid out by hand: messages in file order (number, block count,
// records actually stored), the index entries naming each counted header.
struct Laid {
  int32_t number;
  uint8_t blocks;
  size_t stored;  // records written (fewer than blocks: torn)
  bool counted = true;
};

struct Built {
  std::vector<uint8_t> file, index;
};

Built Lay(const std::vector<Laid>& messages, size_t extraBytes = 0) {
  Built b;
  // Record 0 is held for the base header, which is written last, when the counts are known.
  b.file.assign(128, ' ');
  int32_t high = 0;
  std::vector<std::pair<int32_t, uint32_t>> placed;
  for (const Laid& m : messages) {
    const uint32_t record = static_cast<uint32_t>(b.file.size() / 128);
    MessageHeader h = MessageHeader::Blank();
    h.SetNumber(m.number);
    h.SetBlockCount(m.blocks);
    b.file.insert(b.file.end(), h.bytes.begin(), h.bytes.end());
    // The header is already one stored record, so stored must be at least 1 or the subtraction
    // wraps.
    b.file.resize(b.file.size() + (m.stored - 1) * 128, 'x');
    // An uncounted message lies in the file but stays out of the index, the high number and the
    // active count.
    if (m.counted) {
      high = std::max(high, m.number);
      placed.emplace_back(m.number, record);
    }
  }
  b.file.resize(b.file.size() + extraBytes, 'z');
  auto head = BaseHeaderBytes({high, 1, static_cast<int32_t>(placed.size())});
  std::copy(head.begin(), head.end(), b.file.begin());
  b.index.assign(static_cast<size_t>(high) * 4, 0);
  for (auto [n, record] : placed) {
    auto e = IndexEntryFor(record);
    // Each number has four bytes: message 3 starts at byte 8. Numbers without a message keep
    // zeros.
    std::copy(e.begin(), e.end(), b.index.begin() + (n - 1) * 4);
  }
  return b;
}

// In the torn case message 1 takes records 1 and 2, the lone header record 3 and the next post
// records 4 to 7. The torn header claims 4 blocks, so the walk jumps from 3 to 7, into the post's
// filler.
TEST(BaseWalk, MeetsEveryMessageOrSaysWhereItWentOutOfStep) {
  struct Case {
    const char* what;
    Built base;
    std::vector<int32_t> walked;
    const char* problem;  // empty: whole
    uint64_t leftovers = 0;
  } cases[] = {
      {"whole", Lay({{1, 2, 2}, {2, 1, 1}, {3, 3, 3}}), {1, 2, 3}, ""},
      {"a killed append past the end", Lay({{1, 2, 2}, {2, 5, 2, false}}), {1}, "", 2},
      {"part of a record past the end", Lay({{1, 2, 2}}, 50), {1}, "", 1},
      // A header whose blocks never reached the disk, and the next post straight after it.
      {"torn header then a post", Lay({{1, 2, 2}, {2, 4, 1, false}, {2, 4, 4}}), {1, 2},
       "the walk goes out of step at record 7"},
      {"a block count of 0", Lay({{1, 0, 1}, {2, 1, 1}}), {}, "the walk goes out of step at record 1"},
      {"a number met twice", Lay({{1, 1, 1}, {1, 1, 1, false}, {2, 1, 1}}), {1, 1, 2},
       "message 1 met a second time, at record 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BaseWalk w = WalkMessageBase(c.base.file, c.base.index);
    std::vector<int32_t> numbers;
    for (const WalkedMessage& m : w.messages) numbers.push_back(m.number);
    EXPECT_EQ(numbers, c.walked);
    if (*c.problem == '\0') {
      EXPECT_TRUE(w.ok()) << testing::PrintToString(w.problems);
    } else {
      EXPECT_THAT(testing::PrintToString(w.problems), HasSubstr(c.problem));
    }
    EXPECT_EQ(w.leftoverRecords, c.leftovers);
  }
}

}  // namespace
}  // namespace tw
