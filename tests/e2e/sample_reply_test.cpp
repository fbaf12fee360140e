// The sample reply packet that mkboard leaves for a local login, taken by the
// real door's U from the local uploads directory, unpacked by 7zz and posted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/door_run.h"
#include "platform/text.h"
#include "shared/message_header.h"
#include "shared/user_file.h"
#include "test_support/base_check.h"
#include "test_support/pty_session.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint8_t kSelection = kConfSelected | kConfOnlyToYou | kConfToAll;

const MessageHeader* Numbered(const BaseCheck& base, int32_t number) {
  for (const MessageHeader& h : base.messages) {
    if (h.number() == number) return &h;
  }
  return nullptr;
}

struct SampleCase {
  const char* what;
  bool usedDoorBefore;
  int pausesBeforeMenu;  // a caller new to the door is shown the news too
  int replyIn, postIn, added;
};

TEST(SampleReplyPacket, ULocalLoginPostsTheRepliesAndAddsTheConference) {
  if (!HaveProgram("7zz")) GTEST_SKIP() << "needs 7zz";
  const SampleCase cases[] = {
      // Every conference the caller may use is selected: Private Mail, only for
      // the caller's own mail, becomes selected for all.
      {"has used the door", true, 1, 0, 1, 3},
      {"new to the door", false, 2, 0, 1, 2},
  };
  for (const SampleCase& c : cases) {
    SCOPED_TRACE(c.what);
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    o.usedDoorBefore = c.usedDoorBefore;
    o.sampleReply = true;
    DoorRun run(o, /*remote=*/false);
    ASSERT_EQ(run.layout.sampleReply, run.layout.driveC + "/PCB/LOCALUP/DEMOBBS.REP") << run.layout.summary;
    ASSERT_TRUE(std::filesystem::is_regular_file(run.layout.sampleReply));
    EXPECT_THAT(run.layout.summary, HasSubstr("Sample reply packet for U: C:\\PCB\\LOCALUP\\DEMOBBS.REP"))
        << run.layout.summary;
    std::vector<BaseCheck> before;
    for (const BoardConference& bc : run.layout.conferences) before.push_back(CheckMessageBase(bc.messageBaseHost));
    HostUserData user;
    ASSERT_TRUE(run.ReadStoredUser(user));
    ASSERT_NE(user.ConferenceFlags(c.added) & kSelection, kConfSelected);

    // The screen is painted cell by cell, so only single words can be looked for.
    PtySession& door = run.Start();
    ASSERT_TRUE(door.WaitFor("Continue?")) << door.Output();
    for (int pause = 1; pause < c.pausesBeforeMenu; ++pause) ASSERT_TRUE(run.Type("\r", "Continue?"));
    ASSERT_TRUE(run.Type("\r", "Command?")) << door.SinceMark();
    ASSERT_TRUE(run.Type("u\r", "Where", 15000)) << door.SinceMark();
    ASSERT_TRUE(run.Type("\r", "Inserted", 15000)) << door.SinceMark();
    ASSERT_TRUE(door.WaitFor("Continue?"));
    ASSERT_TRUE(run.Type("\r", "Command?"));
    door.Send("g\r");
    EXPECT_EQ(door.Wait(15000), 0);
    EXPECT_THAT(run.CallerLog(), HasSubstr("Inserted Messages: 2  Dupes Killed: 0")) << run.CallerLog();

    // The reply answers a real message to the caller, in its conference.
    const BaseCheck replied = CheckMessageBase(run.layout.conferences[static_cast<size_t>(c.replyIn)].messageBaseHost);
    ASSERT_TRUE(replied.ok());
    ASSERT_EQ(replied.counts.high, before[static_cast<size_t>(c.replyIn)].counts.high + 1);
    const MessageHeader& reply = replied.messages.back();
    const MessageHeader* answered = Numbered(before[static_cast<size_t>(c.replyIn)], reply.replyTo());
    ASSERT_NE(answered, nullptr) << reply.replyTo();
    EXPECT_EQ(TrimTrailingBlanks(answered->to()), run.layout.callerName);
    EXPECT_EQ(TrimTrailingBlanks(reply.to()), TrimTrailingBlanks(answered->from()));
    EXPECT_EQ(TrimTrailingBlanks(reply.from()), run.layout.callerName);
    EXPECT_EQ(TrimTrailingBlanks(reply.subject()), "RE: " + TrimTrailingBlanks(answered->subject()));

    // The new message to ALL, in another conference.
    const BaseCheck posted = CheckMessageBase(run.layout.conferences[static_cast<size_t>(c.postIn)].messageBaseHost);
    ASSERT_EQ(posted.counts.high, before[static_cast<size_t>(c.postIn)].counts.high + 1);
    EXPECT_EQ(TrimTrailingBlanks(posted.messages.back().to()), "ALL");
    EXPECT_EQ(TrimTrailingBlanks(posted.messages.back().subject()), "Hello from offline");

    // The control message was not posted anywhere; it added the conference.
    for (size_t n = 0; n < before.size(); ++n) {
      if (static_cast<int>(n) == c.replyIn || static_cast<int>(n) == c.postIn) continue;
      EXPECT_EQ(CheckMessageBase(run.layout.conferences[n].messageBaseHost).counts.high, before[n].counts.high) << n;
    }
    ASSERT_TRUE(run.ReadStoredUser(user));
    EXPECT_EQ(user.ConferenceFlags(c.added) & kSelection, kConfSelected);
  }
}

// mkboard itself: a local login gets the packet unless asked not to, or when
// the archiver is missing, which the summary says.
TEST(SampleReplyPacket, MkboardWritesOneOnlyForALocalLoginWithTheArchiver) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    const char* path;  // nullptr: the test's own PATH
    bool made;
    const char* said;  // in the summary; nullptr: nothing about a reply packet
  };
  const Case cases[] = {
      {"local login", {}, nullptr, true, "Sample reply packet for U: C:\\PCB\\LOCALUP\\DEMOBBS.REP"},
      {"--no-sample-reply", {"--no-sample-reply"}, nullptr, false, nullptr},
      {"remote call", {"--remote"}, nullptr, false, nullptr},
      {"no 7zz on PATH", {}, "/nonexistent", false, "No sample reply packet for U: 7zz is not on PATH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.made && !HaveProgram("7zz")) continue;
    TempDir tmp;
    std::vector<std::string> argv = {"mkboard", "--dir", tmp.Path("board"), "--conferences", "5", "--messages", "12"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::map<std::string, std::string> env;
    if (c.path) env["PATH"] = c.path;
    PtySession mkboard(argv, env, tmp.root());
    ASSERT_EQ(mkboard.Wait(30000), 0) << mkboard.Output();
    const std::string uploads = tmp.Path("board/c/PCB/LOCALUP");
    EXPECT_EQ(std::filesystem::exists(uploads + "/DEMOBBS.REP"), c.made) << mkboard.Output();
    if (!c.made) {
      EXPECT_TRUE(std::filesystem::is_empty(uploads));
    }
    if (c.said) {
      EXPECT_THAT(mkboard.Output(), HasSubstr(c.said)) << mkboard.Output();
    } else {
      EXPECT_THAT(mkboard.Output(), Not(HasSubstr("reply packet"))) << mkboard.Output();
    }
  }
}

}  // namespace
}  // namespace tw
