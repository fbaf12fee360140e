#include "door/reply/reply_import.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "door/reply/reply_headers_file.h"
#include "test_support/reply_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::string Block(const std::string& start, char fill = ' ') {
  std::string b = start;
  b.resize(128, fill);
  return b;
}

TEST(ReplyBoardIdTest, MatchesOnlyTheWholeIdentifier) {
  struct Case {
    std::string block;
    std::string id;
    bool match;
  } cases[] = {
      {Block("DEMOBBS"), "DEMOBBS", true},
      {Block("demobbs"), "DEMOBBS", true},
      {Block("DemoBbs"), "DEMOBBS", true},
      {Block(std::string("DEMOBBS\0junk", 12), '\0'), "DEMOBBS", true},
      {Block("DEMOBBS"), "DEMO", false},  // a packet for DEMOBBS is not one for DEMO
      {Block("DEMOBBS2"), "DEMOBBS", false},
      {Block("DEMO"), "DEMOBBS", false},
      {Block(" DEMOBBS"), "DEMOBBS", false},
      {std::string(128, 'X'), std::string(128, 'x'), true},  // the end of the block ends the field
      {Block(""), "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block.substr(0, 12) + " for " + c.id);
    EXPECT_EQ(ReplyBoardIdMatches(c.block, c.id), c.match);
  }
}

class ImportRepliesTest : public ::testing::Test {
 protected:
  ReplyBoard b;
  void WriteMsg(const std::vector<uint8_t>& bytes) {
    b.f.tmp.WriteFile("c/TWORK/TARNWICK.MSG", std::string(bytes.begin(), bytes.end()));
  }
  int Import() { return ImportReplies(b.f.call, "TARNWICK.MSG"); }
  std::string Out() const { return b.line.output(); }
};

TEST_F(ImportRepliesTest, PostsRepliesAppliesControlMessagesAndReports) {
  Reply control = CallerReply(2, "ADD");
  control.to = "TARNWICK";
  WriteMsg(ReplyMessageFile("TARNWICK", {CallerReply(1, "One"), control, CallerReply(1, "Two"),
                                         CallerReply(2, "Three", std::vector<std::string>(40, std::string(70, 'w')))}));
  EXPECT_EQ(Import(), 3);
  EXPECT_EQ(b.Counts(1).high, 2);
  EXPECT_EQ(b.Counts(2).high, 1);
  EXPECT_EQ(b.Header(2, 1).blockCount(), 1 + (40 * 71 + 127) / 128);
  EXPECT_THAT(Out(), HasSubstr("Conf           To                        Subject\r\n"));
  EXPECT_THAT(Out(), HasSubstr("CONF2           Added...\r\n"));
  EXPECT_THAT(Out(), HasSubstr("\r\nInserted total of 3 Messages...\r\n\r\n"));
  auto log = b.LogLines();
  EXPECT_EQ(log.back(), "Inserted Messages: 3  Dupes Killed: 0");
}

TEST_F(ImportRepliesTest, APacketForAnotherBoardPostsNothing) {
  for (const char* id : {"OTHERBBS", "TARNWICKX", "TARN"}) {
    SCOPED_TRACE(id);
    WriteMsg(ReplyMessageFile(id, {CallerReply(1, "One")}));
    EXPECT_EQ(Import(), 0);
    EXPECT_EQ(b.Counts(1).high, 0);
    EXPECT_EQ(b.LogLines().back(), "Error with Packet, Wrong BBS_ID");
    EXPECT_THAT(Out(), HasSubstr("Error with Packet\a\a\r\nCannot Insert Messages...\r\n\r\n"));
  }
  WriteMsg({});
  EXPECT_EQ(Import(), 0);
  EXPECT_EQ(b.LogLines().back(), "Error with Packet, Wrong BBS_ID");
}

TEST_F(ImportRepliesTest, OnlyTheHeaderBlock) {
  WriteMsg(ReplyMessageFile("tarnwick", {}));
  EXPECT_EQ(Import(), 0);
  EXPECT_THAT(Out(), HasSubstr("Inserted total of 0 Messages...\r\n\r\n"));
  EXPECT_EQ(b.LogLines().back(), "Inserted Messages: 0  Dupes Killed: 0");
}

TEST_F(ImportRepliesTest, NoFieldOfAHostileHeaderPutsTheReaderOutOfStep) {
  struct Case {
    const char* what;
    Reply bad;
    const char* shown;  // the line the caller sees for it, "" for none
    int posted;         // of "Before", the bad one and "After"
  };
  auto with = [](auto change) {
    Reply r = CallerReply(1, "Bad");
    change(r);
    return r;
  };
  const Case cases[] = {
      {"conference not a number", with([](Reply& r) { r.conferenceField = "one"; }), "", 2},
      {"conference negative", with([](Reply& r) { r.conference = -5; }), "", 2},
      {"conference past the table", with([](Reply& r) { r.conference = 4000; }), "", 2},
      // Without a count the header goes alone, and its text block is no header either.
      {"count 0", with([](Reply& r) { r.blocksField = "0"; }), "BAD HEADER!", 2},
      {"count negative", with([](Reply& r) { r.blocksField = "-3"; }), "BAD HEADER!", 2},
      {"count not a number", with([](Reply& r) { r.blocksField = "xyz"; }), "BAD HEADER!", 2},
      {"count past the end", with([](Reply& r) { r.blocksField = "9999"; }), "TOO LONG!", 1},
      {"more blocks than the host byte", with([](Reply& r) { r.lines.assign(300, std::string(127, 'x')); }),
       "TOO LONG!", 2},
      {"date of no day", with([](Reply& r) { r.date = "13-32-ab"; }), "", 3},
      {"month 0", with([](Reply& r) { r.date = "00-10-26"; }), "", 3},
      {"control bytes and a NUL in the addressee", with([](Reply& r) { r.to = std::string("A\x1b[2J\0B", 7); }), "", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReplyBoard r;
    r.CheckDupes(1, 30);
    std::vector<uint8_t> file =
        ReplyMessageFile("TARNWICK", {CallerReply(1, "Before"), c.bad, CallerReply(1, "After")});
    r.f.tmp.WriteFile("c/TWORK/TARNWICK.MSG", std::string(file.begin(), file.end()));
    EXPECT_EQ(ImportReplies(r.f.call, "TARNWICK.MSG"), c.posted);
    const std::string out = r.line.output();
    EXPECT_THAT(r.Header(1, 1).subject(), HasSubstr("Before"));
    if (c.posted > 1) {
      EXPECT_THAT(r.Header(1, c.posted).subject(), HasSubstr("After"));
    }
    if (*c.shown) {
      EXPECT_THAT(out, HasSubstr(std::string(c.shown) + "\a\r\n")) << out;
    }
    EXPECT_THAT(out, Not(HasSubstr("\x1b[2J")));  // nothing of a control sequence reaches the caller
  }
}

// The host header counts blocks in one byte: 255 is the longest reply that
// posts, and one block more is refused alone, the replies around it still post.
TEST_F(ImportRepliesTest, TheLongestReplyIsTheHostHeadersByte) {
  struct Case {
    int blocks;  // header block included
    bool posts;
  } cases[] = {{254, true}, {255, true}, {256, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.blocks);
    ReplyBoard r;
    // A line of 127 characters and its ending fill one block.
    Reply longReply = CallerReply(1, "Long", std::vector<std::string>(c.blocks - 1, std::string(127, 'x')));
    ASSERT_EQ(EncodeReply(longReply).size(), static_cast<size_t>(c.blocks) * 128);
    std::vector<uint8_t> file =
        ReplyMessageFile("TARNWICK", {CallerReply(1, "Before"), longReply, CallerReply(1, "After")});
    r.f.tmp.WriteFile("c/TWORK/TARNWICK.MSG", std::string(file.begin(), file.end()));
    EXPECT_EQ(ImportReplies(r.f.call, "TARNWICK.MSG"), c.posts ? 3 : 2);
    const std::string out = r.line.output();
    EXPECT_EQ(out.find("TOO LONG!") != std::string::npos, !c.posts) << out;
    if (c.posts) {
      EXPECT_THAT(r.Header(1, 2).subject(), HasSubstr("Long"));
      EXPECT_EQ(r.Header(1, 2).blockCount(), c.blocks);
      EXPECT_THAT(r.Header(1, 3).subject(), HasSubstr("After"));
    } else {
      EXPECT_THAT(r.Header(1, 2).subject(), HasSubstr("After"));
    }
  }
}

// HEADERS.DAT names a reply by the byte offset of its header block, counted
// by the walk that reads the file, so a reply skipped whole keeps the later
// ones matched.
TEST_F(ImportRepliesTest, HeadersDatSectionsFollowTheWalk) {
  Reply first = CallerReply(1, "First");
  Reply skipped = CallerReply(1, "Skipped", std::vector<std::string>(300, std::string(127, 'x')));
  Reply last = CallerReply(1, "Last");
  const size_t lastAt = 128 + EncodeReply(first).size() + EncodeReply(skipped).size();
  const std::string firstSubject = "The first reply's subject, in full length";
  const std::string lastSubject = "The last reply's subject, also in full length";
  char section[32];
  std::snprintf(section, sizeof section, "[%06zX]", lastAt);  // upper case, leading zeros
  std::string headers = "[80]\r\nSubject: " + firstSubject + "\r\n" + section + "\r\nSubject = " + lastSubject + "\r\n";
  std::string why;
  std::optional<ReplyHeadersFile> file = ReplyHeadersFile::Parse(headers, why);
  ASSERT_TRUE(file) << why;
  WriteMsg(ReplyMessageFile("TARNWICK", {first, skipped, last}));
  EXPECT_EQ(ImportReplies(b.f.call, "TARNWICK.MSG", &*file), 2);
  EXPECT_THAT(Out(), HasSubstr("TOO LONG!"));
  EXPECT_EQ(b.Header(1, 1).subject(), firstSubject.substr(0, 25));
  EXPECT_EQ(b.Header(1, 2).subject(), lastSubject.substr(0, 25));
  const std::string base = b.MessageFile(1);
  EXPECT_NE(base.find("Subject: " + lastSubject + "\xE3\xE3Hello there.\xE3"), std::string::npos);
}

TEST_F(ImportRepliesTest, AReplyFileThatCannotBeReadFailsThePacketNotTheCall) {
  EXPECT_EQ(Import(), 0);  // there is none
  EXPECT_EQ(b.LogLines().back(), "Memory Error: InFile");
  EXPECT_THAT(Out(), HasSubstr("Error with Packet!\a\a\r\nCannot Insert Messages\r\n\r\n"));
}

// The total is told only once the posts are on the disk: a file that cannot
// be flushed (a duplicate index that is /dev/null takes the writes, not the
// fdatasync) gives the error line in its place, and nothing is undone.
TEST_F(ImportRepliesTest, AFlushThatFailsIsReportedInsteadOfTheTotal) {
  b.CheckDupes(1, 30);
  ASSERT_EQ(symlink("/dev/null", b.f.HostPath(b.board.BaseFile(1) + ".MDX").c_str()), 0);
  WriteMsg(ReplyMessageFile("TARNWICK", {CallerReply(1, "One"), CallerReply(2, "Two")}));
  EXPECT_EQ(Import(), 2);
  EXPECT_EQ(b.Counts(1).high, 1);
  EXPECT_EQ(b.Counts(2).high, 1);
  EXPECT_THAT(Out(), Not(HasSubstr("Inserted total")));
  EXPECT_THAT(Out(), HasSubstr("Error Saving Messages to Disk!!\a\a\r\n"));
  std::vector<std::string> log = b.LogLines();
  EXPECT_NE(std::find(log.begin(), log.end(), "Error Saving to Disk: C:\\PCB\\MSGS\\CONF1.MDX"), log.end())
      << testing::PrintToString(log);
  EXPECT_EQ(log.back(), "Inserted Messages: 2  Dupes Killed: 0");
}

}  // namespace
}  // namespace tw
