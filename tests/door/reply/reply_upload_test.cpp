#include "door/reply/reply_upload.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include <functional>
#include <string>
#include <vector>

#include "door/download/pointer_file.h"
#include "platform/signals.h"
#include "shared/message_base_lock.h"
#include "test_support/reply_board.h"

namespace tw {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// A remote caller with a Zmodem default and the ZIP archiver; the fake
// protocol "receives" what the test puts in the work directory, and the fake
// archiver "unpacks" what the test says.
struct Uploads {
  Uploads() {
    DoorCall& call = b.f.call;
    call.config.protocols = {{"Z", "Zmodem", "sz -b #F#", "rz -b -R", "N"}};
    call.user.tpa.SetDefaultProtocol('Z');
    call.config.general.archivers[0] = {"ZIP", "7zz a", "7zz e -y"};
    call.config.general.repsForUploadCredit = 2;
    call.config.general.localUploadsDir = "C:\\UP\\";
    b.line.SetChildFds(5, 6);
    b.f.WriteUserFile();
  }
  std::string WorkPath(const std::string& name) const { return b.f.tmp.Path("c/TWORK/" + name); }
  void PutInWork(const std::string& name, const std::string& bytes) const {
    b.f.tmp.WriteFile("c/TWORK/" + name, bytes);
  }
  static std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }
  // The protocol brings the packet under this name; the archiver runs unpack.
  void Upload(std::function<void()> unpack, int unpackStatus = 0, const std::string& sentName = "TARNWICK.REP") {
    b.f.children.Script({0, "", [=, this](const ChildLaunch&) { PutInWork(sentName, "packet"); }});
    // The unpacking ends as soon as it has written: what unpack() does to
    // the line or the door happens after it (a child still running when
    // the caller hangs up is ended, as its failure).
    ChildScript unpacking{unpackStatus, "", [=](const ChildLaunch&) { unpack(); }};
    unpacking.polls = 0;
    b.f.children.Script(unpacking);
    exitCode = b.f.RunToEnd([&] { UploadReplies(b.f.call); });
  }
  void UnpackReplies(const std::vector<Reply>& replies) const {
    PutInWork("TARNWICK.MSG", Bytes(ReplyMessageFile("TARNWICK", replies)));
  }
  HostUserData Stored() {
    HostUserData stored = b.f.call.user;
    EXPECT_TRUE(ReadUserFile(b.f.fs, "C:\\PCB\\NODE1", stored).ok());
    return stored;
  }
  bool WorkEmpty() const {
    for (const char* n : {"TARNWICK.REP", "TARNWICK.MSG", "TARNWICK.PTR"})
      if (b.f.tmp.Exists("c/TWORK/" + std::string(n))) return false;
    return true;
  }
  std::string Out() const { return b.line.output(); }
  // The upload booked in USERS.SYS, then the call ended as for a lost carrier.
  void ExpectBookedThenEnded(int repliesSent, int messagesLeft, int inserted) {
    EXPECT_EQ(exitCode, 0);
    HostUserData stored = Stored();
    EXPECT_EQ(stored.tpa.RepliesSent(), repliesSent);
    EXPECT_EQ(stored.user.MessagesLeft(), messagesLeft);
    std::vector<std::string> log = b.LogLines();
    const std::string total = "Inserted Messages: " + std::to_string(inserted) + "  Dupes Killed: 0";
    auto at = std::find(log.begin(), log.end(), total);
    ASSERT_NE(at, log.end()) << total;
    EXPECT_NE(std::find(at, log.end(), "Lost Carrier..."), log.end());
  }

  ReplyBoard b;
  int exitCode = 0;
};

class UploadTest : public ::testing::Test, public Uploads {};

TEST_F(UploadTest, RepliesArePostedTheUploadBookedAndTheRecordWritten) {
  b.f.call.user.user.SetMessagesLeft(7);
  b.f.call.user.tpa.SetRepliesSent(3);
  Upload([&] { UnpackReplies({CallerReply(1, "One"), CallerReply(2, "Two")}); }, 0, "tarnwick.rep");
  EXPECT_EQ(exitCode, -1);  // the call goes on
  const auto& runs = b.f.children.runs();
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].argv, (std::vector<std::string>{"rz", "-b", "-R"}));
  EXPECT_EQ(runs[1].argv, (std::vector<std::string>{"7zz", "e", "-y", "tarnwick.rep"}));  // as it arrived
  EXPECT_EQ(runs[0].fileSizeLimit, kDefaultReplyLimitBytes);
  EXPECT_EQ(runs[1].fileSizeLimit, kDefaultReplyLimitBytes);
  EXPECT_EQ(b.Counts(1).high, 1);
  EXPECT_EQ(b.Counts(2).high, 1);
  HostUserData stored = Stored();
  EXPECT_EQ(stored.tpa.RepliesSent(), 4);
  EXPECT_EQ(stored.user.MessagesLeft(), 9);
  EXPECT_EQ(stored.user.Uploads(), 1);  // the fourth reply packet, two per upload credit
  EXPECT_TRUE(WorkEmpty());
  EXPECT_THAT(Out(), HasSubstr("Packet Received Successfully...\r\nUncompressing Packet..."));
  EXPECT_THAT(b.LogLines(), Contains("(U) TARNWICK.REP  Completed using Z"));
  EXPECT_THAT(b.LogLines(), Contains("Inserted Messages: 2  Dupes Killed: 0"));
}

// Another program holding a base's lock costs the upload one retry time, not
// one a reply: the base's other replies are skipped at once and counted.
TEST_F(UploadTest, ALockedBaseIsWaitedForOnceAndItsOtherRepliesCounted) {
  b.f.call.host.lockRetryTime = 30;
  DosFile other = OpenMessageFileForUpdate(b.f.fs, "C:\\PCB\\MSGS\\CONF1");
  ASSERT_FALSE(LockRegion(other.fd(), kBaseLockOffset, kBaseLockLength));
  std::vector<Reply> replies = {CallerReply(2, "Before")};
  for (int i = 0; i < 12; ++i) replies.push_back(CallerReply(1, "Held " + std::to_string(i)));
  replies.push_back(CallerReply(2, "After"));
  const uint32_t start = b.f.clock.Ticks();
  Upload([&] { UnpackReplies(replies); });
  const uint32_t waited = b.f.clock.Ticks() - start;
  EXPECT_GE(waited, LockRetryTicks(30));
  EXPECT_LT(waited, 2 * LockRetryTicks(30));
  EXPECT_EQ(b.Counts(1).high, 0);
  EXPECT_EQ(b.Counts(2).high, 2);
  EXPECT_EQ(exitCode, -1);
  const std::string out = Out();
  EXPECT_EQ(out.find("Lock Failed: "), out.rfind("Lock Failed: "));
  EXPECT_THAT(out, HasSubstr("Lock Failed: C:\\PCB\\MSGS\\CONF1\r\n"));
  EXPECT_THAT(out, HasSubstr("12 Replies to CONF1 Not Posted (Base Locked)\r\n"));
  EXPECT_THAT(out, HasSubstr("Inserted total of 2 Messages"));
  EXPECT_THAT(b.LogLines(), Contains("12 Replies to CONF1 Not Posted (Base Locked)"));
  EXPECT_EQ(Stored().tpa.RepliesSent(), 1);
}

TEST_F(UploadTest, APointerFileAloneRestoresThePointers) {
  for (int c = 0; c < 4; ++c) b.f.call.user.SetPointer(c, 100 + c);
  Upload([&] {
    std::string ptr;
    for (int32_t v : {5, 6, 7, 8}) ptr += std::string(reinterpret_cast<const char*>(&v), 4);
    PutInWork("tarnwick.ptr", ptr);
  });
  HostUserData stored = Stored();
  for (int c = 0; c < 4; ++c) EXPECT_EQ(stored.Pointer(c), 5 + c);
  EXPECT_EQ(stored.tpa.RepliesSent(), 0);  // nothing posted: no reply packet counted
  EXPECT_THAT(Out(), HasSubstr("Updating Pointers Using TARNWICK.PTR\r\n"));
  EXPECT_THAT(Out(), Not(HasSubstr("Error with Packet")));
}

TEST_F(UploadTest, WhatIsNotAPlainFileOrMatchesTwiceFailsThePacket) {
  struct Case {
    const char* what;
    std::function<void(Uploads&)> plant;
    std::string bad;
  } cases[] = {
      {"a symbolic link", [](Uploads& t) { symlink("/etc/passwd", t.WorkPath("LINK").c_str()); }, "LINK"},
      {"a link named as the replies",
       [](Uploads& t) {
         t.b.f.tmp.WriteFile("outside.msg", "x");
         unlink(t.WorkPath("TARNWICK.MSG").c_str());
         symlink(t.b.f.tmp.Path("outside.msg").c_str(), t.WorkPath("TARNWICK.MSG").c_str());
       },
       "TARNWICK.MSG"},
      {"a subdirectory", [](Uploads& t) { mkdir(t.WorkPath("SUB").c_str(), 0700); }, "SUB"},
      {"a FIFO", [](Uploads& t) { mkfifo(t.WorkPath("PIPE").c_str(), 0600); }, "PIPE"},
      {"a second name of a file",
       [](Uploads& t) {
         t.PutInWork("A.TXT", "x");
         link(t.WorkPath("A.TXT").c_str(), t.WorkPath("B.TXT").c_str());
       },
       "A.TXT"},
      {"a name with a path", [](Uploads& t) { t.PutInWork("..\\PCBOARD.SYS", "x"); }, "..\\PCBOARD.SYS"},
      {"case twins of TODOOR.EXT",
       [](Uploads& t) {
         t.PutInWork("TODOOR.EXT", "AREA 1 D\r\n");
         t.PutInWork("todoor.EXT", "AREA 1 D\r\n");
       },
       "todoor.EXT"},
      {"case twins of the replies",
       [](Uploads& t) {
         t.UnpackReplies({CallerReply(1, "One")});
         t.PutInWork("tarnwick.msg", "x");
       },
       "tarnwick.msg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Uploads t;
    t.Upload([&] {
      t.UnpackReplies({CallerReply(1, "One")});
      c.plant(t);
    });
    EXPECT_EQ(t.b.Counts(1).high, 0);
    EXPECT_THAT(t.b.LogLines(), Contains("Error with Packet, Bad Entry: " + c.bad)) << t.b.f.CallerLog();
    EXPECT_THAT(t.Out(), HasSubstr("Error with Packet!\a\a\r\nCannot Insert Messages\r\n\r\n"));
    EXPECT_TRUE(t.WorkEmpty());
    EXPECT_EQ(t.exitCode, -1);
  }
  EXPECT_TRUE(b.f.tmp.Exists("c/PCB/NODE1/USERS.SYS"));
}

// An extended reader's conference changes come in TODOOR.EXT, named in any
// case; they follow the control messages, and only a packet for this board
// makes them.
TEST_F(UploadTest, TodoorExtChangesTheSelectionAfterTheControlMessages) {
  const struct {
    const char* id;
    bool qwke;  // the board's QWKE setting: TODOOR.EXT counts either way
  } cases[] = {{"TARNWICK", true}, {"TARNWICK", false}, {"OTHERBBS", true}};
  for (const auto& c : cases) {
    const char* id = c.id;
    SCOPED_TRACE(std::string(id) + (c.qwke ? "" : ", QWKE = NO"));
    Uploads t;
    t.b.f.call.identity.qwke = c.qwke;
    t.b.f.call.user.SetConferenceFlags(1, kConfSelected);
    t.b.f.call.user.SetConferenceFlags(2, 0);
    Reply drop = CallerReply(2, "DROP");
    drop.to = "TARNWICK";
    Reply add = CallerReply(1, "ADD");
    add.to = "TARNWICK";
    t.Upload([&] {
      t.PutInWork("TARNWICK.MSG", Bytes(ReplyMessageFile(id, {drop, add})));
      t.PutInWork("todoor.ext", "AREA 1 D\r\nAREA 2 g\r\n");
    });
    HostUserData stored = t.Stored();
    const bool ours = std::string(id) == "TARNWICK";
    EXPECT_EQ(stored.ConferenceFlags(1), ours ? 0 : kConfSelected);
    EXPECT_EQ(stored.ConferenceFlags(2), ours ? kConfSelected | kConfOnlyToYou | kConfToAll : 0);
    if (ours) {
      EXPECT_THAT(t.Out(), HasSubstr("CONF2           Dropped...\r\nCONF1           Added...\r\n"
                                     "CONF1           Dropped...\r\nCONF2           Added for Yours and All...\r\n"
                                     "\r\nInserted total of 0 Messages..."));
    }
    EXPECT_FALSE(t.b.f.tmp.Exists("c/TWORK/todoor.ext"));
  }
}

TEST_F(UploadTest, AFailedUnpackPostsNothing) {
  Upload([&] { UnpackReplies({CallerReply(1, "Half")}); }, 2);
  EXPECT_EQ(b.Counts(1).high, 0);
  EXPECT_THAT(b.LogLines(), Contains("Error with Packet, UnCompress Failed: 2"));
  EXPECT_TRUE(WorkEmpty());
}

TEST_F(UploadTest, NeitherRepliesNorPointers) {
  Upload([&] { PutInWork("README.TXT", "hello"); });
  EXPECT_THAT(b.LogLines(), Contains("Error with Packet, No MSG file"));
  EXPECT_THAT(Out(), HasSubstr("Error with Packet!\a\a\r\nCannot Insert Messages\r\n\r\n"));
}

TEST_F(UploadTest, PacketsThatDoNotArriveAsOneReadableFile) {
  struct Case {
    const char* what;
    std::function<void(Uploads&)> arrive;
  } cases[] = {
      {"nothing", [](Uploads&) {}},
      {"another name", [](Uploads& t) { t.PutInWork("OTHER.REP", "x"); }},
      {"case twins",
       [](Uploads& t) {
         t.PutInWork("TARNWICK.REP", "x");
         t.PutInWork("tarnwick.rep", "y");
       }},
      {"a link", [](Uploads& t) { symlink("/etc/passwd", t.WorkPath("TARNWICK.REP").c_str()); }},
      {"a directory", [](Uploads& t) { mkdir(t.WorkPath("TARNWICK.REP").c_str(), 0700); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Uploads t;
    t.b.f.children.Script({0, "", [&](const ChildLaunch&) { c.arrive(t); }});
    t.b.f.RunToEnd([&] { UploadReplies(t.b.f.call); });
    EXPECT_EQ(t.b.f.children.runs().size(), 1u);  // nothing unpacked
    EXPECT_THAT(t.Out(), HasSubstr("\r\n\r\nError Receiving Packet!!\r\n\r\n"));
  }
}

TEST_F(UploadTest, TooMuchArrivingOrUnpackedPostsNothing) {
  b.f.call.identity.replyLimitBytes = 64 * 1024;
  // The receive brings more than the limit.
  b.f.children.Script({0, "", [&](const ChildLaunch&) { PutInWork("TARNWICK.REP", std::string(70000, 'x')); }});
  b.f.RunToEnd([&] { UploadReplies(b.f.call); });
  EXPECT_EQ(b.f.children.runs().size(), 1u);
  EXPECT_THAT(Out(), HasSubstr("Reply Packet Too Large: More than 65536 Bytes!"));
  EXPECT_THAT(Out(), HasSubstr("Error Receiving Packet!!"));
  EXPECT_TRUE(WorkEmpty());
  // Unpacking writes many small files.
  Upload([&] {
    UnpackReplies({CallerReply(1, "One")});
    for (int i = 0; i < 200; ++i) PutInWork("F" + std::to_string(i), "tiny");
  });
  EXPECT_EQ(b.Counts(1).high, 0);
  EXPECT_THAT(b.LogLines(), Contains("Reply Packet Too Large: More than 65536 Bytes"));
  EXPECT_TRUE(WorkEmpty());
}

// A receiver the door ends (here: past the child time limit) may leave part
// of the packet behind: that part is deleted and nothing is unpacked.
TEST_F(UploadTest, AReceiveTheDoorEndsIsDeletedAndNotUnpacked) {
  b.f.call.identity.childLimitMinutes = 1;
  ChildScript receive{0, "", [&](const ChildLaunch&) { PutInWork("TARNWICK.REP", "part of a packet"); }};
  receive.polls = 100;
  receive.eachPoll = [&](int) { b.f.clock.AdvanceSeconds(30); };
  b.f.children.Script(receive);
  exitCode = b.f.RunToEnd([&] { UploadReplies(b.f.call); });
  EXPECT_EQ(exitCode, -1);
  ASSERT_EQ(b.f.children.runs().size(), 1u);  // nothing unpacked
  EXPECT_TRUE(b.f.children.runs()[0].stopped);
  EXPECT_THAT(Out(), HasSubstr("\r\n\r\nError Receiving Packet!!\r\n\r\n"));
  EXPECT_THAT(b.LogLines(), Contains("(U) TARNWICK.REP  Aborted using Z"));
  EXPECT_TRUE(WorkEmpty());
}

// A hang-up or the host's SIGTERM while a reply waits for a held lock ends
// the wait at that retry: what is posted stays, every later reply tries its
// lock once, the upload is booked in USERS.SYS, then the call ends.
TEST(UploadEnd, AHangUpOrSigtermInALockWaitEndsTheWaitAndTheCallWithTheUploadBooked) {
  InstallTerminationHandlers();
  for (bool terminated : {false, true}) {
    for (int atCheck : {1, 3, 20}) {
      SCOPED_TRACE(std::string(terminated ? "SIGTERM" : "hang-up") + " at retry " + std::to_string(atCheck));
      Uploads u;
      u.b.f.call.host.lockRetryTime = 600;
      u.b.f.call.user.tpa.SetRepliesSent(4);
      DosFile other = OpenMessageFileForUpdate(u.b.f.fs, "C:\\PCB\\MSGS\\CONF1");
      ASSERT_FALSE(LockRegion(other.fd(), kBaseLockOffset, kBaseLockLength));
      // Only the lock wait asks for the carrier once the first reply is posted.
      int checks = 0;
      bool lost = false;
      u.b.line.SetCarrierCheck([&] {
        if (lost) return false;
        if (u.b.Counts(2).high == 0 || ++checks < atCheck) return true;
        if (terminated) {
          raise(SIGTERM);
          return true;
        }
        lost = true;
        return false;
      });
      const uint32_t start = u.b.f.clock.Ticks();
      u.Upload([&] {
        u.UnpackReplies({CallerReply(2, "Posted"), CallerReply(1, "Waits"), CallerReply(1, "Skipped"),
                         CallerReply(2, "Tried once"), CallerReply(3, "Tried once too")});
      });
      ClearTerminationRequest();
      // The retries up to the event, and a few seconds of transfer and logoff; the retry time is 10,920 ticks.
      EXPECT_LE(u.b.f.clock.Ticks() - start, MsToTicks(atCheck * kLockRetryIntervalMs) + 100);
      EXPECT_EQ(u.b.Counts(1).high, 0);
      EXPECT_EQ(u.b.Counts(2).high, 2);
      EXPECT_EQ(u.b.Counts(3).high, 1);
      u.ExpectBookedThenEnded(5, 3, 3);
      std::vector<std::string> log = u.b.LogLines();
      EXPECT_THAT(log, Contains("2 Replies to CONF1 Not Posted (Base Locked)"));
      if (terminated) {
        EXPECT_THAT(log, Contains("Stopped by the Host (SIGTERM)..."));
      }
    }
  }
}

// Hanging up or the host's SIGTERM while the replies are posted: the upload
// is finished and booked first, then the call ends as for a lost carrier.
TEST(UploadEnd, OnceUnpackedTheUploadRunsToItsEndThoughTheCallIsEnded) {
  InstallTerminationHandlers();
  for (bool terminated : {false, true}) {
    SCOPED_TRACE(terminated ? "SIGTERM" : "hang-up");
    Uploads u;
    u.Upload([&] {
      u.UnpackReplies({CallerReply(1, "One"), CallerReply(1, "Two"), CallerReply(2, "Three")});
      if (terminated) {
        raise(SIGTERM);
      } else {
        u.b.line.DropCarrier();
        u.b.line.HoldTxFree(0);  // the output can no longer leave
      }
    });
    ClearTerminationRequest();
    EXPECT_EQ(u.b.Counts(1).high, 2);
    EXPECT_EQ(u.b.Counts(2).high, 1);
    u.ExpectBookedThenEnded(1, 3, 3);
  }
}

TEST_F(UploadTest, ALocalLoginCopiesFromTheUploadsDirectory) {
  b.f.call.state.local = true;
  b.f.tmp.MakeDir("c/UP");
  b.f.tmp.WriteFile("c/UP/TARNWICK.REP", "packet");
  b.f.keyboard.PushText("\r");
  b.f.children.Script({0, "", [&](const ChildLaunch&) { UnpackReplies({CallerReply(1, "Local")}); }});
  b.f.RunToEnd([&] { UploadReplies(b.f.call); });
  ASSERT_EQ(b.f.children.runs().size(), 1u);  // no protocol
  EXPECT_EQ(b.Counts(1).high, 1);
  EXPECT_TRUE(b.f.tmp.Exists("c/UP/TARNWICK.REP"));  // copied, not moved

  // A typed directory that is no directory of a mapped drive is never read,
  // nor a packet that is no regular file (a directory, a FIFO).
  b.f.tmp.MakeDir("c/DIR/TARNWICK.REP");
  b.f.tmp.MakeDir("c/FIFO");
  ASSERT_EQ(mkfifo(b.f.tmp.Path("c/FIFO/TARNWICK.REP").c_str(), 0600), 0);
  for (const char* typed : {"/etc\r", "C:\\NOWHERE\r", "C:\\..\\..\r", "Q:\\\r", "C:\\DIR\r", "C:\\FIFO\r"}) {
    SCOPED_TRACE(typed);
    b.f.call.console().ClearLocalScreen();
    b.f.keyboard.PushText(typed);
    b.f.RunToEnd([&] { UploadReplies(b.f.call); });
    EXPECT_THAT(b.f.ScreenText(), HasSubstr("TARNWICK.REP Not Found..."));
  }
  EXPECT_EQ(b.f.children.runs().size(), 1u);
}

}  // namespace
}  // namespace tw
