// An extended offline reader end to end: the real door on a local login
// makes a packet, Debian's MultiMail (on a pty of the test, its screen read
// through libvterm) opens it, subscribes one conference, drops another and
// writes a reply with a long subject to a long name; the door takes the reply
// packet with U, and the next packet shows MultiMail the reply whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "e2e/door_run.h"
#include "platform/text.h"
#include "shared/user_file.h"
#include "test_support/base_check.h"
#include "test_support/qwk_reader.h"
#include "test_support/pty_session.h"
#include "test_support/vt_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

constexpr uint8_t kSelection = kConfSelected | kConfOnlyToYou | kConfToAll;
constexpr int kMain = 0, kPrivateMail = 3, kNewcomers = 4;
const std::string kLongName = "A FORTY CHARACTER ADDRESSEE NAME 1234567";            // 40
const std::string kLongSubject = "A subject of fifty characters for the long fields!";  // 50
constexpr int kWait = 20000;

// MultiMail with a home of its own: its settings, and an "editor" that writes
// the reply's text into the file it is given.
struct MultiMail {
  explicit MultiMail(const std::string& home) : home(home) {
    fs::create_directories(home);
    const std::string editor = home + "/editor.sh";
    std::ofstream(editor) << "#!/bin/sh\nprintf 'Written offline in MultiMail.\\n' >> \"$1\"\n";
    chmod(editor.c_str(), 0755);
    std::ofstream rc(home + "/.mmailrc");
    rc << "Version: 0.52\nUserName: ROSA MARTINEZ\nmmHomeDir: " << home << "\nTempDir: " << home
       << "\neditor: " << editor << "\nPacketDir: " << home << "/down\nReplyDir: " << home << "/up\nSaveDir: " << home
       << "/save\nAddressBook: " << home << "/addressbook\nTaglineFile: " << home << "/taglines\nColorFile: " << home
       << "/colors\nzipUncompressCommand: unzip -joLq\nzipCompressCommand: zip -jkq\nPacketSort: Time\n"
          "AreaMode: Subscribed\nLetterSort: Subject\nLetterMode: Unread\nCharset: CP437\nUseTaglines: No\n"
          "AutoSaveReplies: Yes\nUseLynxNav: No\nReOnReplies: Yes\nMaxLines: 0\nExpertMode: No\nMouse: No\n";
  }

  // Opens a packet; false when the area list of an extended packet does not come up.
  bool Open(const std::string& packet) {
    session = std::make_unique<PtySession>(
        std::vector<std::string>{"/usr/bin/mm", packet},
        std::map<std::string, std::string>{{"MMAIL", home}, {"TERM", "xterm"}, {"LANG", "C.UTF-8"}}, home);
    // Wide enough for a 40-character name in the letter window's header.
    session->Resize(kRows, kColumns);
    if (!Shows("ANSI View: ")) return false;  // the welcome file
    session->Send("q");
    if (!Shows("View bulletins / new files?")) return false;
    session->Send("n");
    return Shows("Subscribed Areas") && Shows("Type: QWKE");
  }
  // Waits until the screen shows the text.
  bool Shows(const std::string& text) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWait);
    for (;;) {
      Catch();
      for (int r = 1; r <= kRows; ++r) {
        if (vt.Row(r).find(text) != std::string::npos) return true;
      }
      if (std::chrono::steady_clock::now() > deadline) return false;
      session->Drain(30);
    }
  }
  void Catch() {
    vt.Feed(std::string_view(session->Output()).substr(fed));
    fed = session->Output().size();
  }
  // The area list's own search: the highlight goes to the first area that holds the text.
  bool FindArea(const std::string& text) {
    session->Send("/");
    if (!Shows("Search which?")) return false;
    session->Send("\r");
    if (!Shows("Search for:")) return false;
    session->Send(text + "\r");
    session->Drain(300);
    return true;
  }
  // Back out of screensDeep screens to the area list, then out of the
  // packet (its goodbye screen) and the program; the replies are saved on
  // the way out.
  int Quit(int screensDeep = 0) {
    for (int i = 0; i < screensDeep + 2; ++i) {
      session->Send("q");
      session->Drain(300);
    }
    return session->Wait(kWait);
  }
  std::string Screen() {
    Catch();
    return vt.Text();
  }

  static constexpr int kRows = 25, kColumns = 120;
  std::string home;
  std::unique_ptr<PtySession> session;
  VtScreen vt{kRows, kColumns, true};
  size_t fed = 0;
};

class MultiMailCall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists("/usr/bin/mm") || !HaveProgram("zip") || !HaveProgram("unzip") || !HaveProgram("7zz")) {
      GTEST_SKIP() << "needs multimail, zip, unzip and 7zz";
    }
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    o.selection = {"S", "S", "S", "", "S"};  // Private Mail not selected
    run = std::make_unique<DoorRun>(o, /*remote=*/false);
    HostUserData user;
    ASSERT_TRUE(run->ReadStoredUser(user));
    user.tpa.SetOwnMessages(true);  // the reply comes back in the next packet
    ASSERT_TRUE(WriteUserFile(BoardFiles(run->layout), run->layout.nodeDosDir, user).ok());
    dropFile = ReadHostFile(run->layout.nodeDir + "/PCBOARD.SYS");
    PtySession& door = run->Start();
    ASSERT_TRUE(door.WaitFor("Continue?")) << door.Output();
    Type("\r", "Command?");
  }

  void Type(const std::string& text, const std::string& expect) {
    ASSERT_TRUE(run->Type(text, expect)) << "after " << text << ":\n" << run->door->SinceMark();
  }

  // D, copied to the local downloads directory: the packet's host path.
  std::string Download() {
    const std::string dir = run->layout.driveC + "/PCB/LOCALDN";
    if (fs::exists(dir)) fs::remove_all(dir);
    fs::create_directories(dir);
    Type("d\r", "Done?");
    Type("y\r", "Where");
    Type("\r", "Succsessfully...");
    EXPECT_TRUE(run->door->WaitFor("Continue?")) ;
    Type("\r", "Command?");
    std::string packet;
    for (const auto& e : fs::directory_iterator(dir)) packet = e.path();
    return packet;
  }

  HostUserData Stored() {
    HostUserData user;
    EXPECT_TRUE(run->ReadStoredUser(user));
    return user;
  }

  std::unique_ptr<DoorRun> run;
  std::string dropFile;  // as the host writes it for a call
};

TEST_F(MultiMailCall, SubscribesDropsAndRepliesWithLongFieldsInExtendedMode) {
  const std::string first = Download();
  ASSERT_FALSE(first.empty());

  MultiMail mm(run->tmp.Path("mm"));
  ASSERT_TRUE(mm.Open(first)) << mm.Screen();
  // Newcomers dropped in the subscribed list; Private Mail subscribed in the whole list.
  ASSERT_TRUE(mm.FindArea("Newcomers")) << mm.Screen();
  mm.session->Send("u");
  mm.session->Send("LL");  // subscribed, active, all
  ASSERT_TRUE(mm.Shows("All Areas")) << mm.Screen();
  ASSERT_TRUE(mm.FindArea("Private Mail")) << mm.Screen();
  mm.session->Send("s");
  // A new letter in Main Board: the addressee above the subject, then not private.
  ASSERT_TRUE(mm.FindArea("Main Board")) << mm.Screen();
  mm.session->Send("e");
  ASSERT_TRUE(mm.Shows("Subj:")) << mm.Screen();
  mm.session->Send("\x1bOA");  // Up, as the keypad sends it
  mm.session->Drain(200);
  mm.session->Send(kLongName);
  mm.session->Send("\x1bOB");
  mm.session->Drain(200);
  mm.session->Send(kLongSubject + "\r");
  ASSERT_TRUE(mm.Shows("Make letter private?")) << mm.Screen();
  mm.session->Send("n");
  ASSERT_TRUE(mm.Shows("Letters written by you")) << mm.Screen();
  ASSERT_EQ(mm.Quit(), 0) << mm.Screen();
  std::string rep;
  for (const auto& e : fs::directory_iterator(mm.home + "/up")) rep = e.path();
  ASSERT_FALSE(rep.empty());
  // The changes went in TODOOR.EXT, and no control message was written.
  const std::string sent = run->tmp.Path("sent");
  fs::create_directories(sent);
  ASSERT_EQ(std::system(("cd '" + sent + "' && 7zz x -y -bso0 -bsp0 '" + rep + "' >/dev/null 2>&1").c_str()), 0);
  EXPECT_THAT(ReadHostFile(sent + "/TODOOR.EXT"), HasSubstr("AREA 4 D\r\n"));
  EXPECT_EQ(ReadHostFile(sent + "/DEMOBBS.MSG").find("TARNWICK"), std::string::npos);
  fs::copy_file(rep, run->layout.driveC + "/PCB/LOCALUP/DEMOBBS.REP", fs::copy_options::overwrite_existing);

  const BaseCheck mainBefore = CheckMessageBase(run->layout.conferences[kMain].messageBaseHost);
  Type("u\r", "Where");
  Type("\r", "Inserted");
  ASSERT_TRUE(run->door->WaitFor("Continue?")) ;
  VtScreen local(25, 80, true);
  local.Feed(run->door->Output());
  const std::string said = local.Text();
  Type("\r", "Command?");
  // The selection changed as MultiMail asked, in TODOOR.EXT alone.
  HostUserData user = Stored();
  EXPECT_EQ(user.ConferenceFlags(kPrivateMail) & kSelection, kConfSelected);
  EXPECT_EQ(user.ConferenceFlags(kNewcomers) & kSelection, 0);
  EXPECT_THAT(said, HasSubstr("Private Mail    Added...")) << said;
  EXPECT_THAT(said, HasSubstr("Newcomers       Dropped...")) << said;
  const BaseCheck mainAfter = CheckMessageBase(run->layout.conferences[kMain].messageBaseHost);
  ASSERT_EQ(mainAfter.messages.size(), mainBefore.messages.size() + 1);
  const MessageHeader& posted = mainAfter.messages.back();
  EXPECT_EQ(TrimTrailingBlanks(posted.to()), kLongName.substr(0, 25));
  EXPECT_EQ(TrimTrailingBlanks(posted.subject()), kLongSubject.substr(0, 25));
  // MultiMail's field lines were taken out; the door's own lines carry the full values.
  const std::vector<uint8_t>& text = mainAfter.texts.back();
  const std::string start = "Subject: " + kLongSubject + "\xE3To: " + kLongName + "\xE3\xE3Written offline";
  EXPECT_EQ(std::string(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), start.size()))),
            start);

  // The next packet, of the next call (a conference goes out once a call):
  // MultiMail shows the whole subject and name.
  run->door->Send("g\r");
  ASSERT_EQ(run->door->Wait(kWait), 0);
  std::ofstream(run->layout.nodeDir + "/PCBOARD.SYS", std::ios::binary) << dropFile;
  PtySession& door = run->Start();
  ASSERT_TRUE(door.WaitFor("Continue?")) << door.Output();
  Type("\r", "Command?");
  const std::string second = Download();
  ASSERT_FALSE(second.empty());
  const std::string unpacked = run->tmp.Path("second");
  fs::create_directories(unpacked);
  ASSERT_EQ(std::system(("cd '" + unpacked + "' && 7zz x -y -bso0 -bsp0 '" + second + "' >/dev/null 2>&1").c_str()), 0);
  bool packed = false;
  std::string list;
  for (const PackedMessage& m : Packed(ReadHostFile(unpacked + "/MESSAGES.DAT"))) {
    if (m.conference == kMain && TrimTrailingBlanks(m.to) == kLongName.substr(0, 25)) packed = true;
    list += std::to_string(m.conference) + " " + m.to + "\n";
  }
  ASSERT_TRUE(packed) << "the reply is in the next packet:\n" << list << ReadHostFile(unpacked + "/TOREADER.EXT");
  MultiMail again(run->tmp.Path("mm2"));
  ASSERT_TRUE(again.Open(second)) << again.Screen();
  ASSERT_TRUE(again.FindArea("Main Board")) << again.Screen();
  again.session->Send("\r");
  // The reply is the area's one unread letter: it opens in the letter window.
  ASSERT_TRUE(again.Shows("Unread in Main Board")) << again.Screen();
  again.session->Send("\r");
  EXPECT_TRUE(again.Shows(kLongSubject)) << again.Screen();
  EXPECT_TRUE(again.Shows(kLongName)) << again.Screen();
  EXPECT_EQ(again.Quit(2), 0) << again.Screen();

  run->door->Send("g\r");
  EXPECT_EQ(run->door->Wait(kWait), 0);
}

}  // namespace
}  // namespace tw
