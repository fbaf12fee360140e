/*
 * Checks how messages are chosen and packed for a download. SelectMessage decides about one
 * header, and its table runs through the rules by sender, addressee, conference flags, status,
 * level and echo. ScanConference walks a conference from the caller's pointer, copies what was
 * selected into MESSAGES.DAT, writes the index files and moves the pointer. ScanBoard supplies the
 * bases and must open a packet before a scan; a test that reads the work files closes it first.
 * Marking mail as received is a separate later step, ApplyReceivedMarks, fed by what the scan
 * recorded.
 */
#include "door/download/conference_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "door/call/output.h"
#include "door/call/received_marks.h"
#include "door/download/qwk_packet_files.h"
#include "shared/format.h"
#include "shared/mbf.h"
#include "shared/message_base.h"
#include "test_support/door_fixture.h"
#include "test_support/qwk_reader.h"
#include "test_support/scan_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// ---------------------------------------------------------------- SelectMessage

TEST(SelectMessage, AppliesEveryRuleInOrder) {
  constexpr uint8_t kOwn = UserTpaRecord::kOwnMessages;
  constexpr uint8_t kNet = UserTpaRecord::kNetSysop;
  // The flags build on each other: Y narrows the selection to the caller's own mail, and A lets
  // messages to ALL back in.
  constexpr uint8_t S = kConfSelected, Y = kConfSelected | kConfOnlyToYou, A = Y | kConfToAll;
  constexpr uint16_t kTag = 0x1234;
  // The order of the rules shows where two of them meet. A message from the caller with the own
  // flag set passes although Y would drop it, and mail to the caller passes under Y because the
  // address is looked at before the filter.
  struct Case {
    const char* what;
    uint8_t tpaFlags;
    // Record 1 also answers to the name SYSOP, as sender and as addressee. For other records that
    // name is just another caller's.
    int recordNumber;
    uint8_t confFlags;
    bool ignoreEcho;
    int level;
    char status;
    // An address can also name security levels. @10-20 takes both ends, and @-5--1 is the range
    // from -5 to -1. A number too large to read matches nobody.
    const char* to;
    const char* from;
    bool echo;
    uint16_t tag;
    // 0 leaves the message out, 1 takes it as ordinary mail, 2 as mail to the caller by name, and
    // 3 as mail to a group the caller belongs to.
    int want;
    // Only group mail changes the header: the caller's name replaces the group address.
    const char* toAfter;  // nullptr: unchanged
  } cases[] = {
      {"own message, not wanted back", 0, 7, S, false, 20, ' ', "ALL", "JOHN CALLER", false, 0x2020, 0, nullptr},
      {"own message in other case", 0, 7, S, false, 20, ' ', "ALL", "john caller", false, 0x2020, 0, nullptr},
      {"own message wanted back", kOwn, 7, S, false, 20, ' ', "ALL", "JOHN CALLER", false, 0x2020, 1, nullptr},
      {"record 1 sent as SYSOP", 0, 1, S, false, 20, ' ', "ALL", "SYSOP", false, 0x2020, 0, nullptr},
      {"record 1 sent as Sysop, wanted back", kOwn, 1, S, false, 20, ' ', "ALL", "Sysop", false, 0x2020, 1, nullptr},
      {"SYSOP sender for another caller", 0, 7, S, false, 20, ' ', "ALL", "SYSOP", false, 0x2020, 1, nullptr},
      {"to the caller", 0, 7, S, false, 20, '*', "JOHN CALLER", "MARY", false, 0x2020, 2, nullptr},
      {"to the caller in other case", 0, 7, Y, false, 20, ' ', "John Caller", "MARY", false, 0x2020, 2, nullptr},
      {"to SYSOP for record 1", 0, 1, Y, false, 20, '*', "SYSOP", "MARY", false, 0x2020, 2, nullptr},
      {"to SYSOP for another caller", 0, 7, S, false, 20, '*', "SYSOP", "MARY", false, 0x2020, 0, nullptr},
      {"to every caller", 0, 7, Y, false, 20, ' ', "@USER@", "MARY", false, 0x2020, 3, "JOHN CALLER"},
      {"@USER@ is case-sensitive", 0, 7, S, false, 20, ' ', "@user@", "MARY", false, 0x2020, 0, nullptr},
      {"@USER@ with more after it", 0, 7, S, false, 20, ' ', "@USER@X", "MARY", false, 0x2020, 0, nullptr},
      {"level range, inside", 0, 7, Y, false, 15, ' ', "@10-20", "MARY", false, 0x2020, 3, "JOHN CALLER"},
      {"level range, low end", 0, 7, S, false, 10, ' ', "@10-20", "MARY", false, 0x2020, 3, "JOHN CALLER"},
      {"level range, high end", 0, 7, S, false, 20, ' ', "@10-20", "MARY", false, 0x2020, 3, "JOHN CALLER"},
      {"level range, above", 0, 7, S, false, 21, ' ', "@10-20", "MARY", false, 0x2020, 0, nullptr},
      {"single level, equal", 0, 7, S, false, 15, ' ', "@15", "MARY", false, 0x2020, 3, "JOHN CALLER"},
      {"single level, other", 0, 7, S, false, 16, ' ', "@15", "MARY", false, 0x2020, 0, nullptr},
      {"at sign without a number", 0, 7, S, false, 20, ' ', "@X", "MARY", false, 0x2020, 0, nullptr},
      {"level too large for a number", 0, 7, S, false, 20, ' ', "@999999999999999999999999", "MARY", false, 0x2020, 0,
       nullptr},
      {"negative level range", 0, 7, S, false, -3, ' ', "@-5--1", "MARY", false, 0x2020, 3, "JOHN CALLER"},
      {"from the caller, own flag set", kOwn, 7, Y, false, 20, ' ', "BOB", "JOHN CALLER", false, 0x2020, 1, nullptr},
      {"ALL with A", 0, 7, A, false, 20, ' ', "ALL", "MARY", false, 0x2020, 1, nullptr},
      {"ALL in other case with A", 0, 7, A, false, 20, ' ', "all", "MARY", false, 0x2020, 1, nullptr},
      {"ALL with Y only", 0, 7, Y, false, 20, ' ', "ALL", "MARY", false, 0x2020, 0, nullptr},
      {"someone else with A", 0, 7, A, false, 20, ' ', "BOB", "MARY", false, 0x2020, 0, nullptr},
      {"public, no Y", 0, 7, S, false, 20, ' ', "BOB", "MARY", false, 0x2020, 1, nullptr},
      {"public received", 0, 7, S, false, 20, '-', "BOB", "MARY", false, 0x2020, 1, nullptr},
      {"comment below the read level", 0, 7, S, false, 29, '~', "SYSOP", "MARY", false, 0x2020, 0, nullptr},
      {"comment at the read level", 0, 7, S, false, 30, '~', "SYSOP", "MARY", false, 0x2020, 1, nullptr},
      {"received comment at the level", 0, 7, S, false, 30, '`', "SYSOP", "MARY", false, 0x2020, 1, nullptr},
      {"private below the read level", 0, 7, S, false, 99, '*', "BOB", "MARY", false, 0x2020, 0, nullptr},
      {"private at the read level", 0, 7, S, false, 100, '*', "BOB", "MARY", false, 0x2020, 1, nullptr},
      {"received private at the level", 0, 7, S, false, 100, '+', "BOB", "MARY", false, 0x2020, 1, nullptr},
      {"other status", 0, 7, S, false, 200, '#', "BOB", "MARY", false, 0x2020, 0, nullptr},
      {"network sysop, echo", kNet, 7, S, false, 20, ' ', "BOB", "MARY", true, 0x2020, 1, nullptr},
      {"network sysop, not echo", kNet, 7, S, false, 20, ' ', "BOB", "MARY", false, 0x2020, 0, nullptr},
      {"network sysop, echo ignored", kNet, 7, S, true, 20, ' ', "BOB", "MARY", false, 0x2020, 1, nullptr},
      {"network sysop's own reply", kNet, 7, S, true, 20, ' ', "BOB", "MARY", true, kTag, 0, nullptr},
  };
  for (const Case& c : cases) {
    DoorFixture f;
    // The two read levels lie far apart, so the cases at 29 and 30 test comments alone and those
    // at 99 and 100 test private mail alone.
    f.call.host.commentReadLevel = 30;
    f.call.host.privateReadLevel = 100;
    f.call.user.tpa.SetFlags(c.tpaFlags);
    f.call.user.user.SetRecordNumber(c.recordNumber);
    f.call.user.SetConferenceFlags(2, c.confFlags);
    f.call.config.conferences[2].SetFlag(kConfIgnoreEcho, c.ignoreEcho);
    // For an ordinary caller the code equals the blank tag the messages carry, and they are still
    // selected. The tag therefore counts only for a network sysop, whose own replies it keeps out.
    f.call.state.nameCheckCode = (c.tpaFlags & kNet) ? kTag : 0x2020;
    MessageHeader h = MessageHeader::Blank();
    h.SetStatus(c.status);
    h.SetTo(c.to);
    h.SetFrom(c.from);
    h.SetEcho(c.echo);
    h.SetNetworkTag(c.tag);
    // Saved before the call, because SelectMessage may rewrite this field in the header it is
    // given.
    const std::string before = h.to();
    EXPECT_EQ(SelectMessage(f.call, c.level, 2, h), c.want) << c.what;
    std::string after = c.toAfter ? c.toAfter : before;
    // The header field is 25 characters wide and padded with blanks, so the expected name is
    // padded likewise.
    after.resize(25, ' ');
    EXPECT_EQ(h.to(), after) << c.what;
  }
}

// ---------------------------------------------------------------- ScanConference

std::vector<NewMessage> Numbered(int first, int last, std::string to = "ALL", int textRecords = 1) {
  // The sender is neither the caller nor SYSOP and the status is public, so these count as
  // ordinary mail unless a test addresses them to the caller.
  std::vector<NewMessage> out;
  for (int n = first; n <= last; ++n) out.push_back(TestMessage(n, to, "SOMEONE ELSE", ' ', textRecords));
  return out;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> out;
  for (int n = first; n <= last; ++n) out.push_back(n);
  return out;
}

// The four bytes of a number as index files store it. The length is passed explicitly because the
// bytes may include zeros, which would cut a C string short.
std::string Mbf(int32_t v) {
  auto b = LongToMbf(v);
  return std::string(reinterpret_cast<const char*>(b.data()), b.size());
}

// Conference 1 of a small board, selected for all mail, scanned into an open packet.
class ConferenceScanTest : public ::testing::Test {
 protected:
  ConferenceScanTest() : board(f) {
    f.UseRemoteLine();
    // Without this flag the conference would not be one the caller has chosen; tests that need
    // filters set the flags again with more bits.
    f.call.user.SetConferenceFlags(1, kConfSelected);
  }

  // Opens a packet, scans and closes it, so that a test can read complete work files afterwards.
  // The limit of 1000 is far above what these bases hold.
  int32_t Scan(int32_t limit = 1000, int conference = 1) {
    board.OpenPacket();
    int32_t n = ScanConference(f.call, conference, limit);
    board.ClosePacket();
    return n;
  }

  std::vector<PackedMessage> Messages() { return Packed(board.WorkFile("MESSAGES.DAT")); }
  std::string Output() { return f.line->output(); }

  // Bytes of a base file on drive C, changed in place.
  void Patch(const std::string& file, size_t offset, const std::string& bytes) {
    std::string s = f.tmp.ReadFile("c/" + file);
    // Replaces as many bytes as it is given, so the file keeps its length and later offsets stay
    // valid. An offset beyond the end throws.
    s.replace(offset, bytes.size(), bytes);
    f.tmp.WriteFile("c/" + file, s);
  }

  // Must stay declared before board: members are built in this order, and board's constructor
  // takes the fixture.
  DoorFixture f;
  ScanBoard board;
};

TEST_F(ConferenceScanTest, PointerRules) {
  struct Case {
    // The pointer is first brought into the range of the base. With messages 5 to 10, a pointer of
    // 2 becomes 4, one below the first, so the scan begins at 5. With a high number of 10, a
    // pointer of 15 becomes 10 and nothing is left to do.
    int32_t pointer;
    int firstMessage;
    int32_t shownPointer;
    std::vector<int> packed;
    int32_t newPointer;
  } cases[] = {
      {10, 1, 10, {}, 10},                                       // at the high number: nothing to do
      {15, 1, 10, {}, 10},                                       // above it: lowered to it
      {0, 1, 0, Range(1, 10), 10},                               // 0 with low 1: from index record 0
      {7, 1, 7, Range(8, 10), 10}, {2, 5, 4, Range(5, 10), 10},  // below the low number: from low
  };
  for (const Case& c : cases) {
    // Every case gets a fixture and board of its own, since pointers, marks and work files would
    // otherwise carry over.
    DoorFixture fx;
    ScanBoard b(fx);
    FakeCallerLine& line = fx.UseRemoteLine();
    fx.call.user.SetConferenceFlags(1, kConfSelected);
    b.WriteBase(1, Numbered(c.firstMessage, 10));
    fx.call.user.SetPointer(1, c.pointer);
    b.OpenPacket();
    int32_t n = ScanConference(fx.call, 1, 1000);
    b.ClosePacket();
    SCOPED_TRACE(c.pointer);
    EXPECT_EQ(n, static_cast<int32_t>(c.packed.size()));
    EXPECT_EQ(Numbers(Packed(b.WorkFile("MESSAGES.DAT"))), c.packed);
    EXPECT_EQ(fx.call.user.Pointer(1), c.newPointer);
    // Set even when there was nothing to read: the mark means the conference is finished, not that
    // something was packed.
    EXPECT_TRUE(fx.call.user.WorkBit(WorkField::kScanned, 1));
    // The line ends with the high number, the pointer after its correction, the personal count and
    // the packed count.
    std::string tail = Format("%6d  %6d  %6d  %6zu\r\n", 10, c.shownPointer, 0, c.packed.size());
    if (c.packed.empty()) tail = Format("%6d  %6d       0       0\r\n", 10, c.shownPointer);
    const std::string& out = line.output();
    ASSERT_GE(out.size(), tail.size());
    EXPECT_EQ(out.substr(out.size() - tail.size()), tail);
    // A conference that adds nothing to the packet leaves no index file behind.
    EXPECT_EQ(b.WorkHas("001.NDX"), !c.packed.empty());
  }
}

// Of the three messages, the one to BOB falls to the Y filter. That gives a high number of 3, a
// pointer of 0, 1 personal and 2 packed.
TEST_F(ConferenceScanTest, ProgressLineShowsConferenceNetworkFlagsAndCounts) {
  f.call.config.networks[1].name = "TESTNET";
  f.call.config.conferences[1].network = 1;
  f.call.user.SetConferenceFlags(1, kConfSelected | kConfOnlyToYou | kConfToAll | kConfPriority);
  board.WriteBase(1, {TestMessage(1, "JOHN CALLER"), TestMessage(2, "ALL"), TestMessage(3, "BOB")});
  EXPECT_EQ(Scan(), 2);
  EXPECT_EQ(Output(), "    1  CONF1           TESTNET           YAP        3       0       1       2\r\n");

  DoorFixture fx;
  ScanBoard forced(fx);
  FakeCallerLine& line = fx.UseRemoteLine();
  // This conference is not selected by the caller; the force flag alone gets it scanned, and FORCE
  // is shown where the caller's letters would be.
  fx.call.config.conferences[2].SetFlag(kConfForce, true);
  forced.WriteBase(2, Numbered(1, 1));
  forced.OpenPacket();
  ScanConference(fx.call, 2, 10);
  EXPECT_EQ(line.output(), "    2  CONF2                            FORCE       1       0       0       1\r\n");
}

TEST_F(ConferenceScanTest, WritesHeaderTextAndIndexRecords) {
  board.WriteBase(1, {TestMessage(1, "ALL", "MARY", ' ', 1), TestMessage(2, "JOHN CALLER", "MARY", ' ', 2)});
  EXPECT_EQ(Scan(), 2);
  std::string dat = board.WorkFile("MESSAGES.DAT");
  // One heading block, then header and one text block, then header and two text blocks: 6 blocks
  // of 128 bytes.
  ASSERT_EQ(dat.size(), (1 + 2 + 3) * 128u);
  EXPECT_EQ(dat.substr(0, 38), "Produced by Tarnwick offline mail door");
  // the text records come over byte for byte
  std::string base = f.tmp.ReadFile("c/" + board.BaseFile(1));
  // The offsets agree on both sides because the base, like the packet, begins with one block of
  // its own before the first message.
  EXPECT_EQ(dat.substr(2 * 128, 128), base.substr(2 * 128, 128));
  EXPECT_EQ(dat.substr(4 * 128, 256), base.substr(4 * 128, 256));
  // An index entry is the block number of a message's header, counted from 1, followed by the
  // conference number in one byte. The heading is block 1, so the messages begin at 2 and 4.
  EXPECT_EQ(board.WorkFile("001.NDX"), Mbf(2) + "\x01" + Mbf(4) + "\x01");
  // Only the second message is addressed to the caller. Its entry here is the same as in the
  // conference's index.
  EXPECT_EQ(board.WorkFile("PERSONAL.NDX"), Mbf(4) + "\x01");
  // The number the next header would get: 6 blocks are written, so 7.
  EXPECT_EQ(f.call.packet.nextBlockNumber, 7u);
  EXPECT_EQ(f.call.packet.personalTotal, 1);
}

// A scan cut short by the limit must not skip anything. The pointer stays at 3 and the conference
// is not marked as scanned, so the next packet begins with 4.
TEST_F(ConferenceScanTest, LimitEndLeavesThePointerAtTheLastMessagePacked) {
  board.WriteBase(1, Numbered(1, 10));
  EXPECT_EQ(Scan(3), 3);
  EXPECT_EQ(Numbers(Messages()), Range(1, 3));
  EXPECT_EQ(f.call.user.Pointer(1), 3);
  EXPECT_FALSE(f.call.user.WorkBit(WorkField::kScanned, 1));

  // the next packet resumes after it
  f.tmp.WriteFile("c/TWORK/MESSAGES.DAT", "");
  EXPECT_EQ(Scan(100), 7);
  EXPECT_EQ(Numbers(Messages()), Range(4, 10));
  EXPECT_EQ(f.call.user.Pointer(1), 10);
}

// The session's limit per conference holds for personal mail as well, and the pointer again stops
// at the last message packed.
TEST_F(ConferenceScanTest, PersonalLimitEndsTheConference) {
  f.call.state.params.maxMsgsPerConf = 2;
  board.WriteBase(1, Numbered(1, 5, "JOHN CALLER"));
  EXPECT_EQ(Scan(), 2);
  EXPECT_EQ(f.call.packet.personalTotal, 2);
  EXPECT_EQ(f.call.user.Pointer(1), 2);
  // Two entries of 5 bytes, four for the block number and one for the conference.
  EXPECT_EQ(board.WorkFile("PERSONAL.NDX").size(), 10u);
}

// A kilobyte is 8 blocks, so 10 K is reached once the next block number is at least 80. With
// 10-block messages that number is 72 after seven and 82 after eight. With 2-block messages it is
// 78 after 38 and 80 after 39. The message that crosses the limit is still packed whole.
TEST_F(ConferenceScanTest, PacketSizeLimitStopsAtTheBlockCount) {
  struct Case {
    // The product with 8 needs more than 16 bits: 8192 x 8 is 65536, which would wrap to 0 and
    // look like no limit.
    uint16_t kilobytes;
    int textRecords;
    int messages;
    int32_t packed;
  } cases[] = {
      {10, 9, 12, 8},    // 10-block messages: block 82 is reached with the eighth
      {10, 0, 100, 39},  // messages without text, padded to 2 blocks: the 39th brings it to 80
      {8192, 0, 3, 3},   // 8192 x 8 does not wrap to 0
      {0, 9, 12, 12},    // no limit
  };
  for (const Case& c : cases) {
    DoorFixture fx;
    ScanBoard b(fx);
    fx.call.user.SetConferenceFlags(1, kConfSelected);
    fx.call.user.tpa.SetPacketSizeLimit(c.kilobytes);
    b.WriteBase(1, Numbered(1, c.messages, "ALL", c.textRecords));
    b.OpenPacket();
    EXPECT_EQ(ScanConference(fx.call, 1, 1000), c.packed) << c.kilobytes << " K";
    EXPECT_EQ(fx.call.user.Pointer(1), c.packed) << c.kilobytes << " K";
  }
}

// In an ordinary conference the pointer moves on to the high number. Here it stops at 4, the last
// message packed, although 5 was read and passed over, and it does not move if nothing was packed.
TEST_F(ConferenceScanTest, PrivateMessagesConferenceKeepsThePointerAtTheLastPacked) {
  struct Case {
    std::vector<NewMessage> messages;
    int32_t pointer;
  } cases[] = {
      {{TestMessage(1, "BOB"), TestMessage(2, "JOHN CALLER"), TestMessage(3, "BOB"), TestMessage(4, "JOHN CALLER"),
        TestMessage(5, "BOB")},
       4},
      {{TestMessage(1, "BOB"), TestMessage(2, "BOB")}, 0},  // nothing packed: unchanged
  };
  for (const Case& c : cases) {
    DoorFixture fx;
    ScanBoard b(fx);
    fx.call.user.SetConferenceFlags(1, kConfSelected | kConfOnlyToYou);
    b.conferences[1].privateMessages = true;
    b.WriteBase(1, c.messages);
    b.OpenPacket();
    ScanConference(fx.call, 1, 1000);
    EXPECT_EQ(fx.call.user.Pointer(1), c.pointer);
    EXPECT_TRUE(fx.call.user.WorkBit(WorkField::kScanned, 1));
  }
}

// The message is private and addressed to somebody else, so only the caller's level can let it
// through. That level is the caller's own plus what the conference adds, 20 + 10 = 30, or the
// host's sysop level for a conference sysop.
TEST_F(ConferenceScanTest, LevelInTheConferenceDecidesOnPrivateMail) {
  struct Case {
    int16_t addedLevel;
    bool conferenceSysop;
    int32_t packed;
  } cases[] = {
      {0, false, 0},   // level 20 is below the private read level 30
      {10, false, 1},  // 20 + 10 added in the conference
      {0, true, 1},    // a conference sysop reads at the host's sysop level
  };
  for (const Case& c : cases) {
    DoorFixture fx;
    ScanBoard b(fx);
    fx.call.host.privateReadLevel = 30;
    fx.call.host.sysopLevel = 100;
    fx.call.user.SetConferenceFlags(1, kConfSelected);
    fx.call.user.SetHostBit(HostField::kConferenceSysop, 1, c.conferenceSysop);
    b.conferences[1].addedLevel = c.addedLevel;
    b.WriteBase(1, {TestMessage(1, "BOB", "MARY", '*')});
    b.OpenPacket();
    EXPECT_EQ(ScanConference(fx.call, 1, 10), c.packed) << c.addedLevel << " " << c.conferenceSysop;
  }
}

// Numbers 3 and 4 are missing from the base. Message numbers must follow the index positions, not
// a count of messages read, or the pointer would end at 4 instead of 6.
TEST_F(ConferenceScanTest, IndexGapsAdvanceTheMessageNumber) {
  std::vector<NewMessage> m = {TestMessage(1), TestMessage(2), TestMessage(5), TestMessage(6)};
  board.WriteBase(1, m);
  EXPECT_EQ(Scan(), 4);
  EXPECT_EQ(Numbers(Messages()), (std::vector<int>{1, 2, 5, 6}));
  EXPECT_EQ(f.call.user.Pointer(1), 6);
}

// A damaged record costs only its own message; the scan goes on behind it and the pointer still
// reaches the high number.
TEST_F(ConferenceScanTest, UnsoundRecordsAreSkipped) {
  board.WriteBase(1, Numbered(1, 6));
  // message n's header is record 2n - 1, its index record at (n - 1) x 4
  auto header = [](int n) { return static_cast<size_t>(2 * n - 1) * 128; };
  Patch(board.BaseIndexFile(1), 4, Mbf(5000));                      // 2: index past the end of the file
  Patch(board.BaseFile(1), header(3) + 9, std::string(1, '\0'));    // 3: no blocks
  Patch(board.BaseFile(1), header(4) + 1, Mbf(40));                 // 4: not the header of message 4
  // The count becomes 50 blocks, while the base ends at record 12, the single text record of
  // message 6.
  Patch(board.BaseFile(1), header(6) + 9, std::string(1, '\x32'));  // 6: text runs past the end
  EXPECT_EQ(Scan(), 2);
  EXPECT_EQ(Numbers(Messages()), (std::vector<int>{1, 5}));
  EXPECT_EQ(f.call.user.Pointer(1), 6);
}

TEST_F(ConferenceScanTest, ShortIndexEndsTheScanAtItsEnd) {
  board.WriteBase(1, Numbered(1, 5));
  std::string ndx = f.tmp.ReadFile("c/" + board.BaseIndexFile(1));
  // Leaves three whole index records of 4 bytes and half of a fourth, which must not be read as a
  // number.
  f.tmp.WriteFile("c/" + board.BaseIndexFile(1), ndx.substr(0, 3 * 4 + 2));
  EXPECT_EQ(Scan(), 3);
  EXPECT_EQ(Numbers(Messages()), Range(1, 3));
  // The pointer still goes to the high number 5, although the index gave out after 3.
  EXPECT_EQ(f.call.user.Pointer(1), 5);
}

// The block count sits in one byte of the base header, and 200 is above 127, so it must be read as
// unsigned. With the header, 199 text records make 200 blocks.
TEST_F(ConferenceScanTest, LongMessageIsPackedWhole) {
  board.WriteBase(1, {TestMessage(1, "ALL", "MARY", ' ', 199), TestMessage(2)});
  EXPECT_EQ(Scan(), 2);
  std::vector<PackedMessage> packed = Messages();
  ASSERT_EQ(packed.size(), 2u);
  EXPECT_EQ(packed[0].blocks, 200);
  // The packet's header holds the count as text, six characters wide and left-aligned, at offset
  // 116. The first 128 bytes skipped are the heading.
  EXPECT_EQ(board.WorkFile("MESSAGES.DAT").substr(128 + 116, 6), "200   ");
  EXPECT_EQ(board.WorkFile("MESSAGES.DAT").size(), (1 + 200 + 2) * 128u);
  // The second message begins 200 blocks after the first, at 2 + 200 = 202.
  EXPECT_EQ(board.WorkFile("001.NDX"), Mbf(2) + "\x01" + Mbf(202) + "\x01");
}

// The message numbers a reader finds that reads at least one text block after
// every header, as ENiGMA's does: a header counted as alone puts it out of step.
std::vector<int> ReadAsTextFirstReader(const std::string& dat) {
  std::vector<int> out;
  size_t pos = 128;
  while (pos + 128 <= dat.size()) {
    out.push_back(std::atoi(dat.substr(pos + 1, 7).c_str()));
    int blocks = std::atoi(dat.substr(pos + 116, 6).c_str());
    // A count of 1 still moves two blocks on, which lands past the next header. Only when the
    // packet pads such messages do the numbers read come out complete.
    pos += static_cast<size_t>(std::max(blocks, 2)) * 128;
  }
  return out;
}

// The padding has to reach everything that counts blocks: the header's count, the file itself, the
// index entries and the next block number. If one kept the old count, later messages would be
// looked for one block too early.
TEST_F(ConferenceScanTest, MessageWithoutTextIsPackedWithOneBlankBlock) {
  board.WriteBase(1, {TestMessage(1), TestMessage(2, "ALL", "MARY", ' ', 0), TestMessage(3), TestMessage(4)});
  EXPECT_EQ(Scan(), 4);
  const std::string dat = board.WorkFile("MESSAGES.DAT");
  EXPECT_EQ(ReadAsTextFirstReader(dat), Range(1, 4));
  ASSERT_EQ(dat.size(), (1 + 2 + 2 + 2 + 2) * 128u);
  // Message 2's header is the fourth block of the file, behind the heading and the two blocks of
  // message 1. Its count includes the added block.
  EXPECT_EQ(dat.substr(3 * 128 + 116, 6), "2     ");
  // The filler is the byte that ends a line in QWK text, followed by blanks to the end of the
  // block.
  EXPECT_EQ(dat.substr(4 * 128, 128), "\xE3" + std::string(127, ' '));
  // the index and the packet's block count follow the padded message
  EXPECT_EQ(board.WorkFile("001.NDX"), Mbf(2) + "\x01" + Mbf(4) + "\x01" + Mbf(6) + "\x01" + Mbf(8) + "\x01");
  EXPECT_EQ(f.call.packet.nextBlockNumber, 10u);
  // the other messages' text is carried as stored
  std::string base = f.tmp.ReadFile("c/" + board.BaseFile(1));
  EXPECT_EQ(dat.substr(2 * 128, 128), base.substr(2 * 128, 128));
}

TEST_F(ConferenceScanTest, PersonalMailIsMarkedReceivedOnlyWhenThePacketIsDelivered) {
  // Two messages name the caller, one public and one private, one is group mail and one goes to
  // ALL. Three count as personal, but only the two by name are to be marked.
  board.WriteBase(1, {TestMessage(1, "JOHN CALLER", "MARY", ' '), TestMessage(2, "@USER@", "MARY", ' '),
                      TestMessage(3, "JOHN CALLER", "MARY", '*'), TestMessage(4, "ALL", "MARY", ' ')});
  f.call.host.privateReadLevel = 100;
  const std::string before = f.tmp.ReadFile("c/PCB/MSGS/CONF1");
  EXPECT_EQ(Scan(), 4);
  EXPECT_EQ(f.call.packet.personalTotal, 3);
  std::vector<PackedMessage> packed = Messages();
  ASSERT_EQ(packed.size(), 4u);
  EXPECT_EQ(packed[1].to, "JOHN CALLER              ");  // group mail gets the caller's name
  // The scan only records the marks: the base is as it was.
  EXPECT_EQ(f.tmp.ReadFile("c/PCB/MSGS/CONF1"), before);
  ASSERT_EQ(f.call.packets.receivedMarks.size(), 1u);
  // One base has marks, with messages 1 and 3 in it. The group message is left out because its
  // other addressees have yet to read it.
  EXPECT_EQ(f.call.packets.receivedMarks.begin()->second.size(), 2u);

  ApplyReceivedMarks(f.call);  // the packet was delivered
  EXPECT_TRUE(f.call.packets.receivedMarks.empty());
  MessageBaseReader base = OpenMessageBase(f.call.records, f.fs, "C:\\PCB\\MSGS\\CONF1");
  std::vector<MessageHeader> headers;
  // Reads until the index ends, so the headers below stand in the order of the base, with message
  // 1 at position 0.
  for (NextMessageResult r; (r = ReadNextMessageHeader(base)).kind != NextMessage::kEndOfIndex;) {
    headers.push_back(r.header);
  }
  ASSERT_EQ(headers.size(), 4u);
  // The new status depends on the old one: public mail goes from blank to a minus sign, private
  // mail from an asterisk to a plus sign.
  EXPECT_EQ(headers[0].status(), '-');
  // The date is stored as one number made of year, month and day, so 261222 is 22 December 2026.
  EXPECT_EQ(headers[0].receivedDate(), 261222);
  EXPECT_EQ(headers[0].receivedTime(), "12:00");
  EXPECT_EQ(headers[1].status(), ' ');  // group mail is not marked
  // The caller's name was put into the packet's copy only; the base keeps the group address for
  // others.
  EXPECT_EQ(headers[1].to(), "@USER@                   ");
  EXPECT_EQ(headers[2].status(), '+');
  EXPECT_EQ(headers[3].status(), ' ');
  EXPECT_EQ(headers[3].receivedDate(), 0);
}

// All four messages are read and none selected, so the index file must be gone although the scan
// did run, and the pointer moves to 4 so they are not read again.
TEST_F(ConferenceScanTest, EmptyConferenceIndexIsDeleted) {
  f.call.user.SetConferenceFlags(1, kConfSelected | kConfOnlyToYou);
  board.WriteBase(1, Numbered(1, 4, "BOB"));
  EXPECT_EQ(Scan(), 0);
  EXPECT_FALSE(board.WorkHas("001.NDX"));
  EXPECT_TRUE(f.call.user.WorkBit(WorkField::kScanned, 1));
  EXPECT_EQ(f.call.user.Pointer(1), 4);
}

// Message 1 is echo mail and passes, 2 is not echo mail, and 3 carries the caller's own tag and
// would only come back to where it was written. The packet also has its own heading and neither
// index file.
TEST_F(ConferenceScanTest, NetworkSysopGetsEchoMailWithoutIndexFiles) {
  f.call.user.tpa.SetNetSysop(true);
  f.call.state.nameCheckCode = 0x4242;
  std::vector<NewMessage> m = Numbered(1, 3);
  m[0].echo = true;
  m[2].echo = true;
  m[2].networkTag = 0x4242;  // created by the network sysop's own reply
  board.WriteBase(1, m);
  EXPECT_EQ(Scan(), 1);
  EXPECT_EQ(Numbers(Messages()), std::vector<int>{1});
  EXPECT_EQ(board.WorkFile("MESSAGES.DAT").substr(0, 38), "Tarnwick and Vorn, The Logical Choice!");
  EXPECT_FALSE(board.WorkHas("001.NDX"));
  EXPECT_FALSE(board.WorkHas("PERSONAL.NDX"));
}

// The caller sees the same text for both failures; the log alone tells whether the messages or
// their index could not be opened.
TEST_F(ConferenceScanTest, BaseThatCannotBeOpenedEndsTheCall) {
  struct Case {
    bool removeMessages;
    const char* logged;
  } cases[] = {{true, "Memory Error: InFile"}, {false, "Memory Error: InNdx"}};
  for (const Case& c : cases) {
    DoorFixture fx;
    ScanBoard b(fx);
    FakeCallerLine& line = fx.UseRemoteLine();
    b.WriteBase(1, Numbered(1, 3));
    if (c.removeMessages) {
      fx.fs.Delete("C:\\PCB\\MSGS\\CONF1");
    } else {
      fx.fs.Delete("C:\\PCB\\MSGS\\CONF1.NDX");
    }
    b.OpenPacket();
    // The scan ends the call instead of returning a count, so it has to run inside RunToEnd.
    EXPECT_EQ(fx.RunToEnd([&] { ScanConference(fx.call, 1, 10); }), 0);
    EXPECT_THAT(line.output(), HasSubstr("Error!!\r\nTarnwick Cannot Continue...\r\n"));
    EXPECT_THAT(fx.CallerLog(), HasSubstr(c.logged)) << c.logged;
  }
}

// The two extra scans are remembered for the call, not for the packet: a second packet with the
// same conference must not run them again.
TEST_F(ConferenceScanTest, FileAndBulletinScansRunOncePerCall) {
  f.call.config.conferences[1].fileMapLength = 1;
  f.call.config.conferences[1].bulletinMapLength = 1;
  f.call.user.tpa.SetNewFilesScan(true);
  f.call.user.tpa.SetBulletinScan(true);
  board.WriteBase(1, Numbered(1, 2));
  Scan();
  EXPECT_THAT(Output(), HasSubstr("Scanning New Files..."));
  EXPECT_THAT(Output(), HasSubstr("Scanning New Bulletins..."));
  EXPECT_TRUE(f.call.user.WorkBit(WorkField::kFilesScanned, 1));
  EXPECT_TRUE(f.call.packet.newFilesListed);

  f.line->TakeOutput();
  // Puts both messages back in reach, so the second scan has work to do and the missing lines
  // cannot be due to an empty conference.
  f.call.user.SetPointer(1, 0);
  Scan();
  EXPECT_THAT(Output(), Not(HasSubstr("Scanning")));
}

}  // namespace
}  // namespace tw
