#include "door/download/packet_scan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <functional>

#include "door/call/call_end.h"
#include "door/download/qwk_packet_files.h"
#include "platform/key_decoder.h"
#include "shared/user_file.h"
#include "test_support/file_size_limit.h"
#include "test_support/scan_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

std::vector<NewMessage> Messages(int from, int to) {
  std::vector<NewMessage> v;
  for (int n = from; n <= to; ++n) v.push_back(TestMessage(n));
  return v;
}

// A local login with a working archiver (the fake child writes the packet)
// and a downloads directory the packet is copied to.
class BuildPacketTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int c = 0; c < 4; ++c) {
      board.WriteBase(c, {});
      f.call.user.SetConferenceFlags(c, kConfSelected);
    }
    f.call.config.general.archivers[0].name = "ZIP";
    f.call.config.general.archivers[0].compressCommand = "7zz a -tzip";
    f.call.config.general.localDownloadsDir = "C:\\DOWN\\";
    f.tmp.MakeDir("c/DOWN");
    f.WriteUserFile();
  }
  void ArchiverMakesPacket(int status = 0, bool writes = true) {
    ChildScript s;
    s.status = status;
    s.action = [writes, this](const ChildLaunch& childLaunch) {
      if (writes) std::ofstream(childLaunch.workDir + "/" + f.call.packets.qwkPacketName) << "PK packet bytes";
    };
    f.children.Script(s);
  }
  // Conference numbers of the header blocks in MESSAGES.DAT, in packing order.
  std::vector<int> PackedConferences() {
    std::string dat = board.WorkFile("MESSAGES.DAT");
    std::vector<int> confs;
    for (size_t b = 128; b + 128 <= dat.size();) {
      const auto* p = reinterpret_cast<const uint8_t*>(dat.data() + b);
      confs.push_back(p[123] | (p[124] << 8));
      b += 128 * static_cast<size_t>(std::stoi(std::string(dat, b + 116, 6)));
    }
    return confs;
  }
  HostUserData Stored() {
    HostUserData d;
    EXPECT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", d).ok());
    return d;
  }
  // The scan takes one key before each conference number of both passes, so
  // what the caller types for the questions after it must come later.
  int Run(char option, const std::string& typed) {
    for (int i = 0; i < 2 * f.call.user.header.conferenceAreas; ++i) f.keyboard.Push(0);
    f.keyboard.PushText(typed);
    return f.RunToEnd([&] { BuildPacket(f.call, option); });
  }
  DoorFixture f;
  ScanBoard board{f, 4};
};

TEST_F(BuildPacketTest, PriorityConferencesComeFirst) {
  board.WriteBase(1, Messages(1, 2));
  board.WriteBase(2, Messages(1, 2));
  board.WriteBase(3, Messages(1, 2));
  f.call.user.SetConferenceFlags(2, kConfSelected | kConfPriority);
  ArchiverMakesPacket();
  EXPECT_EQ(Run(' ', "N\r"), -1);
  EXPECT_EQ(PackedConferences(), (std::vector<int>{2, 2, 1, 1, 3, 3}));
}

TEST_F(BuildPacketTest, PacketLimitCutsTheLastConference) {
  for (int c = 1; c <= 3; ++c) board.WriteBase(c, Messages(1, 50));
  f.call.state.params.maxMsgsPerPacket = 100;
  f.call.state.params.maxMsgsPerConf = 40;
  EXPECT_EQ(Run(' ', "N\r"), -1);
  auto confs = PackedConferences();
  EXPECT_EQ(std::count(confs.begin(), confs.end(), 1), 40);
  EXPECT_EQ(std::count(confs.begin(), confs.end(), 2), 40);
  EXPECT_EQ(std::count(confs.begin(), confs.end(), 3), 20);
  EXPECT_THAT(f.ScreenText(), HasSubstr("Scan Completed Early Due to Message Count..."));
}

// The scan of a conference stops once the packet reaches its size, and the
// scan of the packet must then end too: otherwise the next conference gets a
// message before its own check.
struct PacketSizeCase {
  int firstConference;  // messages without text (two blocks each) in conference 1, five in conference 2
  int secondPacked;
  bool early;  // the early end is told
};
class BuildPacketSizeTest : public BuildPacketTest, public ::testing::WithParamInterface<PacketSizeCase> {};

TEST_P(BuildPacketSizeTest, ReachingTheSizeInOneConferenceEndsThePacket) {
  const PacketSizeCase& c = GetParam();
  std::vector<NewMessage> one, two;
  for (int n = 1; n <= c.firstConference; ++n) one.push_back(TestMessage(n, "ALL", "SOMEONE ELSE", ' ', 0));
  for (int n = 1; n <= 5; ++n) two.push_back(TestMessage(n, "ALL", "SOMEONE ELSE", ' ', 0));
  board.WriteBase(1, one);
  board.WriteBase(2, two);
  f.call.user.tpa.SetPacketSizeLimit(10);
  f.call.state.params.maxMsgsPerPacket = 1000;
  f.call.state.params.maxMsgsPerConf = 1000;
  EXPECT_EQ(Run(' ', "N\r"), -1);
  std::vector<int> packed(static_cast<size_t>(c.firstConference), 1);
  packed.insert(packed.end(), static_cast<size_t>(c.secondPacked), 2);
  EXPECT_EQ(PackedConferences(), packed);
  EXPECT_EQ(f.ScreenText().find("Scan Completed Early Due to Packet Size...") != std::string::npos, c.early);
}

INSTANTIATE_TEST_SUITE_P(Sizes, BuildPacketSizeTest,
                         ::testing::Values(PacketSizeCase{39, 0, true},    // the 39th reaches block 80 of 10 K
                                           PacketSizeCase{38, 1, true},    // block 78: the next conference fills it
                                           PacketSizeCase{30, 5, false}),  // room for all: the scan ends by itself
                         [](const auto& info) { return "First" + std::to_string(info.param.firstConference); });

TEST_F(BuildPacketTest, RefusedPacketDropsThePointerChanges) {
  board.WriteBase(1, Messages(1, 5));
  EXPECT_EQ(Run(' ', "x\rN\r"), -1);  // anything but Y, N or G asks again
  EXPECT_EQ(f.call.user.Pointer(1), 0);
  EXPECT_THAT(f.CallerLog(), HasSubstr("Packet Rejected by User..."));
  EXPECT_TRUE(f.children.runs().empty());
}

TEST_F(BuildPacketTest, NothingNewEndsWithoutAPacket) {
  board.WriteBase(1, Messages(1, 3));
  f.call.user.SetPointer(1, 3);
  EXPECT_EQ(Run(' ', ""), -1);
  EXPECT_THAT(f.CallerLog(), HasSubstr("Message Scan: None Found..."));
}

TEST_F(BuildPacketTest, AnArchiverThatMakesNothingWholeGivesNoPacket) {
  struct Case {
    int status;
    bool writes;
  } cases[] = {{0, false}, {2, true}};
  for (const auto& c : cases) {
    DoorFixture g;
    ScanBoard b(g, 2);
    b.WriteBase(1, Messages(1, 3));
    g.call.user.SetConferenceFlags(1, kConfSelected);
    g.call.config.general.archivers[0].compressCommand = "7zz a -tzip";
    g.WriteUserFile();
    ChildScript s;
    s.status = c.status;
    s.action = [&](const ChildLaunch& childLaunch) {
      if (c.writes) std::ofstream(childLaunch.workDir + "/" + g.call.packets.qwkPacketName) << "partial";
    };
    g.children.Script(s);
    for (int i = 0; i < 2 * g.call.user.header.conferenceAreas; ++i) g.keyboard.Push(0);
    g.keyboard.PushText("Y\r");
    EXPECT_EQ(g.RunToEnd([&] { BuildPacket(g.call, ' '); }), -1);
    EXPECT_THAT(g.CallerLog(), HasSubstr("Error Creating Packet..."));
    EXPECT_FALSE(b.WorkHas(g.call.packets.qwkPacketName));
    EXPECT_EQ(g.call.user.Pointer(1), 0);
  }
}

TEST_F(BuildPacketTest, DeliveredPacketMovesPointersAndTheNextSkipsItsConferences) {
  board.WriteBase(1, Messages(1, 3));
  board.WriteBase(2, Messages(1, 2));
  f.call.user.SetConferenceFlags(3, 0);
  ArchiverMakesPacket();
  EXPECT_EQ(Run(' ', "Y\r\r"), -1);
  EXPECT_TRUE(f.tmp.Exists("c/DOWN/TARNWICK.QWK"));
  HostUserData stored = Stored();
  EXPECT_EQ(stored.Pointer(1), 3);
  EXPECT_EQ(stored.Pointer(2), 2);
  EXPECT_EQ(stored.tpa.PacketsReceived(), 1);
  EXPECT_NE(stored.tpa.LastPacketTime(), 0u);
  EXPECT_EQ(f.call.packets.qwkPacketName, "TARNWICK.QW0");
  // Conferences delivered by the first packet are not scanned again in this call.
  board.WriteBase(1, Messages(1, 5));
  ArchiverMakesPacket();
  f.call.user.SetConferenceFlags(3, kConfSelected);
  board.WriteBase(3, Messages(1, 1));
  EXPECT_EQ(Run(' ', "Y\r\r"), -1);
  EXPECT_TRUE(f.tmp.Exists("c/DOWN/TARNWICK.QW0"));
  EXPECT_EQ(Stored().Pointer(1), 3);
  EXPECT_EQ(Stored().Pointer(3), 1);
}

TEST_F(BuildPacketTest, CtrlKAbortsBeforeTheNextConference) {
  board.WriteBase(1, Messages(1, 3));
  f.keyboard.Push(0);
  f.keyboard.Push(11);  // before conference 1
  EXPECT_EQ(f.RunToEnd([&] { BuildPacket(f.call, ' '); }), -1);
  EXPECT_THAT(f.ScreenText(), HasSubstr("Scan Aborted by User..."));
  EXPECT_EQ(f.call.user.Pointer(1), 0);
}

// With the built-in packer the conferences' indexes never become files of
// the work directory: the packet holds the bytes the scan writes to those
// files for an external archiver.
TEST_F(BuildPacketTest, TheBuiltInPackerHoldsTheIndexesTheScanWritesForAnArchiver) {
  if (std::system("7zz i >/dev/null 2>&1") != 0) GTEST_SKIP() << "needs 7zz";
  const auto fill = [](ScanBoard& b) {
    b.WriteBase(1, Messages(1, 3));
    b.WriteBase(2, Messages(1, 2));
  };
  fill(board);
  // What an external archiver finds in the work directory.
  std::map<std::string, std::string> files;
  ChildScript s;
  s.action = [&](const ChildLaunch& launch) {
    for (const auto& e : std::filesystem::directory_iterator(launch.workDir)) {
      if (e.path().extension() == ".NDX") files[e.path().filename().string()] = board.WorkFile(e.path().filename());
    }
    std::ofstream(launch.workDir + "/" + f.call.packets.qwkPacketName) << "PK packet bytes";
  };
  f.children.Script(s);
  EXPECT_EQ(Run(' ', "Y\r\r"), -1);
  ASSERT_TRUE(files.count("001.NDX") && files.count("002.NDX")) << files.size();
  EXPECT_FALSE(files.count("003.NDX"));  // nothing packed from it

  DoorFixture g;
  ScanBoard b{g, 4};
  for (int c = 0; c < 4; ++c) {
    b.WriteBase(c, {});
    g.call.user.SetConferenceFlags(c, kConfSelected);
  }
  fill(b);
  g.call.config.general.archivers[0].name = "ZIP";
  g.call.config.general.archivers[0].compressCommand = " INTERNAL ";
  g.call.config.general.localDownloadsDir = "C:\\DOWN\\";
  g.tmp.MakeDir("c/DOWN");
  g.WriteUserFile();
  bool indexFileMade = false;
  struct Watch : DosWriteObserver {
    bool* made;
    std::optional<WriteFault> OnWrite(int fd, const void*, size_t, int64_t) override {
      char path[64], target[4096];
      std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
      const ssize_t n = readlink(path, target, sizeof target - 1);
      if (n > 0 && std::string(target, static_cast<size_t>(n)).find("/TWORK/00") != std::string::npos) *made = true;
      return std::nullopt;
    }
  } watch;
  watch.made = &indexFileMade;
  g.fs.SetWriteObserver(&watch);
  for (int i = 0; i < 2 * g.call.user.header.conferenceAreas; ++i) g.keyboard.Push(0);
  g.keyboard.PushText("Y\r\r");
  EXPECT_EQ(g.RunToEnd([&] { BuildPacket(g.call, ' '); }), -1);
  g.fs.SetWriteObserver(nullptr);
  EXPECT_FALSE(indexFileMade);
  ASSERT_TRUE(g.tmp.Exists("c/DOWN/TARNWICK.QWK"));
  const std::string out = g.tmp.Path("out");
  std::filesystem::create_directories(out);
  ASSERT_EQ(std::system(("cd '" + out + "' && 7zz x -y '" + g.tmp.Path("c/DOWN/TARNWICK.QWK") + "' >/dev/null").c_str()), 0);
  for (const auto& [name, bytes] : files) EXPECT_EQ(g.tmp.ReadFile("out/" + name), bytes) << name;
  EXPECT_FALSE(g.tmp.Exists("out/003.NDX"));
  EXPECT_EQ(g.tmp.ReadFile("out/MESSAGES.DAT"), board.WorkFile("MESSAGES.DAT"));
}

TEST_F(BuildPacketTest, DownloadAndGoodbyeSkipsTheQuestionAndLogsOff) {
  board.WriteBase(1, Messages(1, 3));
  ArchiverMakesPacket();
  f.tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(142, '\0'));
  EXPECT_EQ(Run('G', ""), 0);  // no question, no destination asked; the countdown ends the call
  EXPECT_TRUE(f.tmp.Exists("c/DOWN/TARNWICK.QWK"));
  EXPECT_EQ(Stored().Pointer(1), 3);
}

// Personal mail is marked received when its packet reaches the caller, and
// only then: a refused packet, one the archiver did not make and one that
// failed to arrive mark nothing; the packet left for the next D keeps its
// marks and gives them, and its messages read, when it is delivered.
TEST_F(BuildPacketTest, ReceivedMarksBelongToThePacket) {
  board.WriteBase(1, {TestMessage(1, "JOHN CALLER", "MARY", ' '), TestMessage(2, "JOHN CALLER", "MARY", '*'),
                      TestMessage(3, "ALL", "MARY", ' ')});
  const std::string base = f.tmp.ReadFile("c/PCB/MSGS/CONF1");
  auto statusOf = [&](int message) {
    return f.tmp.ReadFile("c/PCB/MSGS/CONF1")[static_cast<size_t>(message) * 256 - 128];
  };

  EXPECT_EQ(Run(' ', "N\r"), -1);  // refused
  EXPECT_EQ(f.tmp.ReadFile("c/PCB/MSGS/CONF1"), base);
  EXPECT_TRUE(f.call.packets.receivedMarks.empty());

  f.children.Script({kChildNotStarted, "", nullptr});  // no archiver on PATH
  EXPECT_EQ(Run(' ', "Y\r"), -1);
  EXPECT_THAT(f.ScreenText(), HasSubstr("Error Creating Packet!"));
  EXPECT_EQ(f.tmp.ReadFile("c/PCB/MSGS/CONF1"), base);

  f.call.config.general.localDownloadsDir = "C:\\NOWHERE\\";  // the copy fails
  ArchiverMakesPacket();
  EXPECT_EQ(Run(' ', "Y\r\r"), -1);
  EXPECT_THAT(f.CallerLog(), HasSubstr("Error Copying Packet..."));
  EXPECT_EQ(f.tmp.ReadFile("c/PCB/MSGS/CONF1"), base);
  EXPECT_TRUE(board.WorkHas(f.call.packets.qwkPacketName));  // offered again at the next D

  EXPECT_EQ(Stored().user.MessagesRead(), 0);

  f.call.config.general.localDownloadsDir = "C:\\DOWN\\";
  f.keyboard.PushText("\r");
  EXPECT_EQ(f.RunToEnd([&] { BuildPacket(f.call, ' '); }), -1);
  EXPECT_TRUE(f.tmp.Exists("c/DOWN/TARNWICK.QWK"));
  EXPECT_EQ(Stored().user.MessagesRead(), 3);  // the failed copy's reload took them off; delivery counts them
  EXPECT_EQ(statusOf(1), '-');
  EXPECT_EQ(statusOf(2), '+');
  EXPECT_EQ(statusOf(3), ' ');
  EXPECT_TRUE(f.call.packets.receivedMarks.empty());
}

// Every way the call ends between the scan and the delivery of its packet
// leaves USERS.SYS as the call found it: the pointers the scan moved and the
// messages read of an accepted packet were never delivered.
TEST(BuildPacketForcedEnd, LeavesTheStoredRecordAsItWas) {
  struct Case {
    const char* name;
    // The caller-log line of this ending (none for the time limit), and
    // whether it comes at once rather than after a timeout.
    const char* sign;
    bool atOnce;
    bool remote;
    std::function<void(DoorFixture&)> arrange;  // before D
    std::string typed;                          // after the conference keys
    std::vector<uint16_t> sysopKeys;            // pushed after the conference keys
    int keysBeforeSysop = 8;                    // conference keys before the sysop's
  };
  const Case cases[] = {
      {"F8 at the question", "Sysop Forced Logoff of User...", true, false, nullptr, "", {kKeyF8}},
      {"F8 between two conferences", "Sysop Forced Logoff of User...", true, false, nullptr, "", {kKeyF8}, 2},
      {"Alt-F1 with a minute left",
       nullptr,
       true,
       false,
       [](DoorFixture& f) { f.call.drop.SetU16(drop_field::kMinutesAllowed, 2); },
       "",
       {kKeyAltF1}},
      {"keyboard timeout at the question",
       "Keyboard Timeout...",
       false,
       false,
       [](DoorFixture& f) { f.call.host.keyboardTimeout = 1; },
       "",
       {}},
      {"keyboard timeout at the protocol question",
       "Keyboard Timeout...",
       false,
       true,
       [](DoorFixture& f) {
         f.call.host.keyboardTimeout = 1;
         f.call.config.protocols = {{"Z", "Zmodem", "sz #F#", "rz", "N"}};
       },
       "Y\r",
       {}},
      {"time used up at the question",
       nullptr,
       false,
       false,
       [](DoorFixture& f) { f.call.drop.SetU16(drop_field::kMinutesAllowed, 2); },
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    ScanBoard board(f, 4);
    for (int conf = 0; conf < 4; ++conf) board.WriteBase(conf, conf == 0 ? std::vector<NewMessage>{} : Messages(1, 3));
    for (int conf = 0; conf < 4; ++conf) f.call.user.SetConferenceFlags(conf, kConfSelected);
    f.call.config.general.archivers[0] = {"ZIP", "7zz a -tzip", "7zz e"};
    f.call.state.params.transferRate = 1320;
    f.tmp.WriteFile("c/PCB/NODE1/PCBOARD.SYS", std::string(142, '\0'));
    f.WriteUserFile();
    if (c.remote) f.UseRemoteLine().SetChildFds(5, 6);
    if (c.arrange) c.arrange(f);
    ChildScript archiver;
    archiver.action = [&](const ChildLaunch& launch) {
      std::ofstream(launch.workDir + "/" + f.call.packets.qwkPacketName) << "PK packet";
    };
    f.children.Script(archiver);
    for (int i = 0; i < c.keysBeforeSysop; ++i) f.keyboard.Push(0);
    for (uint16_t k : c.sysopKeys) f.keyboard.Push(k);
    for (int i = c.keysBeforeSysop; i < 8 && !c.sysopKeys.empty(); ++i) f.keyboard.Push(0);
    f.keyboard.PushText(c.typed);

    const int64_t start = f.clock.Now();
    EXPECT_EQ(f.RunToEnd([&] { BuildPacket(f.call, ' '); }), 0);
    // Ended this way, not by the timeout or the time limit every call reaches at last.
    const std::string log = f.CallerLog();
    if (c.sign) {
      EXPECT_THAT(log, HasSubstr(c.sign)) << log;
    }
    if (c.atOnce) {
      EXPECT_THAT(log, Not(HasSubstr("Keyboard Timeout..."))) << log;
      EXPECT_LT(f.clock.Now() - start, 60);
    }
    HostUserData stored;
    ASSERT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", stored).ok());
    for (int conf = 0; conf < 4; ++conf) EXPECT_EQ(stored.Pointer(conf), 0) << conf;
    EXPECT_EQ(stored.user.MessagesRead(), 0);
    EXPECT_THAT(f.CallerLog(), HasSubstr("Off Thru Tarnwick Door")) << f.CallerLog();
    EXPECT_FALSE(f.tmp.Exists("c/TWORK"));
  }
}

// Writes failing past a size (a full disk, a quota): the packet is never
// offered, whichever of its files could not be written whole.
TEST_F(BuildPacketTest, AFailedWriteOfAnyPacketFileIsNoPacket) {
  struct Case {
    const char* name;
    int messages;
    size_t welcomeBytes;
    const char* typed;
  };
  const Case cases[] = {
      {"MESSAGES.DAT cut at 150,000 bytes", 657, 0, ""},  // found before the question
      {"the welcome file's copy", 3, 200000, "Y\r"},      // found before the archiver runs
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture g;
    ScanBoard b(g, 2);
    b.WriteBase(1, Messages(1, c.messages));
    g.call.user.SetConferenceFlags(1, kConfSelected);
    g.call.config.general.archivers[0] = {"ZIP", "7zz a -tzip", "7zz e"};
    if (c.welcomeBytes) {
      std::string welcome;
      while (welcome.size() < c.welcomeBytes) welcome += std::string(70, 'w') + "\n";
      g.tmp.WriteFile("c/PCB/WELCOME", welcome);
      g.call.host.welcomeFile = "C:\\PCB\\WELCOME";
    }
    g.call.state.params.maxMsgsPerConf = 1000;
    g.WriteUserFile();
    for (int i = 0; i < 8; ++i) g.keyboard.Push(0);
    g.keyboard.PushText(c.typed);
    {
      FileSizeLimit full(150000);
      EXPECT_EQ(g.RunToEnd([&] { BuildPacket(g.call, ' '); }), -1);
    }
    EXPECT_THAT(g.ScreenText(), HasSubstr("Error Creating Packet!")) << g.ScreenText();
    EXPECT_THAT(g.CallerLog(), HasSubstr("Error Creating Packet..."));
    EXPECT_TRUE(g.children.runs().empty());
    EXPECT_TRUE(g.fs.FindFiles("*.*").empty());  // the packet files are gone
    EXPECT_EQ(g.call.user.Pointer(1), 0);
    EXPECT_EQ(g.call.user.user.MessagesRead(), 0);
  }
}

}  // namespace
}  // namespace tw
