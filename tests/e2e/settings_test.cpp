// The caller's settings end to end: the real door on a pty as a remote
// caller, a VT-style terminal (libvterm) reading what reaches the line, and
// the real ZMODEM receiver (rz) taking the packets that follow.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <utility>

#include "e2e/door_run.h"
#include "test_support/qwk_reader.h"
#include "test_support/vt_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

namespace fs = std::filesystem;

constexpr char kSelectPrompt[] = "uit: ";
constexpr char kOptionsPrompt[] = "alone to Exit: ";

class SettingsCall : public ::testing::Test {
 protected:
  // A fresh call; pointers at 0 when asked, so a first packet holds every message.
  void Start(bool graphics, bool pointersAtZero = false) {
    BoardOptions o = RemoteCallerBoard();
    o.graphics = graphics;
    run = std::make_unique<DoorRun>(o);
    if (pointersAtZero) {
      DosFileSystem board = BoardFiles(run->layout);
      HostUserData user;
      ASSERT_TRUE(run->ReadStoredUser(user));
      for (int c = 0; c < user.header.conferenceAreas; ++c) user.SetPointer(c, 0);
      ASSERT_TRUE(WriteUserFile(board, run->layout.nodeDosDir, user).ok());
    }
    PtySession& door = run->Start();
    ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
    ASSERT_TRUE(run->Type("\r", kPrompt));
  }

  void Type(const std::string& text, const std::string& expect, int timeoutMs = 5000) {
    ASSERT_TRUE(run->Type(text, expect, timeoutMs)) << "after " << text << ":\n" << run->door->SinceMark();
  }

  // Back at the command prompt after a command.
  void BackToPrompt() {
    ASSERT_TRUE(run->door->WaitFor(kPause, 15000)) << run->door->SinceMark();
    Type("\r", kPrompt);
  }

  HostUserData Stored() {
    HostUserData user;
    EXPECT_TRUE(run->ReadStoredUser(user));
    return user;
  }

  // D, accepted and received with rz: the packet's messages.
  std::vector<PackedMessage> Download(const std::string& name) {
    Type("d\r", "oodbye When Done? ", 15000);
    Type("y\r", "Aborts Transfer", 30000);
    std::string dir = run->tmp.Path(name);
    fs::create_directories(dir);
    run->door->Mark();
    EXPECT_EQ(run->door->RunPeer({"rz", "-b", "-y"}, dir), 0);
    EXPECT_TRUE(run->door->WaitFor("Download was Successful!", 30000)) << run->door->SinceMark();
    BackToPrompt();
    std::string packet;
    for (const auto& e : fs::directory_iterator(dir)) packet = e.path();
    std::string unpacked = dir + "/x";
    fs::create_directories(unpacked);
    std::string cmd = "cd '" + unpacked + "' && 7zz x -y -bso0 -bsp0 '" + packet + "' >/dev/null 2>&1";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    return Packed(ReadHostFile(unpacked + "/MESSAGES.DAT"));
  }

  std::unique_ptr<DoorRun> run;
};

std::set<int> Conferences(const std::vector<PackedMessage>& packed) {
  std::set<int> out;
  for (const auto& m : packed) out.insert(m.conference);
  return out;
}

TEST_F(SettingsCall, SelectionOnAVtTerminalIsWhatTheNextPacketHolds) {
  if (!HaveProgram("rz") || !HaveProgram("7zz")) GTEST_SKIP() << "needs lrzsz and 7zz";
  Start(true);
  // The caller's terminal has scrolled the menu by; the cursor is at its bottom.
  size_t sStart = run->door->Output().size();
  Type("s\r", "Select a Network");
  Type("\r", kSelectPrompt);
  Type("4\r", "ALL ? ");  // Newcomers, selected for all mail: dropped
  Type("N\r", kSelectPrompt);
  Type("3\r", "ALL ? ");  // Private Mail, only mail to the caller: all mail, from the start
  Type("a\r", "no change? ");
  Type("0\r", kSelectPrompt);

  VtScreen vt;
  std::string shown = run->door->Output().substr(sStart);
  vt.Feed(shown);
  EXPECT_THAT(shown, HasSubstr("\x1b[2J\x1b[H"));
  EXPECT_EQ(vt.Row(1).substr(0, 13), "Page  1 of  1") << vt.Text();
  EXPECT_EQ(vt.Row(5).substr(29), "  FORCE") << vt.Text();
  EXPECT_EQ(vt.Row(8).substr(0, 22), "    4 LO Newcomers    ") << vt.Text();
  EXPECT_EQ(vt.Row(8).size(), 29u) << vt.Text();  // no flags any more
  EXPECT_EQ(vt.Row(7).substr(0, 9), "    3 LO ") << vt.Text();
  EXPECT_EQ(vt.Row(7).substr(23), "     0  S") << vt.Text();
  EXPECT_EQ(vt.Row(20), "Flags: (S)elected, (Y)our Mail, (A)LL Included, (P)riority Conference") << vt.Text();
  EXPECT_EQ(vt.Row(21), "") << vt.Text();

  Type("q\r", kPause);
  Type("\r", kPrompt);
  // Saved when the screen was left, at the record's own places.
  HostUserData stored = Stored();
  EXPECT_EQ(stored.ConferenceFlags(4), 0);
  EXPECT_EQ(stored.ConferenceFlags(3), kConfSelected);
  EXPECT_EQ(stored.Pointer(3), 0);

  std::set<int> packed = Conferences(Download("got"));
  EXPECT_TRUE(packed.count(3)) << "the conference chosen for all mail";
  EXPECT_FALSE(packed.count(4)) << "the conference dropped";
  Type("g\r", "Thanks for Calling, ");
  EXPECT_EQ(run->door->Wait(), 0);
}

TEST_F(SettingsCall, MessagesPerConferenceFromWLimitTheNextPacket) {
  if (!HaveProgram("rz") || !HaveProgram("7zz")) GTEST_SKIP() << "needs lrzsz and 7zz";
  Start(true, true);
  Type("w\r", kOptionsPrompt);
  Type("2\r", "alone to leave unchanged: ");
  Type("3\r", kOptionsPrompt);
  Type("\r", kPause);
  Type("\r", kPrompt);
  EXPECT_EQ(Stored().tpa.MsgsPerConf(), 3);

  std::map<int, int> perConference;
  for (const auto& m : Download("got")) ++perConference[m.conference];
  ASSERT_FALSE(perConference.empty());
  for (const auto& [c, n] : perConference) EXPECT_LE(n, 3) << "conference " << c;
  EXPECT_EQ(perConference.begin()->second, 3);
}

TEST_F(SettingsCall, ResetAfterADownloadBringsTheLastMessagesAgainInTheSameCall) {
  if (!HaveProgram("rz") || !HaveProgram("7zz")) GTEST_SKIP() << "needs lrzsz and 7zz";
  Start(true, true);
  std::vector<PackedMessage> first = Download("got1");
  ASSERT_FALSE(first.empty());

  Type("r\r", "or [Enter] to Abort: ");
  Type("5\r", kPause);
  EXPECT_THAT(run->door->SinceMark(), HasSubstr("Pointer Reset to"));
  Type("\r", kPrompt);

  std::vector<PackedMessage> second = Download("got2");
  // Exactly the messages of the first packet that lie in the last five numbers of their conference.
  std::set<std::pair<int, int>> want, got;
  for (const auto& m : first) {
    if (m.number > run->layout.conferences[m.conference].high - 5) want.insert({m.conference, m.number});
  }
  for (const auto& m : second) got.insert({m.conference, m.number});
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(got, want);
}

TEST_F(SettingsCall, PlainTerminalUsesSAndWWithoutAnEscapeSequence) {
  Start(false);  // offset 128 is 0 and graphics mode is off
  const std::string& all = run->door->Output();
  size_t from = all.size();
  Type("s\r", "Select a Network");
  Type("\r", kSelectPrompt);
  Type("3\r", "ALL ? ");
  Type("a\r", "no change? ");
  Type("2\r", kSelectPrompt);
  Type("-\r", kSelectPrompt);
  Type("q\r", kPause);
  std::string screen = all.substr(from);
  Type("\r", kPrompt);  // the menu file between the commands is the sysop's
  from = all.size();
  Type("w\r", kOptionsPrompt);
  Type("1\r", "alone for no change: ");
  Type("50\r", kOptionsPrompt);
  Type("\r", kPause);
  std::string options = all.substr(from);
  EXPECT_THAT(screen, Not(HasSubstr("\x1b"))) << screen;
  EXPECT_THAT(options, Not(HasSubstr("\x1b"))) << options;
  EXPECT_THAT(options, HasSubstr("\r\n1. Max Size of MESSAGES.DAT   : 50 K\r\n\r\n(#) to Change")) << options;
  HostUserData stored = Stored();
  EXPECT_EQ(stored.ConferenceFlags(3), kConfSelected);
  EXPECT_EQ(stored.Pointer(3), 2);
  EXPECT_EQ(stored.tpa.PacketSizeLimit(), 50);
}

TEST_F(SettingsCall, HangingUpInSLosesOnlyWhatWasNotSaved) {
  Start(true);
  const uint8_t before = Stored().ConferenceFlags(4);
  ASSERT_NE(before, 0);
  Type("s\r", "Select a Network");
  Type("\r", kSelectPrompt);
  Type("4\r", "ALL ? ");
  Type("N\r", kSelectPrompt);
  run->door->HangUp();
  EXPECT_EQ(run->door->Wait(), 0);
  EXPECT_THAT(run->CallerLog(), HasSubstr("Lost Carrier..."));
  HostUserData stored = Stored();
  EXPECT_EQ(stored.ConferenceFlags(4), before);  // the change was never saved
  EXPECT_EQ(stored.header.updated, 1);           // logoff still wrote the record
}

TEST_F(SettingsCall, HangingUpInWLosesOnlyWhatWasNotSaved) {
  Start(true);
  Type("w\r", kOptionsPrompt);
  Type("1\r", "alone for no change: ");
  Type("77\r", kOptionsPrompt);
  run->door->HangUp();
  EXPECT_EQ(run->door->Wait(), 0);
  EXPECT_THAT(run->CallerLog(), HasSubstr("Lost Carrier..."));
  HostUserData stored = Stored();
  EXPECT_EQ(stored.tpa.PacketSizeLimit(), 0);  // the change was never saved
  EXPECT_EQ(stored.header.updated, 1);
}

}  // namespace
}  // namespace tw
