/*
 * Builds small boards and reads them back through the shared readers, so that a test fails when
 * the builder and a reader disagree about a file's layout. A typical test makes a BuiltBoard,
 * asserts that its layout is ok, since the paths come from there, then opens files by DOS path
 * through the board's file system and compares them with the layout or with literals.
 * UsableConferences and ReadAllMail work out from the files what the layout claims. Names, record
 * numbers and totals written here depend on the defaults of SmallBoardOptions, so a change there
 * must be matched here.
 */
#include "board/board_builder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "shared/board_identity.h"
#include "shared/conference_table.h"
#include "shared/config_lookup.h"
#include "shared/day_number.h"
#include "shared/door_config.h"
#include "shared/drop_file.h"
#include "shared/host_config.h"
#include "shared/line_reader.h"
#include "shared/message_base.h"
#include "shared/user_file.h"
#include "tools/built_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// A file that cannot be opened gives the text "(missing)", which shows up plainly in a failed
// comparison. A failed read counts as 0 bytes and gives an empty string, and a short read cuts the
// string to what arrived.
std::string ReadDos(const DosFileSystem& fs, std::string_view path) {
  DosFile f = DosFile::Open(fs, path, kOpenRead);
  if (!f) return "(missing)";
  std::string s(static_cast<size_t>(f.Size()), '\0');
  s.resize(static_cast<size_t>(std::max<int64_t>(f.ReadFully(s.data(), s.size()), 0)));
  return s;
}

// Splits at LF and drops one CR before it. Blank lines are kept, but a final line end adds no
// empty line: "a", CR LF, CR LF, "b", CR LF gives "a", "" and "b".
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return out;
}

// Takes off trailing blanks alone, the padding of fixed-width fields; leading blanks and NULs
// stay.
std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// ---------------------------------------------------------------- host configuration and call

struct NodeCase {
  const char* label;
  bool multiNode;
  int node;
  const char* nodeDir;
  const char* callerLog;
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it a failing
// parameter would be shown as raw bytes.
void PrintTo(const NodeCase& c, std::ostream* os) { *os << c.label; }

class BoardHostConfigTest : public ::testing::TestWithParam<NodeCase> {};

// Reads the host configuration back for a single-node and a multi-node board. The cases differ in
// the node directory, the caller log's name and the multi-node flag; the other values must be the
// same in both.
TEST_P(BoardHostConfigTest, ReadsWhatTheDoorAndTheManagerNeed) {
  const NodeCase& c = GetParam();
  BoardOptions o = SmallBoardOptions();
  o.multiNode = c.multiNode;
  o.node = c.node;
  BuiltBoard b(o);
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  EXPECT_EQ(b.layout.nodeDosDir, c.nodeDir);
  // The file system must already stand in the node directory, as the configuration is then read
  // without naming a directory.
  EXPECT_EQ(b.fs.CurrentDirectory(), c.nodeDir);

  HostConfig hc;
  ASSERT_TRUE(ReadHostConfig(b.fs, hc).ok());
  EXPECT_EQ(hc.sysopName, "MORGAN PIKE");
  EXPECT_EQ(hc.commentReadLevel, 100);
  EXPECT_EQ(hc.privateReadLevel, 100);
  EXPECT_EQ(hc.sysopLevel, 110);
  EXPECT_EQ(hc.homePath, "C:\\PCB\\USERS");
  // homePath names a file, which the loop below checks with IsFile, so the home directory has to
  // be derived from it before it can be compared.
  EXPECT_EQ(HomeDirectoryOf(hc.homePath), b.layout.homeDosDir);
  EXPECT_EQ(hc.callerLogName, c.callerLog);
  EXPECT_EQ(hc.conferenceFile, "C:\\PCB\\CNAMES.@@@");
  EXPECT_EQ(hc.keyboardTimeout, 5);
  EXPECT_EQ(hc.nodeNumber, c.node);
  EXPECT_EQ(hc.Has(HostConfig::kMultiNode), c.multiNode);
  EXPECT_EQ(hc.lockRetryTime, 10);
  EXPECT_EQ(hc.highestConference, 9);
  EXPECT_EQ(hc.textColour, "@X07");
  EXPECT_EQ(hc.pageLevel, 10);
  // Page hours are held as minutes since midnight: 8:00 is 480 and 22:00 is 1320.
  EXPECT_EQ(hc.pageStart, 8 * 60);
  EXPECT_EQ(hc.pageEnd, 22 * 60);
  EXPECT_FALSE(hc.Has(HostConfig::kEventActive));
  EXPECT_EQ(hc.userIndexDir, "C:\\PCB\\INDEX\\");
  EXPECT_EQ(hc.userInfoFile, "C:\\PCB\\USERS.INF");

  // Every file the lines name is there; the caller log is empty, since the door never creates it.
  for (const std::string& f : {hc.welcomeFile, hc.welcomeFile + "G", hc.goodbyeFile, hc.goodbyeFile + "G",
                               hc.conferenceFile, hc.homePath, hc.userInfoFile, std::string("C:\\PCB\\PCBOARD.DAT")}) {
    // The names with a G added are the second forms of the display files, and they must exist
    // beside the plain ones.
    EXPECT_TRUE(b.fs.IsFile(f)) << f;
  }
  auto log = b.fs.Stat(hc.callerLogName);
  ASSERT_TRUE(log) << hc.callerLogName;
  EXPECT_EQ(log->size, 0);
  // The directory was expected above with its closing backslash, so the file name can be appended
  // directly.
  EXPECT_TRUE(b.fs.IsFile(hc.userIndexDir + "PCBNDX.R"));  // the caller's name is found through it
}

// Node 3 shows in both the directory and the log name, NODE3 and CALLER3, while the single node's
// log is plain CALLER. The labels become parts of the test names, so they must be letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Nodes, BoardHostConfigTest,
                         ::testing::Values(NodeCase{"SingleNode", false, 1, "C:\\PCB\\NODE1", "C:\\PCB\\CALLER"},
                                           NodeCase{"MultiNode", true, 3, "C:\\PCB\\NODE3", "C:\\PCB\\CALLER3"}),
                         [](const auto& info) { return std::string(info.param.label); });

struct CallCase {
  const char* label;
  bool sysop, remote, errorCorrected, graphics;
  const char* connectSpeed;
  const char* wantConnect;
  const char* wantPort;
  uint16_t wantClass;
};

void PrintTo(const CallCase& c, std::ostream* os) { *os << c.label; }

class BoardDropFileTest : public ::testing::TestWithParam<CallCase> {};

// Derives the call parameters from the drop file for local and remote calls. It checks the derived
// values as well as the raw fields, so a mistake in the file is told apart from one in the
// derivation.
TEST_P(BoardDropFileTest, GivesTheCallParameters) {
  const CallCase& c = GetParam();
  BoardOptions o = SmallBoardOptions();
  o.sysop = c.sysop;
  o.remote = c.remote;
  o.errorCorrected = c.errorCorrected;
  o.graphics = c.graphics;
  o.connectSpeed = c.connectSpeed;
  BuiltBoard b(o);
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;

  HostDropFile drop;
  ASSERT_TRUE(ReadHostDropFile(b.fs, drop).ok());
  CallParameters p = DeriveCallParameters(drop, {50, 100, 150, 200}, {100, 300, 500, 1000}, 0, 0);
  // For a local call the speed reads "Local" and the port settings are empty, whatever
  // connectSpeed was asked for. For a remote call an E follows the speed when the link is error
  // corrected: 38400 becomes 38400E.
  EXPECT_EQ(p.local, !c.remote);
  EXPECT_EQ(p.connectSpeed, c.wantConnect);
  EXPECT_EQ(p.portSettings, c.wantPort);
  EXPECT_EQ(p.speedClass, c.wantClass);
  EXPECT_EQ(p.ansi, c.graphics);
  EXPECT_EQ(drop.AnsiTerminal(), c.graphics);
  EXPECT_EQ(p.sysopCaller, c.sysop);
  const std::string name = c.sysop ? "MORGAN PIKE" : "ROSA MARTINEZ";
  EXPECT_EQ(Trim(drop.FullName()), name);
  EXPECT_EQ(p.firstName, c.sysop ? "MORGAN" : "ROSA");
  EXPECT_EQ(drop.RecordNumber(), c.sysop ? 1 : 7);
  // The layout, the drop file and the expected number must agree, because the record number ties
  // the call to the user's entry: 1 for the sysop, 7 for the usual caller.
  EXPECT_EQ(b.layout.callerRecord, drop.RecordNumber());
  EXPECT_EQ(drop.MinutesAllowed(), 90);
  EXPECT_EQ(drop.LogonTimeText().size(), 5u);
  EXPECT_EQ(drop.ComPort(), c.remote ? '1' : '0');

  // Stays false when the variable is absent or holds something else, so the comparison after the
  // loop also fails a local board that is told to use stdio.
  bool stdioPort = false;
  for (const auto& [name2, value] : b.layout.environment) {
    if (name2 == "TARNWICK_PORT") stdioPort = value == "stdio";
    if (name2 == "TARNWICK_DRIVE_C") {
      EXPECT_EQ(value, b.layout.driveC);
    }
  }
  EXPECT_EQ(stdioPort, c.remote);
}

// The slow case connects at 2400 but keeps 38400N81 as its port settings: the speed to the modem
// is separate from the speed of the call.
INSTANTIATE_TEST_SUITE_P(
    Calls, BoardDropFileTest,
    ::testing::Values(CallCase{"LocalCaller", false, false, true, true, "38400", "Local", "", 1},
                      CallCase{"RemoteWithErrorCorrection", false, true, true, true, "38400", "38400E", "38400N81", 5},
                      CallCase{"RemoteSlowPlain", false, true, false, false, "2400", "2400", "38400N81", 4},
                      CallCase{"LocalSysop", true, false, true, true, "38400", "Local", "", 1}),
    [](const auto& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------- the caller's data

TEST(BoardUserFileTest, HoldsTheCallerPointersAndSelections) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  HostUserData data;
  // The user file belongs to the node, so it is read from the node directory and not from the home
  // directory.
  ASSERT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  EXPECT_EQ(data.header.ApplicationName(), "TARNWICK");
  EXPECT_EQ(data.header.conferenceAreas, 10);
  EXPECT_EQ(data.user.Name(), "ROSA MARTINEZ");
  EXPECT_EQ(data.user.SecurityLevel(), 20);
  EXPECT_EQ(data.user.RecordNumber(), 7);
  EXPECT_EQ(data.user.PageLength(), 23);
  EXPECT_TRUE(data.tpa.UsedDoor());
  EXPECT_TRUE(data.tpa.NewFilesScan());
  EXPECT_TRUE(data.tpa.BulletinScan());
  EXPECT_EQ(data.tpa.DefaultProtocol(), 'Z');
  EXPECT_EQ(data.tpa.CompressionMethod(), 0);
  // Together with the next check this puts the last packet strictly between never (0) and the time
  // of the call, as for a caller who has used the door before.
  EXPECT_LT(data.tpa.LastPacketTime(), static_cast<uint32_t>(TestBoardNow()));
  EXPECT_GT(data.tpa.LastPacketTime(), 0u);
  EXPECT_EQ(data.lastFileScanDate, PackDosDate(2026, 2, 28));  // two weeks before the call

  // Compares every conference with the layout first. The literal checks after it pin the default
  // mix, so an error shared by the layout and the file would still be noticed there.
  for (const BoardConference& c : b.layout.conferences) {
    EXPECT_EQ(data.Pointer(c.number), c.pointer) << c.number;
    EXPECT_EQ(data.ConferenceFlags(c.number), c.callerFlags) << c.number;
  }
  // The default mix: A, S, S+P, Y, ... with the priority on conference 2.
  EXPECT_EQ(data.ConferenceFlags(0), kConfSelected | kConfOnlyToYou | kConfToAll);
  EXPECT_EQ(data.ConferenceFlags(1), kConfSelected);
  EXPECT_EQ(data.ConferenceFlags(2), kConfSelected | kConfPriority);
  EXPECT_EQ(data.ConferenceFlags(3), kConfSelected | kConfOnlyToYou);
  // Conference 2's low number is 1001; the pointer lies below it.
  EXPECT_LT(data.Pointer(2), b.layout.conferences[2].low);
  // For Sale: nothing new since the last packet.
  EXPECT_EQ(data.Pointer(6), b.layout.conferences[6].high);
}

// The door's access rule, worked from the files: registered (host bit field
// 0), or public at the caller's level; never when expelled (bit field 1
// without bit field 0).
std::set<int> UsableConferences(BuiltBoard& b) {
  HostUserData data;
  // EXPECT is used here because ASSERT returns without a value and so cannot stand in a function
  // that returns one.
  EXPECT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  HostConfig hc;
  EXPECT_TRUE(ReadHostConfig(b.fs, hc).ok());
  ConferenceTable table(b.fs, hc.conferenceFile);
  std::set<int> usable;
  for (int i = 0; i < data.header.conferenceAreas; ++i) {
    ConferenceInfo c = table.GetConference(i);
    // Registration is enough by itself: conference 3 is not public, yet its bit lets the caller
    // in. Without the bit both parts of the public rule must hold, so conference 5 is closed to a
    // level of 20 against its 100.
    bool ok = data.HostBit(HostField::kRegistered, i) || (c.IsPublic() && data.user.SecurityLevel() >= c.JoinLevel());
    // Conference 7 is public with a join level of 0, so the rule above would admit the caller; the
    // expelled bit takes it out again. Where both bits are set, registered wins.
    if (data.HostBit(HostField::kExpelled, i) && !data.HostBit(HostField::kRegistered, i)) ok = false;
    if (ok) usable.insert(i);
  }
  return usable;
}

TEST(BoardUserFileTest, ConferenceAccessCoversEveryRule) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  // 3 is private but registered; 5 needs level 100; 7 is expelled; 8 is not public.
  EXPECT_EQ(UsableConferences(b), (std::set<int>{0, 1, 2, 3, 4, 6, 9}));
  for (const BoardConference& c : b.layout.conferences) {
    // The layout's flag is set by the builder, while the set is worked out from the files, so this
    // catches a layout that promises access the door would refuse.
    EXPECT_EQ(c.usable, UsableConferences(b).count(c.number) == 1) << c.number;
  }
  HostUserData data;
  ASSERT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  EXPECT_TRUE(data.HostBit(HostField::kConferenceSysop, 2));  // conference sysop of Programming
  EXPECT_FALSE(data.HostBit(HostField::kConferenceSysop, 0));
}

TEST(BoardUserFileTest, SysopIsRecordOneAndRegisteredEverywhere) {
  BoardOptions o = SmallBoardOptions();
  o.sysop = true;
  BuiltBoard b(o);
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  HostUserData data;
  ASSERT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  EXPECT_EQ(data.user.Name(), "MORGAN PIKE");
  EXPECT_EQ(data.user.RecordNumber(), 1);
  EXPECT_EQ(data.user.SecurityLevel(), 110);
  // Level 110 would open conference 5 by itself, but 3 and 8 are not public, so a count of 10
  // needs the registration bits as well.
  EXPECT_EQ(UsableConferences(b).size(), 10u);
}

TEST(BoardUserFileTest, NewUserHasNoDoorHistory) {
  BoardOptions o = SmallBoardOptions();
  // With no earlier use of the door, the packet time, the packet count, the pointers and the
  // conference flags must all read back as zero.
  o.usedDoorBefore = false;
  BuiltBoard b(o);
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  HostUserData data;
  ASSERT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  EXPECT_FALSE(data.tpa.UsedDoor());
  EXPECT_EQ(data.tpa.LastPacketTime(), 0u);
  EXPECT_EQ(data.tpa.PacketsReceived(), 0);
  for (int c = 0; c < 10; ++c) {
    EXPECT_EQ(data.Pointer(c), 0) << c;
    EXPECT_EQ(data.ConferenceFlags(c), 0) << c;
  }
}

TEST(BoardUserFileTest, ChosenSelectionIsStoredAsGiven) {
  BoardOptions o = SmallBoardOptions();
  // The entries apply to conferences 0 to 4 in order, and the conferences past the end of the list
  // get no selection. Small letters are taken like capitals.
  o.selection = {"A", "-", "sp", "Y", "P"};
  BuiltBoard b(o);
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  HostUserData data;
  ASSERT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  // A gives 0x07, Y 0x03 and "sp" 0x09, which is selected plus priority. A lone P stores 0:
  // priority without a selection leaves no flag behind.
  const uint8_t want[] = {0x07, 0x00, 0x09, 0x03, 0x00, 0, 0, 0, 0, 0};
  for (int c = 0; c < 10; ++c) EXPECT_EQ(data.ConferenceFlags(c), want[c]) << c;
}

// ---------------------------------------------------------------- the door's own files

TEST(BoardDoorConfigTest, HoldsPathsArchiverProtocolsAndConferenceFlags) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  HostConfig hc;
  ASSERT_TRUE(ReadHostConfig(b.fs, hc).ok());
  DoorConfig config;
  // The directory and the highest conference come from the host configuration just read, so this
  // follows the chain from one file to the next instead of using the layout's paths.
  ASSERT_TRUE(LoadConfig(b.fs, hc.homePath, hc.highestConference, ConfigUser::kDoor, config).ok());
  EXPECT_EQ(config.path, "C:\\PCB\\TARNWICK.DAT");

  const GeneralConfig& g = config.general;
  EXPECT_EQ(g.workDrive, 2);
  for (const std::string& dir : {g.helpFilesDir, g.localUploadsDir, g.localDownloadsDir, g.packetStorageDir}) {
    // The closing backslash is part of the stored value, and Stat has to accept the directory
    // written that way.
    EXPECT_EQ(dir.back(), '\\') << dir;
    auto st = b.fs.Stat(dir);
    EXPECT_TRUE(st && st->isDirectory) << dir;
  }
  for (const std::string& f : {g.newsFile, g.newUserFile, g.menuFile}) {
    EXPECT_TRUE(b.fs.IsFile(f)) << f;
    EXPECT_TRUE(b.fs.IsFile(f + "G")) << f;
  }
  EXPECT_EQ(g.defaultMsgsPerConf[3], 200);
  EXPECT_EQ(g.archivers[0].name, "ZIP");
  EXPECT_EQ(g.archivers[0].compressCommand, "INTERNAL");
  EXPECT_EQ(g.archivers[0].uncompressCommand, "7zz e -y -bso0 -bsp0");
  // Slot 0 holds the one archiver, so the loop starts at 1 and expects the remaining slots to be
  // empty.
  for (size_t i = 1; i < kArchiverSlots; ++i) EXPECT_TRUE(g.archivers[i].name.empty()) << i;

  // The size is asserted, not just expected, because the references below index both entries and
  // would be invalid on a shorter list.
  ASSERT_EQ(config.protocols.size(), 2u);
  const ProtocolEntry& y = config.protocols[0];
  const ProtocolEntry& z = config.protocols[1];
  EXPECT_EQ(y.letter, "Y");
  EXPECT_TRUE(y.NeedsArq());
  EXPECT_EQ(z.letter, "Z");
  EXPECT_EQ(z.name, "Zmodem");
  EXPECT_EQ(z.transmitCommand, "sz -b #F#");
  EXPECT_EQ(z.receiveCommand, "rz -b -R");
  EXPECT_FALSE(z.NeedsArq());

  ASSERT_EQ(config.header.networkCount, 2);
  EXPECT_EQ(config.networks[0].name, "Local");
  EXPECT_EQ(config.networks[0].code, "LO");
  EXPECT_EQ(config.networks[1].code, "HN");
  EXPECT_FALSE(config.networks[1].tagline.empty());

  // ConferenceFor is asked for several numbers below, so a wrong count stops the test here.
  ASSERT_EQ(config.conferences.size(), 10u);
  EXPECT_TRUE(config.ConferenceFor(1).ForceConference());
  EXPECT_TRUE(config.ConferenceFor(4).NewUserConference());
  EXPECT_TRUE(config.ConferenceFor(2).CheckDupes());
  EXPECT_EQ(config.ConferenceFor(2).DaysToKeep(), 30);
  EXPECT_EQ(config.ConferenceFor(2).network, 1);
  EXPECT_FALSE(config.ConferenceFor(6).YourMailAllowed());
  EXPECT_TRUE(config.ConferenceFor(0).YourMailAllowed());
  int forced = 0;
  // Each true adds 1, so a sum of 1 along with the check on conference 1 shows that no other
  // conference is forced.
  for (size_t n = 0; n < config.conferences.size(); ++n) forced += config.ConferenceFor(n).ForceConference();
  EXPECT_EQ(forced, 1);

  // The main board scans the upload directory and directories 1 and 2, and bulletins 1 to 3.
  const bool wantFiles[] = {true, true, true, false};
  for (size_t item = 0; item < 4; ++item) {
    EXPECT_EQ(config.FileDirectorySelected(0, item), wantFiles[item]) << item;
    EXPECT_EQ(config.BulletinSelected(0, item), wantFiles[item]) << item;
  }
  // Selections are held per conference: the upload directory is chosen for the main board and not
  // for conference 1.
  EXPECT_FALSE(config.FileDirectorySelected(1, 0));
  EXPECT_TRUE(config.AnyFileDirectories());
  EXPECT_TRUE(config.AnyBulletins());
}

TEST(BoardDoorConfigTest, IdentityNamesTheBoard) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  BoardIdentity id;
  // The name passed in is the host's home path, a file name; the identity file is looked for in
  // the directory that holds it, hence C:\PCB\TARNWICK.CFG.
  ASSERT_TRUE(LoadBoardIdentity(b.fs, "C:\\PCB\\USERS", id).ok());
  EXPECT_EQ(id.path, "C:\\PCB\\TARNWICK.CFG");
  EXPECT_EQ(id.boardId, "DEMOBBS");
  EXPECT_EQ(id.QwkPacketName(), "DEMOBBS.QWK");
  EXPECT_EQ(id.ReplyBoardId(), "DEMOBBS");
  EXPECT_EQ(id.IdentityLine(1), "Harbour Lights BBS");
  EXPECT_EQ(id.IdentityLine(4), "Morgan Pike, Sysop");
  EXPECT_TRUE(id.notes.empty());
}

// The unpack command is run in the work directory with only the packet's
// name appended: it must unpack into it (what 7zz packs as the external
// archiver a sysop may choose instead of the built-in one).
TEST(BoardDoorConfigTest, ArchiverCommandsPackAndUnpackTheWorkDirectory) {
  // The test needs the real program on the machine, so without it the test is skipped and not
  // failed. No board is built here; the files lie in a plain scratch directory.
  if (std::system("command -v 7zz >/dev/null 2>&1") != 0) GTEST_SKIP() << "7zz is not installed";
  TempDir tmp;
  tmp.WriteFile("work/MESSAGES.DAT", std::string(256, 'm'));
  tmp.WriteFile("work/CONTROL.DAT", "Harbour Lights BBS\r\n");
  std::string pack = "cd '" + tmp.Path("work") + "' && 7zz a -tzip -mx=1 -bso0 -bsp0 DEMOBBS.QWK >/dev/null 2>&1";
  // Each step is asserted, since unpacking a packet that was never made or copied would fail for a
  // misleading reason.
  ASSERT_EQ(std::system(pack.c_str()), 0);
  tmp.MakeDir("reply");
  // Copying to a separate directory under the reply name makes sure that the files compared below
  // were unpacked and are not the originals. It also has the archive opened under an extension
  // that is not zip.
  std::string copy = "cp '" + tmp.Path("work/DEMOBBS.QWK") + "' '" + tmp.Path("reply/DEMOBBS.REP") + "'";
  ASSERT_EQ(std::system(copy.c_str()), 0);
  std::string unpack = "cd '" + tmp.Path("reply") + "' && 7zz x -y -bso0 -bsp0 DEMOBBS.REP >/dev/null 2>&1";
  ASSERT_EQ(std::system(unpack.c_str()), 0);
  EXPECT_EQ(tmp.ReadFile("reply/MESSAGES.DAT"), std::string(256, 'm'));
  EXPECT_EQ(tmp.ReadFile("reply/CONTROL.DAT"), "Harbour Lights BBS\r\n");
}

// ---------------------------------------------------------------- conferences and mail

TEST(BoardConferenceTest, ConferenceFileDescribesTheConferences) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  struct Want {
    const char* name;
    bool isPublic, privateMessages, echo;
    int join;
  };
  // The row number is the conference number. Conference 3 is private in both senses, closed to the
  // public and for private messages; 8 is closed but takes ordinary mail; 5 is public yet asks for
  // level 100 to join.
  const Want want[] = {{"Main Board", true, false, false, 0},    {"Support", true, false, false, 0},
                       {"Programming", true, false, true, 0},    {"Private Mail", false, true, false, 0},
                       {"Newcomers", true, false, false, 0},     {"Sysops Only", true, false, false, 100},
                       {"For Sale", true, false, false, 0},      {"Chatter", true, false, false, 0},
                       {"Beta Testers", false, false, false, 0}, {"Hobbies", true, false, false, 0}};
  ConferenceTable table(b.fs, "C:\\PCB\\CNAMES.@@@");
  for (int n = 0; n < 10; ++n) {
    ConferenceInfo c = table.GetConference(n);
    EXPECT_EQ(c.Name(), want[n].name) << n;
    EXPECT_EQ(c.IsPublic(), want[n].isPublic) << n;
    EXPECT_EQ(c.PrivateMessages(), want[n].privateMessages) << n;
    EXPECT_EQ(c.Echo(), want[n].echo) << n;
    EXPECT_EQ(c.JoinLevel(), want[n].join) << n;
    EXPECT_EQ(c.MessageBase(), b.layout.conferences[static_cast<size_t>(n)].messageBase);
    // Both halves of a base must exist, the messages and the index, even if the conference holds
    // no mail.
    EXPECT_TRUE(b.fs.IsFile(c.MessageBase())) << n;
    EXPECT_TRUE(b.fs.IsFile(IndexFileName(c.MessageBase()))) << n;
  }
  EXPECT_TRUE(table.FileFound());
  EXPECT_EQ(table.RecordSize(), kConferenceRecordSize);
  ConferenceInfo main = table.GetConference(0);
  // These lists are checked for the main board alone, the conference whose directories and
  // bulletins the configuration test finds selected.
  for (const std::string& f : {main.NewsFile(), main.UploadDir(), main.BulletinList(), main.DirectoryList()}) {
    EXPECT_TRUE(b.fs.IsFile(f)) << f;
  }
}

struct MailSeen {
  // Labels of the kinds met, gathered over all the conferences. BasesHoldEveryKindOfMail asks for
  // each by its exact text, so the spelling must match in both places.
  std::set<std::string> kinds;
  int messages = 0;
};

// Reads every base through the shared reader and notes the kinds of mail found.
MailSeen ReadAllMail(BuiltBoard& b) {
  MailSeen seen;
  const std::string caller = b.layout.callerName;
  for (const BoardConference& conf : b.layout.conferences) {
    SCOPED_TRACE(conf.name);
    auto counts = ReadBaseHeader(b.fs, conf.messageBase);
    EXPECT_TRUE(counts);
    // A base whose header cannot be read is reported once and passed over, because the checks
    // below use its counts.
    if (!counts) continue;
    EXPECT_EQ(counts->high, conf.high);
    EXPECT_EQ(counts->low, conf.low);
    EXPECT_EQ(counts->active, conf.active);
    if (conf.low > 1) seen.kinds.insert("low above 1");

    RecordFileTable table;
    MessageBaseReader r = OpenMessageBase(table, b.fs, conf.messageBase);
    EXPECT_TRUE(r.IsOpen());
    std::set<int32_t> numbers;
    // Counts along with the reader from the base's low number, which is 1001 in conference 2, to
    // know which message each result stands for.
    int32_t number = counts->low;
    int active = 0;
    for (;; ++number) {
      NextMessageResult next = ReadNextMessageHeader(r);
      if (next.kind == NextMessage::kEndOfIndex) break;
      if (next.kind == NextMessage::kNoMessage) {
        seen.kinds.insert("gap");
        // A gap still uses up a number: continue runs the loop's increment, so the count stays in
        // step with the index.
        continue;
      }
      const MessageHeader& h = next.header;
      EXPECT_TRUE(LooksLikeMessageHeader(h, number, next.headerRecord, r.messages.RecordsInFile())) << number;
      EXPECT_LE(h.blockCount(), 127) << number;  // the door reads the count as a signed byte
      // The date is text in the form MM-DD-YY, with dashes at positions 2 and 5.
      EXPECT_EQ(h.date().size(), 8u);
      EXPECT_EQ(h.date()[2], '-');
      EXPECT_EQ(h.date()[5], '-');
      ++active;
      numbers.insert(number);
      std::string text;
      uint32_t got =
          ReadMessageText(r, h, [&](const uint8_t* rec) { text.append(reinterpret_cast<const char*>(rec), 128); });
      // The block count includes the header's own record, so a message with a count of 3 must give
      // 2 text records.
      EXPECT_EQ(got + 1u, h.blockCount());
      EXPECT_THAT(text, HasSubstr("\xE3")) << number;
      EXPECT_EQ(Trim(text).back(), '\xE3') << number;  // lines end in 0xE3, blanks pad the record

      const std::string to = Trim(h.to()), from = Trim(h.from());
      const char status = h.status();
      // Status * and + mark private mail, and + is the form already received. The public
      // counterparts are a blank and -.
      if (to == caller) seen.kinds.insert(status == '*' || status == '+' ? "private to caller" : "to caller");
      if (to == "ALL") seen.kinds.insert("to ALL");
      if (to == "SYSOP" && (status == ' ' || status == '-')) seen.kinds.insert("to SYSOP");
      if (status == '~') seen.kinds.insert("comment");
      // Names that begin with @ address a group and are noted under their own kinds, so they do
      // not count as private mail to another person.
      if ((status == '*' || status == '+') && to != caller && to[0] != '@') seen.kinds.insert("private to other");
      if (to == "@USER@") seen.kinds.insert("@USER@");
      if (to == "@10-20") seen.kinds.insert("@10-20");
      if (from == caller) seen.kinds.insert("from caller");
      if (status == '-' || status == '+') seen.kinds.insert("received");
      if (h.IsEcho()) {
        seen.kinds.insert("echo");
        EXPECT_EQ(conf.number, 2);
      } else {
        EXPECT_NE(conf.number, 2) << "every message of the echo conference is an echo message";
      }
      if (conf.number == 3) {
        EXPECT_TRUE(status == '*' || status == '+') << "private-messages conference";
      }
      if (h.replyTo() != 0) {
        seen.kinds.insert("reply");
        // The set holds the numbers read so far in this base, so a reply must point back to a
        // message that is still there, not to a gap or to a later number.
        EXPECT_TRUE(numbers.count(h.replyTo())) << "reply " << number << " to " << h.replyTo();
      }
      // Mail to the caller was taken exactly when the caller has read past it.
      if (to == caller) {
        // A status that differs from its received form is mail not yet taken. With a pointer of
        // 20, message 20 must be marked as received and message 21 must not.
        EXPECT_EQ(status != ReceivedForm(status), number > conf.pointer) << number;
      }
    }
    // The loop stops one past the last index entry: with a high number of 40 it breaks at 41. This
    // fails when the index is longer or shorter than the header says.
    EXPECT_EQ(number - 1, counts->high);
    EXPECT_EQ(active, counts->active);
    seen.messages += active;
    CloseMessageBase(r);
  }
  return seen;
}

TEST(BoardMailTest, BasesHoldEveryKindOfMail) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  MailSeen seen = ReadAllMail(b);
  // The total counted from the files and the one the layout gives are checked apart, so an equal
  // error in both still shows against 400.
  EXPECT_EQ(seen.messages, 400);
  EXPECT_EQ(b.layout.totalMessages, 400);
  for (const char* kind : {"to caller", "private to caller", "to ALL", "to SYSOP", "comment", "private to other",
                           "@USER@", "@10-20", "from caller", "echo", "reply", "received", "gap", "low above 1"}) {
    EXPECT_TRUE(seen.kinds.count(kind)) << kind;
  }
  EXPECT_EQ(b.layout.conferences[2].low, 1001);
}

TEST(BoardMailTest, LongMessagesStayWithinTheBlockCount) {
  BoardOptions o = SmallBoardOptions();
  o.conferences = 2;
  o.messagesPerConference = 25;
  // A count of 127 blocks is the header and 126 text records, 16128 bytes, or about 80 for each of
  // 200 lines. ReadAllMail checks that limit for every message, and the total of 50 is 2
  // conferences of 25.
  o.linesPerMessage = 200;
  BuiltBoard b(o);
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  EXPECT_EQ(ReadAllMail(b).messages, 50);
}

TEST(BoardMailTest, EmptyBasesAreValid) {
  BoardOptions o = SmallBoardOptions();
  o.messagesPerConference = 0;
  BuiltBoard b(o);
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  for (const BoardConference& c : b.layout.conferences) {
    auto counts = ReadBaseHeader(b.fs, c.messageBase);
    // The counts are dereferenced next, so a base without a readable header must stop the test.
    ASSERT_TRUE(counts);
    EXPECT_EQ(counts->high, 0);
    EXPECT_EQ(counts->active, 0);
    // Conference 2 keeps a pointer of 500 though its high number is 0, so a pointer beyond the end
    // of a base is a valid state here.
    EXPECT_EQ(c.pointer, c.number == 2 ? 500 : 0);
  }
}

// ---------------------------------------------------------------- files, bulletins, screens

TEST(BoardFilesTest, FileListsHaveDatesAroundTheLastScan) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  HostUserData data;
  ASSERT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  const uint16_t lastScan = data.lastFileScanDate;
  const uint16_t today = PackDosDate(2026, 3, 14);
  ConferenceTable table(b.fs, "C:\\PCB\\CNAMES.@@@");
  ConferenceInfo main = table.GetConference(0);

  std::string dirList = ReadDos(b.fs, main.DirectoryList());
  // Three records of 96 bytes, each with a path in its first 30 bytes, padded with blanks. The
  // upload directory is not among them and is put in front by hand.
  ASSERT_EQ(dirList.size(), 3 * 96u);
  std::vector<std::string> lists = {main.UploadDir()};
  for (size_t i = 0; i < 3; ++i) lists.push_back(Trim(dirList.substr(i * 96, 30)));
  int before = 0, onOrAfter = 0, future = 0, lastCentury = 0, continuations = 0;
  for (const std::string& list : lists) {
    SCOPED_TRACE(list);
    ASSERT_TRUE(b.fs.IsFile(list));
    bool afterEntry = false;
    for (const std::string& line : Lines(ReadDos(b.fs, list))) {
      // Blank lines are passed over before afterEntry is touched, so one between an entry and its
      // continuation does no harm.
      if (line.empty()) continue;
      // An entry is known by its date in columns 23 to 30, whose dashes fall at 25 and 28. The
      // length test comes first and keeps the indexing within the line.
      if (line.size() > 32 && line[25] == '-' && line[28] == '-') {
        int m = 0, d = 0, y = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + 23, "%d-%d-%d", &m, &d, &y), 3) << line;
        uint16_t date = PackDosDate(1900 + WindowTwoDigitYear(y), m, d);
        (date < lastScan ? before : onOrAfter) += 1;
        // Packed DOS dates hold the year in the top bits, then the month, then the day, so plain
        // integer comparison orders them by time.
        future += date > today;
        // Two-digit years from 80 up belong to the 1900s; the lists must hold one such entry to
        // exercise that rule.
        lastCentury += y >= 80;
        afterEntry = true;
      } else if (line[0] == ' ' && line.find('|') != std::string::npos) {
        // A continuation starts with a blank and has a bar. After a heading it would describe no
        // file, so it must come after an entry or another continuation.
        EXPECT_TRUE(afterEntry) << "a continuation follows an entry: " << line;
        ++continuations;
      } else {
        afterEntry = false;  // the list's heading
      }
    }
  }
  EXPECT_GE(before, 3);
  EXPECT_GE(onOrAfter, 3);
  // Exactly one entry is dated after the day of the call, the 14th of March 2026; it also counts
  // among those on or after the last scan.
  EXPECT_EQ(future, 1);
  EXPECT_EQ(lastCentury, 1);
  EXPECT_GE(continuations, 3);
}

TEST(BoardFilesTest, BulletinsChangedAroundTheLastPacket) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  HostUserData data;
  ASSERT_TRUE(ReadUserFile(b.fs, b.layout.nodeDosDir, data).ok());
  ConferenceTable table(b.fs, "C:\\PCB\\CNAMES.@@@");
  std::string list = ReadDos(b.fs, table.GetConference(0).BulletinList());
  // Four names in fields of 30 bytes, padded with blanks and with no line ends between them.
  ASSERT_EQ(list.size(), 4 * 30u);
  for (size_t i = 0; i < 4; ++i) {
    std::string name = Trim(list.substr(i * 30, 30));
    auto st = b.fs.Stat(name);
    ASSERT_TRUE(st) << name;
    // The first bulletin must be older than the last packet and the other three as new or newer,
    // so a scan has something to leave out and something to send.
    EXPECT_EQ(st->modified >= data.tpa.LastPacketTime(), i > 0) << name;
    EXPECT_THAT(ReadDos(b.fs, name), HasSubstr("@X")) << name;
  }
}

TEST(BoardFilesTest, EveryCommandHasHelpAndAMenuLine) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  DoorConfig config;
  ASSERT_TRUE(LoadConfig(b.fs, "C:\\PCB\\USERS", 9, ConfigUser::kDoor, config).ok());
  const std::string menu = ReadDos(b.fs, config.general.menuFile);
  const std::string menuG = ReadDos(b.fs, config.general.menuFile + "G");
  // If the plain text were merely copied to the G file, the colour checks below would have nothing
  // to find.
  EXPECT_NE(menu, menuG);
  // rfind with position 0 can match at the start alone, so this asks that the menu begins with the
  // clear-screen code.
  EXPECT_EQ(menu.rfind("@CLS@", 0), 0u);
  for (char c : std::string("DUSFBVWRCT?HMOXGQ")) {
    // The configured directory already ends in a backslash, so the path has two in a row, and the
    // file system must still find the file. The letters include ?, so one help file's name ends in
    // that character.
    std::string help = config.general.helpFilesDir + "\\TWHLP-" + c;  // as the door builds the name
    EXPECT_TRUE(b.fs.IsFile(help)) << help;
    EXPECT_TRUE(b.fs.IsFile(help + "G")) << help;
    // The plain menu is searched for the letter between double blanks, since a bare letter would
    // also match inside a word. The other menu has colour codes in that place.
    EXPECT_THAT(menu, HasSubstr(std::string("  ") + c + "  ")) << c;
    EXPECT_THAT(menuG, HasSubstr(std::string("@X0E") + c + "@X07")) << c;
  }
  // The news includes another display file.
  bool included = false;
  for (const std::string& line : Lines(ReadDos(b.fs, config.general.newsFile))) {
    // A line that starts with % names a file to show, and the rest of the line is the path. Lines
    // has removed the CR, which would otherwise end up in the file name.
    if (!line.empty() && line[0] == '%') {
      included = true;
      EXPECT_TRUE(b.fs.IsFile(line.substr(1))) << line;
      EXPECT_TRUE(b.fs.IsFile(line.substr(1) + "G")) << line;
    }
  }
  // Without this the test would pass on a news file with no such line, as the checks in the loop
  // would not run.
  EXPECT_TRUE(included);
}

// ---------------------------------------------------------------- options and repeatability

TEST(BoardBuilderTest, SameOptionsGiveTheSameBoard) {
  // Compares two separate builds byte for byte, so nothing that varies from run to run, such as
  // the current time or an unseeded random number, may get into these files.
  BuiltBoard a, b;
  ASSERT_TRUE(a.layout.ok() && b.layout.ok());
  for (const char* f : {"PCB\\MSGS\\MAIN", "PCB\\MSGS\\MAIN.NDX", "PCB\\MSGS\\PROG", "PCB\\NODE1\\USERS.SYS",
                        "PCB\\NODE1\\PCBOARD.SYS", "PCB\\TARNWICK.DAT", "PCB\\USERS.INF", "PCB\\FILES\\DIR1"}) {
    EXPECT_EQ(ReadDos(a.fs, std::string("C:\\") + f), ReadDos(b.fs, std::string("C:\\") + f)) << f;
  }
  BoardOptions other = SmallBoardOptions();
  other.seed = 8;
  BuiltBoard c(other);
  ASSERT_TRUE(c.layout.ok());
  // The seed has to reach the mail; otherwise the equality above would hold even for a builder
  // that ignores it.
  EXPECT_NE(ReadDos(a.fs, "C:\\PCB\\MSGS\\MAIN"), ReadDos(c.fs, "C:\\PCB\\MSGS\\MAIN"));
}

TEST(BoardBuilderTest, RefusesOptionsThatMakeNoBoard) {
  struct Case {
    const char* label;
    // The lambdas below capture nothing, so they convert to this plain function pointer. Each
    // changes one thing in valid options, plus a switch such as multiNode or remote where the
    // value depends on it.
    void (*change)(BoardOptions&);
  };
  const Case cases[] = {
      {"no conferences", [](BoardOptions& o) { o.conferences = 0; }},
      {"too many conferences", [](BoardOptions& o) { o.conferences = 1001; }},
      {"node 0",
       [](BoardOptions& o) {
         o.multiNode = true;
         o.node = 0;
       }},
      {"node 100",
       [](BoardOptions& o) {
         o.multiNode = true;
         o.node = 100;
       }},
      {"no lines", [](BoardOptions& o) { o.linesPerMessage = 0; }},
      {"negative messages", [](BoardOptions& o) { o.messagesPerConference = -1; }},
      {"empty name", [](BoardOptions& o) { o.caller.name = ""; }},
      {"long name", [](BoardOptions& o) { o.caller.name = std::string(26, 'A'); }},
      {"name SYSOP", [](BoardOptions& o) { o.caller.name = "sysop"; }},
      {"group name", [](BoardOptions& o) { o.caller.name = "@USER@"; }},
      {"level", [](BoardOptions& o) { o.caller.securityLevel = 300; }},
      {"bad selection",
       [](BoardOptions& o) {
         // The first entry is valid and the second is not, so the whole list must be checked
         // before it is accepted.
         o.selection = {"S", "Q"};
       }},
      {"bad speed",
       [](BoardOptions& o) {
         o.remote = true;
         o.connectSpeed = "fast";
       }},
      {"no time", [](BoardOptions& o) { o.minutesAllowed = 0; }},
  };
  for (const Case& c : cases) {
    // A fresh directory for each case, so that files left by one cannot fail the next.
    TempDir tmp;
    BoardOptions o = SmallBoardOptions();
    o.dir = tmp.Path("board");
    c.change(o);
    BoardLayout layout = BuildBoard(o);
    EXPECT_FALSE(layout.ok()) << c.label;
    // A refusal must also leave no board directory behind, so bad options have to be found before
    // the building starts or be cleaned up after it.
    EXPECT_FALSE(tmp.Exists("board/c/PCB")) << c.label;
  }
  // The directory is left as SmallBoardOptions gives it, whereas every case above sets one, and
  // that alone must be refused.
  BoardOptions noDir = SmallBoardOptions();
  EXPECT_FALSE(BuildBoard(noDir).ok());
}


// The nodes and host programs of a board share its group: the bases are the
// group's to write, and what is made beside them gets the board's group.
TEST(BoardMessageBaseTest, BasesAndTheirDirectoriesAreTheBoardGroups) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  ASSERT_FALSE(b.layout.conferences.empty());
  for (const auto& conf : b.layout.conferences) {
    for (const std::string& path : {conf.messageBaseHost, conf.messageBaseHost + ".NDX"}) {
      struct stat st;
      ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
      // The mask keeps the set-id and sticky bits in the comparison, so the mode must be exactly
      // read and write for owner and group, with nothing for others.
      EXPECT_EQ(st.st_mode & 07777, 0660u) << path;
    }
    struct stat dir;
    const std::string parent = conf.messageBaseHost.substr(0, conf.messageBaseHost.find_last_of('/'));
    ASSERT_EQ(stat(parent.c_str(), &dir), 0);
    // The leading 2 is the set-group-ID bit: a file made in the directory takes the directory's
    // group and not that of the process that makes it.
    EXPECT_EQ(dir.st_mode & 07777, 02770u) << parent;
  }
}

}  // namespace
}  // namespace tw
