// The U command end to end: the real door on a pty as a remote caller, its
// real receiver (rz) and archiver (7zz), and the real ZMODEM sender (sz) on
// the test's side of the line.
#include <sys/stat.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "board/reply_packet.h"
#include "e2e/door_run.h"
#include "platform/text.h"
#include "shared/dupe_index.h"
#include "shared/mbf.h"
#include "shared/message_base.h"
#include "shared/message_header.h"
#include "shared/user_file.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

// Signs the replies built here and is compared with the from field of posted headers, so it has to
// be the name of the board's logged-in caller.
constexpr char kCaller[] = "ROSA MARTINEZ";
constexpr int kMain = 0, kProgramming = 2, kNewcomers = 4;  // conference 2 checks for duplicates

// Creates missing parent directories first, so a name such as SUB/INNER.TXT works, and replaces
// whatever the file held before.
void WriteAll(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// Builds a reply that should post as it stands: today's date, addressed to ALL, with one line of
// text unless the test gives its own.
Reply From(int conference, std::string subject, std::vector<std::string> lines = {"A reply from the test."}) {
  Reply r;
  r.conference = conference;
  r.from = kCaller;
  r.to = "ALL";
  r.subject = std::move(subject);
  r.lines = std::move(lines);
  r.date = TodaysReplyDate();
  return r;
}

// A command to the door in the form of a reply: the addressee is the door's name, the subject is
// the command word, the conference is the one to change, and the body is empty.
Reply Control(int conference, std::string subject) {
  Reply r = From(conference, std::move(subject), {});
  r.to = "TARNWICK";
  return r;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// Gives each test its own board with a door process waiting at the command prompt. Upload starts
// and ends at that prompt, so a test can send several packets in one call. The checks read the
// board's files from disk afterwards, independently of what the door displayed.
class ReplyUpload : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also keeps the test body from running, which matters because run is still null
    // at this point.
    if (!HaveProgram("sz") || !HaveProgram("rz") || !HaveProgram("7zz")) GTEST_SKIP() << "needs lrzsz and 7zz";
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    run = std::make_unique<DoorRun>(o);
    // A small limit, so that a packet of many small files passes it.
    std::string cfg = run->layout.boardIdentity;
    // Appended before the door is started, so the limit is in place from its first read. The old
    // text is read in full before WriteAll truncates the same file.
    WriteAll(cfg, ReadHostFile(cfg) + "REPLYLIMIT = 262144\n");
    board = BoardFiles(run->layout);
    PtySession& door = run->Start();
    ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
    ASSERT_TRUE(run->Type("\r", kPrompt));
  }

  // A reply packet in a directory of its own, packed by 7zz from the files
  // given (a name with a slash makes a subdirectory); plant adds what a
  // file map cannot say before packing.
  std::string MakeRep(const std::string& label, const std::map<std::string, std::string>& files,
                      const std::function<void(const std::string&)>& plant = nullptr) {
    // The label keeps packets apart, so one test can build many before sending the first. The
    // archive goes to out, not src, because 7zz packs all of src and would otherwise find its own
    // output there.
    std::string src = run->tmp.Path("rep-" + label + "/src");
    std::string out = run->tmp.Path("rep-" + label + "/out");
    fs::create_directories(src);
    fs::create_directories(out);
    for (const auto& [name, bytes] : files) WriteAll(src + "/" + name, bytes);
    if (plant) plant(src);
    // With -snl a symbolic link is stored as a link instead of as the contents of its target,
    // which the link case depends on. The archive is named DEMOBBS.REP whatever it holds, since
    // that is the name Upload sends.
    std::string cmd = "cd '" + src + "' && 7zz a -tzip -snl -bso0 -bsp0 '" + out + "/DEMOBBS.REP' . >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return out;
  }
  // The id goes only into the message file; the file names stay DEMOBBS. A foreign id therefore
  // tests the check of the contents, not of the name.
  std::string MessageRep(const std::string& label, const std::vector<Reply>& replies,
                         const std::string& id = "DEMOBBS") {
    return MakeRep(label, {{"DEMOBBS.MSG", Bytes(ReplyMessageFile(id, replies))}});
  }
  // U, then sz on the caller's side; what the door said up to the pause.
  std::string Upload(const std::string& dir) {
    // Uses EXPECT throughout because gtest's ASSERT macros need a function returning void.
    PtySession& door = *run->door;
    EXPECT_TRUE(run->Type("u\r", kTransferReady, 15000)) << door.SinceMark();
    door.Mark();
    // Success is expected even for packets the door refuses: the transfer itself completes, and
    // the refusal follows when the door examines the file.
    EXPECT_EQ(door.RunPeer({"sz", "-b", "DEMOBBS.REP"}, dir), 0);
    EXPECT_TRUE(door.WaitFor(kPause, 30000)) << door.SinceMark();
    // Taken before the pause is answered, so the text runs from the start of the transfer to the
    // pause and leaves out the next prompt.
    std::string said = door.SinceMark();
    EXPECT_TRUE(run->Type("\r", kPrompt));
    return said;
  }

  // Reads the message base anew on each call, so a saved result is a snapshot to compare later
  // uploads with.
  BaseCounts Counts(int c) const {
    std::string file = ReadHostFile(run->layout.conferences[static_cast<size_t>(c)].messageBaseHost);
    return ParseBaseHeader(reinterpret_cast<const uint8_t*>(file.data()));
  }
  // The header of message n, through the index.
  MessageHeader Header(int c, int32_t n) const {
    // The index holds one 4-byte MBF number per message, starting at counts.low, and its value is
    // a 1-based number of a 128-byte record. With low 1, message 3 is at index offset 8; if that
    // entry says 10, the header starts at byte 9 * 128 = 1152.
    const std::string base = run->layout.conferences[static_cast<size_t>(c)].messageBaseHost;
    std::string file = ReadHostFile(base), index = ReadHostFile(base + ".NDX");
    BaseCounts counts = Counts(c);
    MessageHeader h;
    size_t at = static_cast<size_t>(n - counts.low) * 4;
    if (at + 4 > index.size()) return h;
    int32_t record = MbfToLong(reinterpret_cast<const uint8_t*>(index.data() + at));
    // Record 1 is the base's own header, so a message cannot start before record 2. A bad entry
    // yields a default header, which then fails the caller's comparisons instead of reading
    // outside the file.
    if (record < 2 || static_cast<size_t>(record) * 128 > file.size()) return h;
    std::memcpy(h.bytes.data(), file.data() + static_cast<size_t>(record - 1) * 128, 128);
    return h;
  }
  HostUserData Stored() {
    HostUserData user;
    EXPECT_TRUE(run->ReadStoredUser(user));
    return user;
  }
  // A work directory that was removed altogether counts as empty too.
  bool WorkDirEmpty() const {
    std::string work = run->layout.driveC + "/TWORK";
    return !fs::exists(work) || fs::is_empty(work);
  }

  std::unique_ptr<DoorRun> run;
  DosFileSystem board;
};

TEST_F(ReplyUpload, PostsWithNumbersHeadersAndIndexThenRefusesTheSameAgain) {
  const BaseCounts mainBefore = Counts(kMain), progBefore = Counts(kProgramming);
  const HostUserData userBefore = Stored();
  std::string dupes = MessageRep("dupes", {From(kProgramming, "Re: The compiler"),
                                           From(kProgramming, "NE: Local only", {"Line one", "Line two"})});
  std::string said = Upload(dupes);
  EXPECT_THAT(said, HasSubstr("Inserted total of 2 Messages...")) << said;

  BaseCounts prog = Counts(kProgramming);
  EXPECT_EQ(prog.high, progBefore.high + 2);
  EXPECT_EQ(prog.active, progBefore.active + 2);
  MessageHeader first = Header(kProgramming, progBefore.high + 1);
  EXPECT_EQ(first.number(), progBefore.high + 1);
  EXPECT_EQ(TrimTrailingBlanks(first.from()), kCaller);
  EXPECT_EQ(TrimTrailingBlanks(first.subject()), "Re: The compiler");
  EXPECT_TRUE(first.IsEcho());  // Programming is an echo conference
  MessageHeader second = Header(kProgramming, progBefore.high + 2);
  EXPECT_EQ(TrimTrailingBlanks(second.subject()), " Local only");
  EXPECT_FALSE(second.IsEcho());
  EXPECT_EQ(second.blockCount(), 2);

  HostUserData user = Stored();
  EXPECT_EQ(user.tpa.RepliesSent(), userBefore.tpa.RepliesSent() + 1);
  EXPECT_EQ(user.user.MessagesLeft(), userBefore.user.MessagesLeft() + 2);
  std::string log = run->CallerLog();
  EXPECT_THAT(log, HasSubstr("(U) DEMOBBS.REP  Completed using Z"));
  EXPECT_THAT(log,
              HasSubstr("Message Left: Programming (2) # " + std::to_string(progBefore.high + 1) + " thru Tarnwick"));
  EXPECT_THAT(log, HasSubstr("Inserted Messages: 2  Dupes Killed: 0"));
  EXPECT_EQ(ReadDupeIndex(board, "C:\\PCB\\MSGS\\PROG.MDX").entries.size(), 2u);
  EXPECT_TRUE(WorkDirEmpty());

  // The same packet again: both refused.
  said = Upload(dupes);
  EXPECT_THAT(said, HasSubstr("Programming    ALL                       DUPLICATE!")) << said;
  EXPECT_THAT(said, HasSubstr("Inserted total of 0 Messages...\r\nNumber of Dupes Killed: 2")) << said;
  EXPECT_EQ(Counts(kProgramming).high, prog.high);
  EXPECT_EQ(Stored().tpa.RepliesSent(), user.tpa.RepliesSent());  // nothing posted: not counted

  // A conference without duplicate checking takes it.
  said = Upload(MessageRep("main", {From(kMain, "Hello everyone")}));
  EXPECT_EQ(Counts(kMain).high, mainBefore.high + 1);
  EXPECT_THAT(run->CallerLog(), HasSubstr("Message Left: Main Board # " + std::to_string(mainBefore.high + 1)));
}

TEST_F(ReplyUpload, ControlMessagesAndAPointerFileChangeTheCallersSelection) {
  // As readers send them: ADD and DROP to the door's name. Support (1) is
  // forced, and a control message drops it for the rest of the call all the same.
  std::string said =
      Upload(MessageRep("control", {Control(kNewcomers, "ADD"), Control(kProgramming, "DROP"), Control(1, "DROP")}));
  HostUserData user = Stored();
  EXPECT_EQ(user.ConferenceFlags(kNewcomers) & (kConfSelected | kConfOnlyToYou | kConfToAll), kConfSelected);
  EXPECT_EQ(user.ConferenceFlags(kProgramming) & kConfSelected, 0);
  EXPECT_EQ(user.ConferenceFlags(1) & kConfSelected, 0);
  EXPECT_THAT(said, HasSubstr("Programming     Dropped...\r\nSupport         Dropped...")) << said;

  // A packet with only a pointer file.
  std::string ptr;
  for (int c = 0; c < user.header.conferenceAreas; ++c) {
    int32_t v = 3 + c;
    ptr.append(reinterpret_cast<const char*>(&v), 4);
  }
  said = Upload(MakeRep("pointers", {{"DEMOBBS.PTR", ptr}}));
  EXPECT_THAT(said, HasSubstr("Updating Pointers Using DEMOBBS.PTR")) << said;
  EXPECT_THAT(said, Not(HasSubstr("Error with Packet")));
  user = Stored();
  for (int c = 0; c < user.header.conferenceAreas; ++c) EXPECT_EQ(user.Pointer(c), 3 + c) << c;
}

// A reply packet that Debian's MultiMail 0.52 wrote for a packet of the demo
// board: a reply to message 17 of Support, then Programming dropped and
// Newcomers added as its area list does it (DROP and ADD to TARNWICK).
TEST_F(ReplyUpload, APacketFromMultiMailPostsAndChangesTheSelection) {
  const BaseCounts before = Counts(1);
  std::string dir = run->tmp.Path("multimail");
  fs::create_directories(dir);
  fs::copy_file(std::string(TW_SOURCE_DIR) + "/tests/e2e/data/multimail-0.52.rep", dir + "/DEMOBBS.REP");
  std::string said = Upload(dir);
  EXPECT_THAT(said, HasSubstr("Support        SUSAN BAKER               Re: Ratio question")) << said;
  EXPECT_THAT(said, HasSubstr("Programming     Dropped..."));
  EXPECT_THAT(said, HasSubstr("Newcomers       Added..."));
  EXPECT_THAT(said, HasSubstr("Inserted total of 1 Messages..."));
  MessageHeader h = Header(1, before.high + 1);
  EXPECT_EQ(TrimTrailingBlanks(h.to()), "SUSAN BAKER");
  EXPECT_EQ(TrimTrailingBlanks(h.from()), kCaller);
  EXPECT_EQ(TrimTrailingBlanks(h.subject()), "Re: Ratio question");
  EXPECT_EQ(h.replyTo(), 17);
  EXPECT_EQ(h.blockCount(), 7);
  HostUserData user = Stored();
  EXPECT_EQ(user.ConferenceFlags(kProgramming) & kConfSelected, 0);
  EXPECT_EQ(user.ConferenceFlags(kNewcomers) & (kConfSelected | kConfOnlyToYou | kConfToAll), kConfSelected);
}

// As SlyMail writes a reply on a UTF-8 terminal: the header's subject cut at
// 25 bytes, the full one only in HEADERS.DAT (here in lower case), the text
// in UTF-8.
TEST_F(ReplyUpload, AUtf8ReplyWithHeadersDatPostsTheFullSubjectInCp437) {
  const BaseCounts before = Counts(kMain);
  const std::string subject = "Meeting notes for the Saturday club evening";  // 43 characters
  Reply r =
      From(kMain, subject.substr(0, 25),
           {"\u65E5\u672C\u8A9E\u306E\u30C6\u30AD\u30B9\u30C8", "Caf\u00E9 \u2014 \u201Cclub\u201D \u2500\u2524"});
  const std::string headers = "[80]\r\nUtf8: true\r\nSubject: " + subject + "\r\nTo: ALL\r\nSender: SYSOP\r\n\r\n";
  std::string said =
      Upload(MakeRep("slymail", {{"DEMOBBS.MSG", Bytes(ReplyMessageFile("DEMOBBS", {r}))}, {"headers.dat", headers}}));
  EXPECT_THAT(said, HasSubstr("Inserted total of 1 Messages...")) << said;
  MessageHeader h = Header(kMain, before.high + 1);
  EXPECT_EQ(h.subject(), subject.substr(0, 25));
  EXPECT_EQ(TrimTrailingBlanks(h.from()), kCaller);
  const std::string file = ReadHostFile(run->layout.conferences[kMain].messageBaseHost);
  const std::string text = "Subject: " + subject + "\xE3\xE3" + "????????\xE3" + "Caf\x82 - \"club\" \xC4\xB4\xE3";
  EXPECT_NE(file.find(text), std::string::npos);
  EXPECT_EQ(h.blockCount(), 1 + (text.size() + 127) / 128);
}

// A reader that takes the lines at the top of a text as fields would show
// this reply as the sysop's: the line goes, and the next packet carries the
// caller as its sender.
TEST_F(ReplyUpload, AFromLineNeverChangesTheSender) {
  const BaseCounts before = Counts(kMain);
  Reply forged = From(kMain, "Forged?", {"From: SYSOP", "", "Trust me."});
  // The caller's own messages come back, and only the new one is new in Main.
  Upload(MessageRep("forged", {forged, Control(kMain, "OWN ON"), Control(kMain, "ADD -1")}));
  ASSERT_EQ(Counts(kMain).high, before.high + 1);
  PtySession& door = *run->door;
  ASSERT_TRUE(run->Type("d\r", "[Y]es, [N]o, [G]oodbye When Done? ", 15000)) << door.SinceMark();
  ASSERT_TRUE(run->Type("y\r", kTransferReady, 30000)) << door.SinceMark();
  std::string got = run->tmp.Path("forged-got");
  door.Mark();
  EXPECT_EQ(ReceiveWithRz(door, got), 0);
  ASSERT_TRUE(door.WaitFor("Download was Successful!", 30000)) << door.SinceMark();
  std::string unpacked = Unpack(got + "/DEMOBBS.QWK", run->tmp.Path("forged-qwk"));
  ASSERT_FALSE(unpacked.empty());
  const std::string dat = ReadHostFile(unpacked + "/MESSAGES.DAT");
  bool found = false;
  for (size_t at = 128; at + 128 <= dat.size();) {
    const std::string block = dat.substr(at, 128);
    const int blocks = std::max(1, std::atoi(block.substr(116, 6).c_str()));
    if (TrimTrailingBlanks(block.substr(71, 25)) == "Forged?") {
      found = true;
      EXPECT_EQ(TrimTrailingBlanks(block.substr(46, 25)), kCaller);
      EXPECT_EQ(dat.substr(at + 128, 10), "Trust me.\xE3");
    }
    at += static_cast<size_t>(blocks) * 128;
  }
  EXPECT_TRUE(found);
}

TEST_F(ReplyUpload, HostilePacketsPostNothingAndTheDoorGoesOn) {
  const BaseCounts before = Counts(kMain);
  const std::string msg = Bytes(ReplyMessageFile("DEMOBBS", {From(kMain, "Should not post")}));
  struct Case {
    const char* what;
    std::string dir;
    const char* said;
    const char* logged;
  };
  std::string damaged = MessageRep("damaged", {From(kMain, "Damaged", std::vector<std::string>(200, "text text"))});
  {
    // One byte changed inside the stored data: the entry fails its CRC.
    std::string rep = ReadHostFile(damaged + "/DEMOBBS.REP");
    rep[rep.size() / 3] ^= 0x55;
    WriteAll(damaged + "/DEMOBBS.REP", rep);
  }
  std::map<std::string, std::string> many{{"DEMOBBS.MSG", msg}};
  for (int i = 0; i < 600; ++i) many["F" + std::to_string(i)] = "x";
  const Case cases[] = {
      {"another board", MessageRep("other", {From(kMain, "Elsewhere")}, "OTHERBBS"), "Error with Packet",
       "Error with Packet, Wrong BBS_ID"},
      {"a board whose id starts with ours", MessageRep("longer", {From(kMain, "Longer")}, "DEMOBBSX"),
       "Error with Packet", "Error with Packet, Wrong BBS_ID"},
      {"a link",
       MakeRep("link", {{"DEMOBBS.MSG", msg}},
               [](const std::string& src) { symlink("/etc/passwd", (src + "/PASSWD").c_str()); }),
       "Cannot Insert Messages", "Error with Packet, Bad Entry: PASSWD"},
      {"a subdirectory", MakeRep("sub", {{"DEMOBBS.MSG", msg}, {"SUB/INNER.TXT", "x"}}), "Cannot Insert Messages",
       "Error with Packet, Bad Entry: SUB"},
      {"a damaged entry", damaged, "Cannot Insert Messages", "Error with Packet, UnCompress Failed: 2"},
      {"case twins", MakeRep("twins", {{"DEMOBBS.MSG", msg}, {"demobbs.msg", msg}}), "Cannot Insert Messages",
       "Error with Packet, Bad Entry: "},
      {"many small files", MakeRep("many", many), "Reply Packet Too Large", "Reply Packet Too Large"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string said = Upload(c.dir);
    EXPECT_THAT(said, HasSubstr(c.said)) << said;
    EXPECT_THAT(run->CallerLog(), HasSubstr(c.logged));
    EXPECT_EQ(Counts(kMain).high, before.high);
    EXPECT_TRUE(WorkDirEmpty());
    // Nothing landed beside the work directory.
    EXPECT_FALSE(fs::exists(run->layout.driveC + "/PASSWD"));
    EXPECT_FALSE(fs::exists(run->layout.driveC + "/INNER.TXT"));
  }
  ASSERT_TRUE(run->Type("g\r", "Thanks for Calling, "));
  EXPECT_EQ(run->door->Wait(), 0);
}

// An entry name is the caller's text: a line end in it must not start a line
// of its own in the sysop's log, nor an escape act on the sysop's terminal.
TEST_F(ReplyUpload, AnEntryNameCannotWriteIntoTheCallerLog) {
  const std::string msg = Bytes(ReplyMessageFile("DEMOBBS", {From(kMain, "Should not post")}));
  const std::string forged = "\r\n01-04-27 (08:00) FORGED LINE\x1b[2J";
  std::string dir = MakeRep("forged", {{"DEMOBBS.MSG", msg}}, [&](const std::string& src) {
    symlink("/etc/passwd", (src + "/" + forged).c_str());
  });
  const size_t logBefore = run->CallerLog().size();
  std::string said = Upload(dir);
  EXPECT_THAT(said, HasSubstr("Cannot Insert Messages")) << said;
  std::string log = run->CallerLog().substr(logBefore);
  EXPECT_THAT(log, HasSubstr("Error with Packet, Bad Entry:   01-04-27 (08:00) FORGED")) << log;
  EXPECT_EQ(log.size() % 64, 0u) << log;
  for (size_t i = 0; i < log.size(); ++i) {
    auto b = static_cast<uint8_t>(log[i]);
    // Only each record's own CR LF, at its end.
    if (b < 0x20) {
      EXPECT_TRUE((b == '\r' && i % 64 == 62) || (b == '\n' && i % 64 == 63)) << i << ": " << log;
    }
  }
  ASSERT_TRUE(run->Type("g\r", "Thanks for Calling, "));
  EXPECT_EQ(run->door->Wait(), 0);
}

}  // namespace
}  // namespace tw
