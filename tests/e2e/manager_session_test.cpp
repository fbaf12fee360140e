// The real sysman on a pty as the sysop's terminal (an xterm of 80x25), on a
// board built by the board builder: what it saves, and the door started
// afterwards on the same board showing and using it.
#include <signal.h>
#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "e2e/door_run.h"
#include "shared/door_config.h"
#include "shared/user_file.h"
#include "test_support/watched_screen.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

constexpr char kDown[] = "\x1b[B";
constexpr char kIns[] = "\x1b[2~";
DoorConfig LoadSaved(const DoorRun& run) {
  DosFileSystem fs = BoardFiles(run.layout);
  DoorConfig c;
  EXPECT_TRUE(LoadConfig(fs, "C:\\PCB\\USERS", 4, ConfigUser::kDoor, c).ok());
  return c;
}

class ManagerSession : public ::testing::Test {
 protected:
  void SetUp() override {
    BoardOptions o = RemoteCallerBoard();
    o.graphics = false;
    run = std::make_unique<DoorRun>(o);
    // The caller keeps no limit of their own, so the door's defaults apply.
    DosFileSystem fs = BoardFiles(run->layout);
    HostUserData user;
    ASSERT_TRUE(ReadUserFile(fs, run->layout.nodeDosDir, user).ok());
    user.tpa.SetMsgsPerConf(0);
    ASSERT_TRUE(WriteUserFile(fs, run->layout.nodeDosDir, user).ok());
  }
  // sysman started, its main menu left for the configuration menu.
  void StartAtConfigurationMenu() {
    sysman = run->StartProgram("sysman", {}, kXterm);
    watched = std::make_unique<WatchedScreen>(*sysman);
    ASSERT_TRUE(watched->Shows("Main Menu")) << sysman->Output();
    sysman->Send("\r");
    ASSERT_TRUE(watched->Shows("Configuration Menu"));
  }
  std::unique_ptr<DoorRun> run;
  std::unique_ptr<PtySession> sysman;
  std::unique_ptr<WatchedScreen> watched;
};

TEST_F(ManagerSession, SavedChangesAreWhatTheDoorShowsAndUses) {
  ASSERT_NO_FATAL_FAILURE(StartAtConfigurationMenu());
  PtySession& s = *sysman;
  WatchedScreen& w = *watched;

  // Flags and Baud Rates: default messages per conference at 9600 and up.
  s.Send("b");
  ASSERT_TRUE(w.Shows("Flags and Baud Rates"));
  s.Send(Repeat(kDown, 16) + "3    ");
  SendEsc(s);
  ASSERT_TRUE(w.Shows("Configuration Menu"));

  // Protocol Configuration: Z gets another name and transmit command.
  s.Send("g");
  ASSERT_TRUE(w.Shows("Transfer Protocols"));
  s.Send(Repeat(kDown, 6) + "Zmodem-Test" + Repeat(kDown, 2) + "twmark #F#");
  SendEsc(s);
  ASSERT_TRUE(w.Shows("Configuration Menu"));

  // Conference Config, Individual: conference 3 becomes a forced conference.
  s.Send("e");
  ASSERT_TRUE(w.Shows("Conference Config, Individual"));
  s.Send(Repeat(kDown, 6) + kIns + "F" + kIns);
  SendEsc(s);
  ASSERT_TRUE(w.Shows("Configuration Menu"));

  SendEsc(s);
  ASSERT_TRUE(w.Shows("Save configuration files (Y/N) ?"));
  s.Send("\r");
  ASSERT_TRUE(w.Shows("Main Menu"));
  SendEsc(s);
  ASSERT_EQ(s.Wait(), 0) << s.Output();

  DoorConfig saved = LoadSaved(*run);
  EXPECT_EQ(saved.general.defaultMsgsPerConf[3], 3);
  ASSERT_EQ(saved.protocols.size(), 2u);
  EXPECT_EQ(saved.protocols[1].name, "Zmodem-Test");
  EXPECT_EQ(saved.protocols[1].transmitCommand, "twmark #F#");
  EXPECT_TRUE(saved.ConferenceFor(3).ForceConference());
  EXPECT_EQ(ReadHostFile(run->layout.doorConfig).size(), EncodeConfigFile(saved).size());  // ends at its last block

  // The door: T lists the protocol, D applies the limit and the flag and
  // sends with the new command.
  const std::string bin = run->tmp.Path("bin");
  std::filesystem::create_directories(bin);
  const std::string marker = run->tmp.Path("sent-with");
  {
    std::ofstream script(bin + "/twmark");
    script << "#!/bin/sh\necho \"$@\" > '" << marker << "'\nexit 1\n";
  }
  chmod((bin + "/twmark").c_str(), 0755);
  PtySession& door = run->Start({{"PATH", bin + ":" + std::string(std::getenv("PATH"))}});
  ASSERT_TRUE(door.WaitFor(kPause)) << door.Output();
  ASSERT_TRUE(run->Type("\r", kPrompt));
  ASSERT_TRUE(run->Type("t\r", "(Z) Zmodem-Test")) << door.SinceMark();
  ASSERT_TRUE(run->Type("\r", kPause)) << door.SinceMark();  // no change of protocol
  ASSERT_TRUE(run->Type("\r", kPrompt)) << door.SinceMark();
  ASSERT_TRUE(run->Type("d\r", "[Y]es, [N]o, [G]oodbye When Done? ", 15000)) << door.SinceMark();
  std::string scan = door.SinceMark();
  EXPECT_THAT(scan, HasSubstr("Messages per Conference: 3")) << scan;
  size_t line3 = scan.find("    3  ");
  ASSERT_NE(line3, std::string::npos) << scan;
  EXPECT_THAT(scan.substr(line3, 80), HasSubstr("FORCE")) << scan.substr(line3, 80);
  ASSERT_TRUE(run->Type("y\r", "Message Pointers NOT Updated...", 30000)) << door.SinceMark();
  EXPECT_THAT(ReadHostFile(marker), HasSubstr(".QWK"));
}

TEST_F(ManagerSession, EscAtTheSavePromptThrowsEveryChangeAway) {
  const std::string before = ReadHostFile(run->layout.doorConfig);
  ASSERT_NO_FATAL_FAILURE(StartAtConfigurationMenu());
  PtySession& s = *sysman;
  WatchedScreen& w = *watched;
  s.Send("b");
  ASSERT_TRUE(w.Shows("Flags and Baud Rates"));
  s.Send(std::string(kDown) + "77");
  SendEsc(s);
  ASSERT_TRUE(w.Shows("Configuration Menu"));
  s.Send("d\r");
  ASSERT_TRUE(w.Shows("Edit Network #1"));
  s.Send("Elsewhere");
  SendEsc(s);
  SendEsc(s);
  ASSERT_TRUE(w.Shows("Configuration Menu"));
  SendEsc(s);
  ASSERT_TRUE(w.Shows("Save configuration files (Y/N) ?"));
  SendEsc(s);
  ASSERT_TRUE(w.Shows("Main Menu"));
  SendEsc(s);
  ASSERT_EQ(s.Wait(), 0);
  EXPECT_EQ(ReadHostFile(run->layout.doorConfig), before);
}

TEST_F(ManagerSession, TheTerminalAsItIs) {
  // Too small: a message until the terminal grows.
  {
    auto sysman = run->StartProgram("sysman", {}, kXterm);
    PtySession& s = *sysman;
    WatchedScreen w(s);
    s.Resize(20, 70);
    s.Send("x");
    ASSERT_TRUE(w.Shows("needs a terminal of at least 80 x 24")) << s.Output();
    s.Resize(24, 80);  // room enough
    ASSERT_TRUE(w.Shows("Main Menu")) << s.Output();
    // SIGTSTP gives the terminal back and stops; SIGCONT repaints all.
    s.Mark();
    kill(s.pid(), SIGTSTP);
    ASSERT_TRUE(s.WaitFor("\x1b[?1049l")) << s.SinceMark();
    s.Mark();
    kill(s.pid(), SIGCONT);
    ASSERT_TRUE(s.WaitFor("Tarnwick System Manager")) << s.SinceMark();
    // SIGTERM: the terminal back, nothing saved.
    kill(s.pid(), SIGTERM);
    EXPECT_EQ(s.Wait(), 143);
    std::string out = s.Output();
    EXPECT_NE(out.rfind("\x1b[?1049l"), std::string::npos);
    EXPECT_THAT(out, HasSubstr("changes not saved were lost"));
  }
  // A terminal that goes away ends it.
  {
    auto sysman = run->StartProgram("sysman", {}, kXterm);
    WatchedScreen w(*sysman);
    ASSERT_TRUE(w.Shows("Main Menu"));
    sysman->HangUp();
    EXPECT_EQ(sysman->Wait(), 1);
  }
  // Without a terminal it says so.
  std::string cmd = "cd '" + run->layout.nodeDir + "' && TARNWICK_DRIVE_C='" + run->layout.driveC + "' " +
                    ProgramPath("sysman") + " </dev/null 2>&1";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  char buffer[512] = {};
  size_t n = fread(buffer, 1, sizeof buffer - 1, p);
  int status = pclose(p);
  EXPECT_THAT(std::string(buffer, n), HasSubstr("not a terminal"));
  EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace tw
