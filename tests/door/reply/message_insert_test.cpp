/*
 * Checks how an uploaded reply becomes a message in a conference's base: the 128-byte header built
 * for it, the base files it is added to, and the refusals that must leave those files alone.
 * BuildHostHeaderTest calls BuildHostHeader directly and compares bytes. InsertMessageTest posts
 * whole replies through ReplyBoard and then reads back the message file, its index, the duplicate
 * index, the screen and the caller log. A ReplyPosting carries state from one reply to the next,
 * such as the count of duplicates, and is synced after the last one. Duplicate checking has to be
 * switched on with CheckDupes before a post that relies on it.
 */
#include "door/reply/message_insert.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "door/reply/reply_header.h"
#include "platform/record_lock.h"
#include "platform/text.h"
#include "shared/dupe_index.h"
#include "shared/mbf.h"
#include "shared/message_base_lock.h"
#include "test_support/reply_board.h"

namespace tw {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

// Brings a text to exactly n characters: shorter ones are filled up, longer ones are cut.
std::string Pad(std::string s, size_t n, char with = ' ') {
  s.resize(n, with);
  return s;
}

// Builds headers without touching a base. The fixed time makes the expected stamp 12-22-26
// followed directly by 14:05, as the two fields adjoin in the header.
class BuildHostHeaderTest : public ::testing::Test {
 protected:
  DoorFixture f;
  LocalTime now{2026, 12, 22, 14, 5, 0};
  // Goes through the encoded conference record, so the flags reach BuildHostHeader in the form in
  // which a conference file holds them.
  ConferenceInfo Conference(bool privateMessages, bool echo) {
    ConferenceRecordFields fields;
    fields.name = "ECHOES";
    fields.privateMessages = privateMessages;
    fields.echo = echo;
    return ConferenceInfo(EncodeConferenceRecord(fields));
  }
};

TEST_F(BuildHostHeaderTest, AnOrdinaryReplyByteForByte) {
  Reply r = CallerReply(2, "Re: The meeting");
  r.to = "MARY JONES";
  r.reference = "417";
  r.password = "SECRETPASSWORD";
  // A line of 127 characters and its end-of-line byte fill one 128-byte block, so three lines make
  // three blocks. The header counts itself as well, hence the \x04 in the expected bytes.
  r.lines = std::vector<std::string>(3, std::string(127, 'x'));  // three text blocks
  MessageHeader h = BuildHostHeader(f.call, 1234, HeaderOf(r), Conference(false, false), now);
  auto mbf = [](int32_t n) {
    auto b = LongToMbf(n);
    return std::string(b.begin(), b.end());
  };
  // The fields in file order: status, message number, number replied to, block count, date and
  // time, addressee, ten blanks, sender, subject, password, active flag and the closing bytes.
  // Both numbers are in the four-byte Microsoft binary format. Of the password SECRETPASSWORD ten
  // characters are kept, with two blanks after them.
  std::string expected = std::string(1, ' ') + mbf(1234) + mbf(417) + "\x04" + "12-22-2614:05" + Pad("MARY JONES", 25) +
                         std::string(10, ' ') + Pad("JOHN CALLER", 25) + Pad("Re: The meeting", 25) + "SECRETPASS" +
                         "  " + "\xE1" + " " + std::string(6, ' ');
  ASSERT_EQ(expected.size(), 128u);
  EXPECT_EQ(std::string(h.bytes.begin(), h.bytes.end()), expected);
}

TEST_F(BuildHostHeaderTest, NoEchoPrivateConferencesAndNetworkSysops) {
  struct Case {
    const char* what;
    std::string subject;
    bool privateConf, echo, netSysop;
    char status;
    // Removing NE: shortens the subject by three characters, which come back as blanks at the end:
    // 22 + 3 = 25. The prefix goes in any case and outside echo conferences too, but a blank after
    // the colon stays part of the subject.
    std::string storedSubject;
    char echoFlag;
  } cases[] = {
      {"echo conference", "Hello", false, true, false, ' ', Pad("Hello", 25), 'E'},
      {"NE: in upper case", "NE:Local only", false, true, false, ' ', Pad("Local only", 22) + "   ", ' '},
      {"ne: in lower case", "ne:Local only", false, true, false, ' ', Pad("Local only", 22) + "   ", ' '},
      {"Ne: mixed", "Ne: Hi", false, true, false, ' ', Pad(" Hi", 22) + "   ", ' '},
      {"NE: outside echo", "NE:Local", false, false, false, ' ', Pad("Local", 22) + "   ", ' '},
      {"private conference", "Hello", true, false, false, '*', Pad("Hello", 25), ' '},
      {"network sysop", "Hello", false, true, true, ' ', Pad("Hello", 25), 'E'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.call.user.tpa.SetNetSysop(c.netSysop);
    // This code must come back from networkTag() for either kind of caller. The value for an
    // ordinary caller, 0x2020, is two ASCII blanks.
    f.call.state.nameCheckCode = c.netSysop ? 0xBEEF : 0x2020;
    Reply r = CallerReply(1, c.subject);
    // The reply brings its own status, date, time and tag byte, so the checks below can tell what
    // is kept from what is replaced. A private conference turns the status into '*', whatever was
    // sent.
    r.status = '~';
    r.date = "03-04-98";
    r.time = "07:08";
    r.networkTag = '*';
    MessageHeader h = BuildHostHeader(f.call, 5, HeaderOf(r), Conference(c.privateConf, c.echo), now);
    EXPECT_EQ(h.status(), c.privateConf ? '*' : '~');
    // Bytes 83 to 107 are the 25 characters of the subject.
    EXPECT_EQ(std::string(h.bytes.begin() + 83, h.bytes.begin() + 108), c.storedSubject);
    EXPECT_EQ(h.echo(), c.echoFlag);
    // A network sysop's reply keeps its own date, time and tag byte.
    EXPECT_EQ(std::string(h.bytes.begin() + 10, h.bytes.begin() + 23), c.netSysop ? "03-04-9807:08" : "12-22-2614:05");
    EXPECT_EQ(h.bytes[127], c.netSysop ? '*' : ' ');
    EXPECT_EQ(h.networkTag(), c.netSysop ? 0xBEEF : 0x2020);
  }
}

TEST_F(BuildHostHeaderTest, TextsStopAtANulAndNumbersThatAreNone) {
  Reply r = CallerReply(1, "Sub");
  r.to = std::string("AB\0CD", 5);
  r.reference = "abc";
  MessageHeader h = BuildHostHeader(f.call, 1, HeaderOf(r), Conference(false, false), now);
  // The CD behind the NUL must not reach the base, and the remaining 23 bytes are NULs here, not
  // blanks.
  EXPECT_EQ(std::string(h.bytes.begin() + 23, h.bytes.begin() + 48), std::string("AB") + std::string(23, '\0'));
  // A reference that is not a number counts as no reference, stored as 0.
  EXPECT_EQ(h.replyTo(), 0);
}

// Holds one board and one posting, as for a single upload. Tests that loop over cases mostly build
// a fresh board for each, so that no case sees the messages or index entries of the one before.
class InsertMessageTest : public ::testing::Test {
 protected:
  ReplyBoard b;
  ReplyPosting posting;
  std::string Out() const { return b.line.output(); }
};

TEST_F(InsertMessageTest, AnEmptyBaseGetsMessageOneWithItsIndexEntryAtZero) {
  ASSERT_TRUE(b.Post(posting, CallerReply(1, "First!")));
  BaseCounts c = b.Counts(1);
  EXPECT_EQ(c.high, 1);
  EXPECT_EQ(c.low, 1);
  EXPECT_EQ(c.active, 1);
  // The index holds the record number plus one. Record 0 of the message file comes before the
  // first message, so that message's header is at record 1 and its entry reads 2.
  EXPECT_EQ(b.IndexValue(1, 1), 2);  // header at record 1
  EXPECT_EQ(b.Header(1, 1).number(), 1);
  EXPECT_EQ(TrimTrailingBlanks(b.Header(1, 1).subject()), "First!");
  EXPECT_THAT(Out(), HasSubstr("CONF1          ALL                       First!                   \r\n"));
  EXPECT_THAT(b.LogLines(), Contains("Message Left: CONF1 (1) # 1 thru Tarnwick"));
  // Conference 0 is logged as Main Board and without a number in parentheses, unlike the others.
  ASSERT_TRUE(b.Post(posting, CallerReply(0, "Main")));
  EXPECT_THAT(b.LogLines(), Contains("Message Left: Main Board # 1 thru Tarnwick"));
  // A conference the caller posts in is selected for the caller's own mail.
  EXPECT_EQ(b.f.call.user.ConferenceFlags(1), kConfSelected | kConfOnlyToYou);
}

TEST_F(InsertMessageTest, LowAndHighNumbersPlaceTheEntry) {
  std::vector<NewMessage> old;
  // Numbers that start at 101 show that an index position counts from the lowest message, not from
  // 1. Message 251 belongs at (251 - 101) * 4 = 600, which makes the file 604 bytes long.
  for (int n = 101; n <= 250; ++n) old.push_back(TestMessage(n));
  b.board.WriteBase(2, old);
  const size_t before = b.MessageFile(2).size();
  ASSERT_TRUE(b.Post(posting, CallerReply(2, "Next")));
  BaseCounts c = b.Counts(2);
  EXPECT_EQ(c.high, 251);
  EXPECT_EQ(c.low, 101);
  EXPECT_EQ(c.active, 151);
  EXPECT_EQ(b.f.tmp.ReadFile("c/" + b.board.BaseIndexFile(2)).size(), 604u);  // the entry at byte 600
  // The old file size in blocks is the record number of the new header, and the index adds one to
  // it.
  EXPECT_EQ(b.IndexValue(2, 251), static_cast<int32_t>(before / 128 + 1));
}

TEST_F(InsertMessageTest, AMessageFileWhoseLastBlockIsPartialGetsTheNextWholeBlock) {
  b.board.WriteBase(1, {TestMessage(1), TestMessage(2)});
  std::string file = b.MessageFile(1);
  // Counted before the stray bytes are added, so this is where the last whole message ends.
  const size_t records = file.size() / 128;
  b.f.tmp.WriteFile("c/" + b.board.BaseFile(1), file + std::string(50, 'z'));  // a killed append
  ASSERT_TRUE(b.Post(posting, CallerReply(1, "After")));
  // What the killed append left is cut: the message goes straight after the last one.
  EXPECT_EQ(b.IndexValue(1, 3), static_cast<int32_t>(records + 1));
  EXPECT_EQ(b.Header(1, 3).number(), 3);
  EXPECT_EQ(b.MessageFile(1).size() % 128, 0u);
}

// A duplicate index the door makes takes the base's mode and group, whatever
// the umask; one it did not make keeps its own mode.
TEST_F(InsertMessageTest, ADuplicateIndexTheDoorMakesTakesTheBasesModeAndGroup) {
  const std::string base = b.f.HostPath(b.board.BaseFile(1));
  // Set before anything is posted, because the door copies this mode to an index it has to make.
  ASSERT_EQ(chmod(base.c_str(), 0660), 0);
  struct stat baseStat;
  ASSERT_EQ(stat(base.c_str(), &baseStat), 0);
  b.CheckDupes(1, 30);
  // Under this mask a new file would lose its group rights, so 0660 can only come about if the
  // door sets the mode itself. The mask belongs to the whole process, which is why the old one is
  // put back at the end.
  const mode_t saved = umask(077);
  struct Case {
    const char* what;
    bool existing;
    bool expired;  // an expired entry: the index is rewritten through a temporary file
    mode_t mode;   // after the post
  } cases[] = {
      {"made by an append", false, false, 0660},
      {"there, appended to", true, false, 0604},
      {"there, rewritten", true, true, 0604},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string mdx = base + ".MDX";
    unlink(mdx.c_str());
    if (c.existing) {
      // With 30 days kept, an entry 100 days old has expired and makes the post rewrite the index;
      // one from today stays, and the post appends to it. Mode 0604 differs both from the base's
      // 0660 and from what the mask would leave, so a lost mode shows.
      b.WriteDupes(1, c.expired ? std::vector<DupeEntry>{{static_cast<uint16_t>(b.Today() - 100), 1}}
                                : std::vector<DupeEntry>{{b.Today(), 1}});
      ASSERT_EQ(chmod(mdx.c_str(), 0604), 0);
    }
    ReplyPosting fresh;
    ASSERT_TRUE(b.Post(fresh, CallerReply(1, "Mode " + std::to_string(++n))));
    struct stat st;
    ASSERT_EQ(stat(mdx.c_str(), &st), 0);
    // The mask takes off the file type bits that stat reports together with the permissions.
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    EXPECT_EQ(st.st_gid, baseStat.st_gid);
  }
  umask(saved);
}

TEST_F(InsertMessageTest, ALockHeldPastTheRetryTimeSkipsTheReplyAndLeavesNoDuplicateEntry) {
  b.CheckDupes(1, 30);
  b.f.call.host.lockRetryTime = 3;  // a single-node board still takes the lock
  // The other node is played by a second open of the same message file. Its lock has to hold off
  // the post even though both belong to one process.
  DosFile other = OpenMessageFileForUpdate(b.f.fs, "C:\\PCB\\MSGS\\CONF1");
  ASSERT_FALSE(LockRegion(other.fd(), kBaseLockOffset, kBaseLockLength));
  const std::string before = b.MessageFile(1);
  const uint32_t start = b.f.clock.Ticks();
  EXPECT_FALSE(b.Post(posting, CallerReply(1, "Blocked")));
  // Three seconds of retrying at 18 whole clock ticks a second make 54, so giving up sooner fails
  // here.
  EXPECT_GE(b.f.clock.Ticks() - start, 54u);
  EXPECT_EQ(b.MessageFile(1), before);
  // An entry left behind by the failed post would make the same reply a duplicate when it is sent
  // again, and it would never get in.
  EXPECT_TRUE(b.Dupes(1).empty());
  EXPECT_THAT(Out(), HasSubstr("(33:10:2:2) Error Has Occured During LOCK!\r\nLock Failed: C:\\PCB\\MSGS\\CONF1\r\n"));
  EXPECT_THAT(b.LogLines(), Contains("(33:10:2:2) Error Has Occured During LOCK!"));
  EXPECT_THAT(b.LogLines(), Contains("Lock Failed: C:\\PCB\\MSGS\\CONF1"));
  // Sent again once the other node has let go, it posts.
  ASSERT_FALSE(UnlockRegion(other.fd(), kBaseLockOffset, kBaseLockLength));
  // A new posting stands for a later upload of the same reply.
  ReplyPosting again;
  EXPECT_TRUE(b.Post(again, CallerReply(1, "Blocked")));
  EXPECT_EQ(b.Dupes(1).size(), 1u);
}

TEST_F(InsertMessageTest, FilesThatCannotBeOpenedForPostingSkipTheReply) {
  struct Case {
    const char* what;
    std::function<void(ReplyBoard&)> spoil;
    const char* logged;
  } cases[] = {
      {"no index", [](ReplyBoard& r) { std::remove(r.f.HostPath(r.board.BaseIndexFile(1)).c_str()); },
       "Error Opening File: FpNdx"},
      {"no message file", [](ReplyBoard& r) { std::remove(r.f.HostPath(r.board.BaseFile(1)).c_str()); },
       "Error Opening File: MsgFile"},
      {"shorter than a block",
       [](ReplyBoard& r) { r.f.tmp.WriteFile("c/" + r.board.BaseFile(1), std::string(100, 0)); },
       "Error Opening File: MsgFile"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyBoard r;
    ReplyPosting p;
    r.CheckDupes(1, 30);
    c.spoil(r);
    // In one case the spoiling has removed the message file, so there is nothing to read; an empty
    // string then also skips the comparison below.
    const std::string before = r.f.tmp.Exists("c/" + r.board.BaseFile(1)) ? r.MessageFile(1) : "";
    EXPECT_FALSE(r.Post(p, CallerReply(1, "Lost?")));
    EXPECT_THAT(r.LogLines(), Contains(c.logged));
    if (!before.empty()) {
      // The file of 100 bytes must be neither filled up nor cut by the attempt.
      EXPECT_EQ(r.MessageFile(1), before);
    }
    EXPECT_TRUE(r.Dupes(1).empty());
  }
}

TEST_F(InsertMessageTest, RightsSenderAndKilledRepliesAsStored) {
  struct Case {
    const char* what;
    bool sysop, netSysop;
    int conference;
    std::string from;
    // 0xE2 marks a reply as killed, and not even its rightful sender gets it posted.
    uint8_t active;
    bool posted;
  } cases[] = {
      {"the caller", false, false, 1, "JOHN CALLER", 0xE1, true},
      {"sender in another case", false, false, 1, "John Caller", 0xE1, true},
      {"another sender", false, false, 1, "MARY JONES", 0xE1, false},
      {"a network sysop's relayed reply", false, true, 1, "MARY JONES", 0xE1, true},
      {"a conference not usable", false, false, 3, "JOHN CALLER", 0xE1, false},
      {"the sysop anywhere as anyone", true, false, 3, "MARY JONES", 0xE1, true},
      {"killed", false, false, 1, "JOHN CALLER", 0xE2, false},
      {"no such conference", true, false, 9, "JOHN CALLER", 0xE1, false},
      {"a negative conference", true, false, -999, "JOHN CALLER", 0xE1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyBoard r;
    ReplyPosting p;
    // Conference 3 exists but is closed to this caller, unlike 9 and -999, which do not exist. The
    // sysop gets past the first kind of refusal but not the second.
    r.f.call.user.ClearWorkBit(WorkField::kUsable, 3);
    r.f.call.state.sysopCaller = c.sysop;
    r.f.call.user.tpa.SetNetSysop(c.netSysop);
    Reply reply = CallerReply(c.conference, "Who?");
    reply.from = c.from;
    reply.activeFlag = c.active;
    EXPECT_EQ(r.Post(p, reply), c.posted);
    // Only conferences 0 to 3 have a base whose counts can be read.
    if (c.conference >= 0 && c.conference < 4) {
      EXPECT_EQ(r.Counts(c.conference).high, c.posted ? 1 : 0);
    }
    // Refusals print nothing.
    if (!c.posted) {
      EXPECT_EQ(r.line.output(), "");
    }
  }
}

TEST_F(InsertMessageTest, TheSameReplyTwiceIsADuplicateAndLeavesTheIndexAsItWas) {
  b.CheckDupes(1, 30);
  ASSERT_TRUE(b.Post(posting, CallerReply(1, "Twice")));
  const std::vector<DupeEntry> after = b.Dupes(1);
  ASSERT_EQ(after.size(), 1u);
  EXPECT_EQ(after[0].day, b.Today());
  // The entry recorded by the first post must already count for the next reply of the same upload.
  EXPECT_FALSE(b.Post(posting, CallerReply(1, "Twice")));
  EXPECT_EQ(posting.dupesKilled, 1);
  // A refused duplicate adds no second entry and does not renew the day of the first.
  EXPECT_EQ(b.Dupes(1), after);
  EXPECT_EQ(b.Counts(1).high, 1);
  EXPECT_THAT(Out(), HasSubstr("CONF1          ALL                       DUPLICATE!\a\r\n"));
  // With another tag line it is still the same reply.
  EXPECT_FALSE(b.Post(posting, CallerReply(1, "Twice", {"Hello there.", "--- Reader 2.0"})));
  // Without duplicate checking it posts.
  b.f.call.config.conferences[1].SetFlag(kConfCheckDupes, false);
  EXPECT_TRUE(b.Post(posting, CallerReply(1, "Twice")));
}

TEST_F(InsertMessageTest, ExpiredEntriesAreDroppedOnceAndOldDatedOnesBehindARetainedOneStay) {
  b.CheckDupes(1, 30);
  const uint16_t t = b.Today();
  // Dropping works from the front and stops at the first entry still within the 30 days. Days t-60
  // and t-40 go, t-20 stops it, and t-70 stays although it is older than both that went.
  b.WriteDupes(1, {{static_cast<uint16_t>(t - 60), 1},
                   {static_cast<uint16_t>(t - 40), 2},
                   {static_cast<uint16_t>(t - 20), 3},
                   {static_cast<uint16_t>(t - 70), 4}});
  ASSERT_TRUE(b.Post(posting, CallerReply(1, "One")));
  std::vector<DupeEntry> now = b.Dupes(1);
  ASSERT_EQ(now.size(), 3u);  // the entries of days t-60 and t-40 are gone
  EXPECT_EQ(now[0], (DupeEntry{static_cast<uint16_t>(t - 20), 3}));
  EXPECT_EQ(now[1], (DupeEntry{static_cast<uint16_t>(t - 70), 4}));
  EXPECT_EQ(now[2].day, t);
  // The next reply of the upload appends.
  ASSERT_TRUE(b.Post(posting, CallerReply(1, "Two")));
  // The front entry is now t-20, so nothing expires and the three entries gain a fourth.
  EXPECT_EQ(b.Dupes(1).size(), 4u);
}

TEST_F(InsertMessageTest, AFutureDatedReplyCountsAsTodays) {
  b.CheckDupes(1, 30);
  const uint16_t t = b.Today();
  // Entries expire by the day of the reply being checked. If a reply dated years ahead were taken
  // at its word, both of these would look older than 30 days and be dropped.
  const std::vector<DupeEntry> kept = {{static_cast<uint16_t>(t - 20), 3}, {static_cast<uint16_t>(t - 5), 4}};
  b.WriteDupes(1, kept);
  // A date years ahead, the day after the board's today, and one that is no date at all: each is
  // recorded under today.
  for (const char* date : {"12-31-29", "12-23-26", "99-99-99"}) {
    SCOPED_TRACE(date);
    Reply r = CallerReply(1, std::string("Dated ") + date);
    r.date = date;
    ASSERT_TRUE(b.Post(posting, r));
    EXPECT_EQ(b.Dupes(1).back().day, t);
  }
  std::vector<DupeEntry> now = b.Dupes(1);
  ASSERT_EQ(now.size(), 5u);
  EXPECT_EQ(now[0], kept[0]);
  EXPECT_EQ(now[1], kept[1]);
}

TEST_F(InsertMessageTest, AnIndexOfMoreThanTenThousandEntriesIsReadWholeAndKeptWhole) {
  b.CheckDupes(1, 255);
  Reply reply = CallerReply(1, "Deep");
  std::vector<uint8_t> encoded = EncodeReply(reply);
  // The first 128 bytes of the encoded reply are its header; the hash takes the text after them
  // and gets the names and the subject separately.
  const uint32_t hash = DupeHash(reply.to, reply.from, reply.subject, std::span<const uint8_t>(encoded).subspan(128));
  std::vector<DupeEntry> many;
  // The one matching hash sits at position 11000, where reading just the first 10000 entries would
  // miss it. The others are numbered from 0x10000 so that they differ from each other.
  for (uint32_t i = 0; i < 12000; ++i) many.push_back({b.Today(), i == 11000 ? hash : 0x10000 + i});
  b.WriteDupes(1, many);
  EXPECT_FALSE(b.Post(posting, reply));  // found past the first 10000
  ASSERT_TRUE(b.Post(posting, CallerReply(1, "Shallow")));
  // 12000 entries and the one new post: the duplicate added nothing, and no old entry was lost
  // when the index was written.
  EXPECT_EQ(b.Dupes(1).size(), 12001u);
}

// Readers write other bytes there (0xE3 at the active flag, a status of their
// own): what is posted is always active and carries a status of the host's.
TEST_F(InsertMessageTest, StatusAndActiveBytesAreTheHostsOwn) {
  struct Case {
    char sent;
    uint8_t active;
    char posted;
    // The caller is told only when a status is unknown and is therefore made private. A plus sign
    // also ends up as '*', but as a known code it passes without a word.
    bool toldPrivate;
  } cases[] = {
      {' ', 0xE1, ' ', false}, {'*', 0xE1, '*', false}, {'~', 0xE3, '~', false}, {'%', 0x00, '%', false},
      {'#', ' ', '#', false},  {'-', 0xE1, ' ', false}, {'+', 0xE1, '*', false}, {'`', 0xE1, '~', false},
      {'^', 0xE1, '%', false}, {'$', 0xE1, '#', false}, {'X', 0xE1, '*', true},  {'\0', 0xE3, '*', true},
      {'\x1b', 0xE1, '*', true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "status " << int(c.sent) << " active " << int(c.active));
    ReplyBoard r;
    ReplyPosting p;
    Reply reply = CallerReply(1, "Status");
    reply.status = c.sent;
    reply.activeFlag = c.active;
    ASSERT_TRUE(r.Post(p, reply));
    MessageHeader h = r.Header(1, 1);
    EXPECT_EQ(h.status(), c.posted);
    // 0x00, 0xE3 and a blank in the sent flag all become the active mark.
    EXPECT_EQ(h.bytes[msghdr::kActiveFlag], kMessageActive);
    EXPECT_EQ(r.line.output().find("(Private)") != std::string::npos, c.toldPrivate) << r.line.output();
  }
}

TEST_F(InsertMessageTest, AReplyWithoutTextPostsOneTextBlock) {
  b.CheckDupes(1, 30);
  ASSERT_TRUE(b.Post(posting, CallerReply(1, "Empty", {})));
  MessageHeader h = b.Header(1, 1);
  EXPECT_EQ(h.blockCount(), 2);
  const std::string file = b.MessageFile(1);
  // One record ahead of the messages, the message's header and one block of text. That block holds
  // a single end-of-line byte, filled up with blanks.
  ASSERT_EQ(file.size(), 3u * 128);
  EXPECT_EQ(file.substr(256), "\xE3" + std::string(127, ' '));
  // The duplicate check sees the reply as sent: sent again, it is one.
  EXPECT_FALSE(b.Post(posting, CallerReply(1, "Empty", {})));
  EXPECT_EQ(posting.dupesKilled, 1);
}

// A group address reaches every caller of the levels it names: only those
// who may address the whole conference may send one.
TEST_F(InsertMessageTest, GroupAddressesByCallerKind) {
  struct Case {
    const char* what;
    bool sysop, netSysop, confSysop;
    int level;
    std::string to;
    std::vector<std::string> lines;
    bool posted;
  } cases[] = {
      {"a caller to @USER@", false, false, false, 20, "@USER@", {"Hi"}, false},
      {"a caller to a level range", false, false, false, 20, "@0-255", {"Hi"}, false},
      {"an addressee from a text line", false, false, false, 20, "ALL", {"To: @USER@", "Hi"}, false},
      {"a caller at the sysop level", false, false, false, 100, "@USER@", {"Hi"}, true},
      {"a caller with the added level", false, false, false, 90, "@USER@", {"Hi"}, true},
      {"the conference's sysop", false, false, true, 20, "@USER@", {"Hi"}, true},
      {"the sysop", true, false, false, 20, "@0-255", {"Hi"}, true},
      {"a network sysop", false, true, false, 20, "@USER@", {"Hi"}, true},
      {"an at sign later in the name", false, false, false, 20, "JOHN@HOME", {"Hi"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyBoard r;
    ReplyPosting p;
    // With an added level of 10 in conference 1, a caller at 90 reaches the sysop level of 100
    // there, while one at 20 only gets to 30.
    r.f.call.host.sysopLevel = 100;
    r.board.conferences[1].addedLevel = 10;
    r.board.WriteConferences();
    r.f.call.user.user.SetSecurityLevel(static_cast<int16_t>(c.level));
    r.f.call.user.SetHostBit(HostField::kConferenceSysop, 1, c.confSysop);
    r.f.call.state.sysopCaller = c.sysop;
    r.f.call.user.tpa.SetNetSysop(c.netSysop);
    // Cleared first, because a successful post selects the conference: flags still at 0 afterwards
    // show that the refusal came before that step.
    r.f.call.user.SetConferenceFlags(1, 0);
    r.CheckDupes(1, 30);
    Reply reply = CallerReply(1, "To everyone", c.lines);
    reply.to = c.to;
    EXPECT_EQ(r.Post(p, reply), c.posted);
    EXPECT_EQ(r.Counts(1).high, c.posted ? 1 : 0);
    if (!c.posted) {
      // Refused before anything is selected or written.
      EXPECT_EQ(r.f.call.user.ConferenceFlags(1), 0);
      EXPECT_TRUE(r.Dupes(1).empty());
      // A To: line at the start of the text overrides the addressee in the header, so the refusal
      // has to name @USER@ and not ALL.
      const std::string to = c.lines[0].starts_with("To: ") ? c.lines[0].substr(4) : c.to;
      EXPECT_THAT(r.line.output(), HasSubstr("CONF1          " + Pad(to, 25) + " NOT ALLOWED!\a\r\n"));
      EXPECT_THAT(r.LogLines(), Contains("Group Address Refused: " + to + " (1)"));
    }
  }
}

// The full fields reach the base; the duplicate check stays on what was sent.
TEST_F(InsertMessageTest, LongFieldsArePostedAndTheDuplicateCheckSeesTheReplyAsSent) {
  b.CheckDupes(1, 30);
  const std::string subject = "A subject that runs well past the header field";
  // The header has room for 25 characters of the subject, so the full one travels as the first
  // text line. The From: line tries to name another sender.
  Reply reply = CallerReply(1, subject.substr(0, 25), {"Subject: " + subject, "From: SYSOP", "", "Body"});
  ASSERT_TRUE(b.Post(posting, reply));
  MessageHeader h = b.Header(1, 1);
  EXPECT_EQ(h.subject(), subject.substr(0, 25));
  EXPECT_EQ(TrimTrailingBlanks(h.from()), "JOHN CALLER");
  // The subject line stays in the posted text, but the From: line is gone and the header still
  // names the caller. The length is 9 for the label, the subject itself, two end-of-line bytes,
  // and 5 for Body with its own.
  EXPECT_EQ(b.MessageFile(1).substr(256, subject.size() + 16), "Subject: " + subject + "\xE3\xE3" + "Body\xE3");
  std::vector<uint8_t> encoded = EncodeReply(reply);
  // Hashed over the text as it was sent, From: line included, although that line was not posted.
  // Hashing the posted text instead would give another value, and the entry would not match.
  const uint32_t hash = DupeHash(Pad(reply.to, 25), Pad(reply.from, 25), Pad(reply.subject, 25),
                                 std::span<const uint8_t>(encoded).subspan(128));
  ASSERT_EQ(b.Dupes(1).size(), 1u);
  EXPECT_EQ(b.Dupes(1)[0].hash, hash);
  EXPECT_FALSE(b.Post(posting, reply));
}

TEST_F(InsertMessageTest, EverythingPostedIsFlushedOnceAtTheEnd) {
  b.CheckDupes(1, 30);
  ASSERT_TRUE(b.Post(posting, CallerReply(1, "A")));
  ASSERT_TRUE(b.Post(posting, CallerReply(2, "B")));
  // One posting covers both conferences, so a single call at the end answers for both; the result
  // must be empty.
  EXPECT_TRUE(posting.Sync(b.f.fs).empty());
}

}  // namespace
}  // namespace tw
