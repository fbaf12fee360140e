/*
 * Checks how the numbered lines of a PCBOARD.DAT become the fields of a HostConfig, and that the
 * file writer produces lines the reader finds again. Most tests fill a HostConfigFile by line
 * number and pass it to ReadFrom, which writes it to disk in a NodeDir and reads it back through
 * that directory's file system. Lines a test leaves alone are empty, so the reader's treatment of
 * empty lines takes part in the results. Tests about a short, missing or generated file call
 * ReadHostConfig directly.
 */
#include "shared/host_config.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "node_dir.h"

namespace tw {
namespace {

// A PCBOARD.DAT of 200 lines, written by hand: line n is lines[n - 1].
struct HostConfigFile {
  std::vector<std::string> lines = std::vector<std::string>(200);
  // There is no bounds check: n must be 1 to 200, and 0 would wrap to a huge index.
  std::string& operator[](int n) { return lines[static_cast<size_t>(n - 1)]; }
  std::string Bytes() const {
    std::string b;
    for (const auto& l : lines) b += l + "\r\n";
    return b;
  }
};

HostConfigFile TypicalBoard() {
  HostConfigFile f;
  f[1] = "PCBoard Version 15.0";
  f[2] = "Sysop Sam";
  f[4] = "-1";
  f[6] = "110";
  f[7] = "120";
  f[8] = "100";
  f[28] = "C:\\PCB\\MAIN\\";
  f[29] = "C:\\PCB\\MAIN\\USERS";
  f[30] = "C:\\PCB\\MAIN\\CALLER";
  f[31] = "C:\\PCB\\MAIN\\CNAMES";
  f[36] = "C:\\PCB\\GEN\\WELCOME";
  f[47] = "C:\\PCB\\GEN\\GOODBYE";
  f[56] = "ATZ^M";
  // Flag lines are two characters wide, "-1" or " 0", because the reader looks at the second
  // character. Without the leading space the digit would be missed.
  f[78] = " 0";
  f[87] = "-1";
  f[89] = "15";
  f[90] = " 0";
  f[91] = "1";
  f[92] = "20";
  f[108] = "12";
  f[110] = "33";
  f[111] = "1";
  f[112] = "-1";
  f[113] = "03:30";
  f[114] = "5";
  f[116] = " 0";
  f[135] = "10";
  f[158] = "4";
  f[159] = "3F8";
  f[180] = "C:\\PCB\\MAIN\\USERS.INF";
  f[189] = "08:00";
  f[190] = "22:45";
  return f;
}

// EXPECT is used because gtest's ASSERT macros need a function returning void. After a failed read
// the caller therefore goes on with whatever cfg holds. The file is rewritten on each call, so a
// test may call this repeatedly with one node.
HostConfig ReadFrom(NodeDir& node, const HostConfigFile& f) {
  node.Write("PCBOARD.DAT", f.Bytes());
  HostConfig cfg;
  Status st = ReadHostConfig(node.fs, cfg);
  EXPECT_TRUE(st.ok()) << st.failure().text;
  return cfg;
}

TEST(HostConfigRead, TakesEveryValueFromItsLine) {
  NodeDir node;
  HostConfig c = ReadFrom(node, TypicalBoard());
  EXPECT_EQ(c.sysopName, "Sysop Sam");
  EXPECT_EQ(c.commentReadLevel, 110);
  EXPECT_EQ(c.privateReadLevel, 120);
  EXPECT_EQ(c.sysopLevel, 100);
  EXPECT_EQ(c.userIndexDir, "C:\\PCB\\MAIN\\");
  EXPECT_EQ(c.homePath, "C:\\PCB\\MAIN\\USERS");
  EXPECT_EQ(c.callerLogName, "C:\\PCB\\MAIN\\CALLER");
  EXPECT_EQ(c.conferenceFile, "C:\\PCB\\MAIN\\CNAMES.@@@");
  EXPECT_EQ(c.welcomeFile, "C:\\PCB\\GEN\\WELCOME");
  EXPECT_EQ(c.newsFile, "");
  EXPECT_EQ(c.goodbyeFile, "C:\\PCB\\GEN\\GOODBYE");
  EXPECT_EQ(c.modemString, "ATZ^M");
  EXPECT_EQ(c.keyboardTimeout, 15);
  EXPECT_EQ(c.nodeNumber, 1);
  EXPECT_EQ(c.lockRetryTime, 20);
  EXPECT_EQ(c.highestConference, 12);
  EXPECT_EQ(c.textColour, "@X0E");
  // Clock times become minutes after midnight: 03:30 is 3 * 60 + 30 = 210.
  EXPECT_EQ(c.eventTime, 3 * 60 + 30);
  EXPECT_EQ(c.eventMargin, 5);
  EXPECT_EQ(c.printerPort, 0);
  EXPECT_EQ(c.pageLevel, 10);
  EXPECT_EQ(c.portIrq, 4);
  EXPECT_EQ(c.portAddress, 0x3F8);
  EXPECT_EQ(c.userInfoFile, "C:\\PCB\\MAIN\\USERS.INF");
  EXPECT_EQ(c.pageStart, 8 * 60);
  EXPECT_EQ(c.pageEnd, 22 * 60 + 45);
  EXPECT_EQ(c.flags, HostConfig::kUseRealSysopName | HostConfig::kNewsOnlyWhenChanged | HostConfig::kEventActive);
}

TEST(HostConfigRead, FlagLinesAreTrueWhenTheirSecondCharacterIsOne) {
  struct Case {
    int line;
    uint8_t flag;
  };
  const Case lines[] = {{4, HostConfig::kUseRealSysopName}, {87, HostConfig::kNewsOnlyWhenChanged},
                        {78, HostConfig::kExitAfterCall},   {90, HostConfig::kMultiNode},
                        {112, HostConfig::kEventActive},    {116, HostConfig::kNoEventShortening}};
  // The numeric value does not matter: "1" has no second character and "10" has a '0' there, so
  // both are false, while " 1" is true.
  const std::pair<const char*, bool> texts[] = {{"-1", true}, {" 1", true}, {" 0", false},
                                                {"1", false}, {"", false},  {"10", false}};
  for (const Case& c : lines) {
    for (const auto& [text, want] : texts) {
      NodeDir node;
      HostConfigFile f;
      f[c.line] = text;
      // The other flag lines are empty and so false, which leaves exactly one bit or none in the
      // whole value.
      EXPECT_EQ(ReadFrom(node, f).flags, want ? c.flag : 0) << "line " << c.line << " \"" << text << "\"";
    }
  }
}

TEST(HostConfigRead, TextColourFromAnsiColourAndIntensity) {
  struct Case {
    const char* colour;
    const char* intensity;
    const char* want;
  };
  // ANSI and the PC's attribute swap the red and blue bits: 31 is colour 1 and becomes 4, 36 is
  // colour 6 and becomes 3. Intensity 1 adds 8, so 34 gives 1 + 8 = 9. A colour outside 30 to 37
  // or an intensity of 2 falls back to "@X07", but an empty intensity counts as 0.
  const Case cases[] = {
      {"37", "1", "@X0F"}, {"31", "0", "@X04"}, {"30", "0", "@X00"}, {"34", "1", "@X09"}, {"36", "0", "@X03"},
      {"29", "0", "@X07"}, {"38", "1", "@X07"}, {"37", "2", "@X07"}, {"", "", "@X07"},    {"32", "", "@X02"},
  };
  for (const Case& c : cases) {
    NodeDir node;
    HostConfigFile f;
    f[110] = c.colour;
    f[111] = c.intensity;
    EXPECT_EQ(ReadFrom(node, f).textColour, c.want) << c.colour << "/" << c.intensity;
  }
}

TEST(HostConfigRead, NumbersClockTimesAndTheKeyboardTimeout) {
  struct Case {
    int line;
    const char* text;
    int want;
  };
  // Maps a line number to the field read from it. A line added to the cases but not here yields
  // -12345, which matches no expected value and so fails the test.
  auto field = [](const HostConfig& c, int line) -> int {
    switch (line) {
      case 6:
        return c.commentReadLevel;
      case 89:
        return c.keyboardTimeout;
      case 108:
        return c.highestConference;
      case 113:
        return c.eventTime;
      case 159:
        return c.portAddress;
      case 189:
        return c.pageStart;
      default:
        return -12345;
    }
  };
  // A keyboard timeout of zero, whether written or the result of unreadable text, becomes 9999.
  // Other numbers stop at the first character that does not fit, so " 25xyz" is 25 and "x25" is 0.
  // A time needs its colon: "07:05" is 7 * 60 + 5 = 425, but "12" is 0.
  const Case cases[] = {
      {89, "0", 9999},
      {89, "", 9999},
      {89, "abc", 9999},
      {89, "30", 30},
      {6, " 25xyz", 25},
      {6, "x25", 0},
      {6, "-5", -5},
      {108, "200", 200},
      {159, "2F8", 0x2F8},
      {159, "3f8", 0x3F8},
      {159, "0x2E8", 0x2E8},
      {159, "zz", 0},
      {113, "23:59", 1439},
      {113, "00:00", 0},
      {113, "", 0},
      {189, "12", 0},
      {189, "07:05", 425},
      // Parts beyond any 16-bit number are no time at all.
      {113, "99999999999999999999:00", 0},
      {189, "00:99999999999999999999", 0},
      {189, "00:40000", 0},
  };
  for (const Case& c : cases) {
    NodeDir node;
    HostConfigFile f;
    f[c.line] = c.text;
    EXPECT_EQ(field(ReadFrom(node, f), c.line), c.want) << "line " << c.line << " \"" << c.text << "\"";
  }
}

TEST(HostConfigRead, MultiNodeBoardAppendsTheNodeToTheCallerLog) {
  NodeDir node;
  HostConfigFile f;
  f[30] = "C:\\PCB\\CALLER";
  f[90] = "-1";
  f[91] = "3";
  HostConfig c = ReadFrom(node, f);
  EXPECT_EQ(c.callerLogName, "C:\\PCB\\CALLER3");
  EXPECT_EQ(c.nodeNumber, 3);
  EXPECT_TRUE(c.Has(HostConfig::kMultiNode));

  // Just the flag changes, so the lost suffix is due to it alone; the node number itself is still
  // read.
  f[90] = " 0";
  c = ReadFrom(node, f);
  EXPECT_EQ(c.callerLogName, "C:\\PCB\\CALLER");
  EXPECT_EQ(c.nodeNumber, 3);
}

TEST(HostConfigRead, TextsAreCutToTheirCapacity) {
  NodeDir node;
  HostConfigFile f;
  f[2] = "A Sysop With A Long Name";
  f[30] = "C:\\A\\VERY\\LONG\\PATH\\TO\\THE\\CALLERLOG";  // 37 characters
  f[31] = std::string(29, 'C');
  f[56] = "AT&F&C1&D2S0=0V1X4";
  f[90] = "-1";
  f[91] = "12";
  HostConfig c = ReadFrom(node, f);
  // The limits seen here are 12 characters for the sysop's name, 31 for the caller log and 14 for
  // the modem string. The node's "12" belongs after the log name and falls beyond the cut.
  EXPECT_EQ(c.sysopName, "A Sysop With");
  EXPECT_EQ(c.callerLogName, "C:\\A\\VERY\\LONG\\PATH\\TO\\THE\\CALL");
  // A long name keeps its ".@@@": cutting it would open the wrong file.
  EXPECT_EQ(c.conferenceFile, std::string(29, 'C') + ".@@@");
  EXPECT_EQ(c.modemString, "AT&F&C1&D2S0=0");
}

TEST(HostConfigRead, EachFurtherEightyCharactersOfALineShiftTheLinesAfterIt) {
  // Line 3 is not read; a long one makes line 8 come from an earlier file line.
  const std::pair<size_t, int> cases[] = {{79, 0}, {80, 1}, {81, 1}, {159, 1}, {160, 2}, {161, 2}, {250, 3}};
  for (const auto& [length, shift] : cases) {
    NodeDir node;
    HostConfigFile f;
    f[3] = std::string(length, 'L');
    // Each line holds its own number, so the level read tells which file line it came from.
    for (int n = 4; n <= 12; ++n) f[n] = std::to_string(n);
    EXPECT_EQ(ReadFrom(node, f).sysopLevel, 8 - shift) << "line 3 of " << length << " characters";
  }
}

TEST(HostConfigRead, ShortFileLeavesTheRestZero) {
  NodeDir node;
  node.Write("PCBOARD.DAT", "x\r\nSysop\r\n");
  HostConfig c;
  c.pageLevel = 77;  // stale value from before
  // Running out of lines is no error. Fields without a line are reset rather than kept, and the
  // fallbacks for the timeout and the colour still apply.
  ASSERT_TRUE(ReadHostConfig(node.fs, c).ok());
  EXPECT_EQ(c.sysopName, "Sysop");
  EXPECT_EQ(c.pageLevel, 0);
  EXPECT_EQ(c.eventTime, 0);
  EXPECT_EQ(c.portAddress, 0);
  EXPECT_EQ(c.keyboardTimeout, 9999);
  EXPECT_EQ(c.textColour, "@X07");
  EXPECT_EQ(c.flags, 0);
  EXPECT_EQ(c.homePath, "");
}

TEST(HostConfigRead, MissingFileEndsWithExitCodeThree) {
  NodeDir node;
  node.tmp.WriteFile("PCB/PCBOARD.DAT", "elsewhere\r\n");  // only the current directory counts
  HostConfig c;
  Status st = ReadHostConfig(node.fs, c);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().text, "Error opening PCBOARD.DAT\nReturning to BBS...");
  EXPECT_EQ(st.failure().exitCode, 3);
}

TEST(HostConfigWriter, WritesTheChosenLinesThatTheReaderFinds) {
  NodeDir node;
  std::map<int, std::string> lines = {{2, "Sysop Sam"}, {90, "-1"}, {91, "2"}, {30, "C:\\CALLER"}, {159, "2F8"}};
  EXPECT_EQ(FormatHostConfigFile({{2, "b"}}, 3), "\r\nb\r\n\r\n");
  EXPECT_EQ(FormatHostConfigFile({{4, "d"}}, 2), "\r\n\r\n\r\nd\r\n");  // a later line extends the file
  ASSERT_TRUE(WriteHostConfigFile(node.fs, "C:\\PCB\\NODE1\\PCBOARD.DAT", lines, 200));
  // 200 line ends of two bytes plus the five texts make 424 bytes.
  EXPECT_EQ(node.Read("PCBOARD.DAT").size(), 2 * 200 + 9 + 2 + 1 + 9 + 3);
  HostConfig c;
  ASSERT_TRUE(ReadHostConfig(node.fs, c).ok());
  EXPECT_EQ(c.sysopName, "Sysop Sam");
  EXPECT_EQ(c.callerLogName, "C:\\CALLER2");
  EXPECT_EQ(c.portAddress, 0x2F8);
}

// The numbers of PCBOARD.DAT are read as "%d" and "%x" read them and cut to
// the host's 16 bits: a signed line (the comment level), an unsigned one (the
// highest conference) and the hexadecimal port address, for every shape of text.
TEST(HostConfigRead, NumberLinesForEveryShapeOfText) {
  // One text goes into three lines, so a single read shows all three conversions. For "-42" the
  // unsigned line gives 65536 - 42 = 65494. For "0x42" the decimal reading stops at the x and
  // yields 0, while the hexadecimal one accepts the prefix. "- 42" is 0 since a digit must follow
  // the sign directly.
  struct Case {
    const char* text;
    int16_t signedLine;
    uint16_t unsignedLine;
    uint16_t hexLine;
  } cases[] = {
      {"42", 42, 42, 0x42},
      {" 42", 42, 42, 0x42},
      {"\t42", 42, 42, 0x42},
      {"42 ", 42, 42, 0x42},
      {"+42", 42, 42, 0x42},
      {"-42", -42, 65494, 65470},  // -0x42 cut to 16 bits
      {"- 42", 0, 0, 0},
      {"42abc", 42, 42, 0x2ABC},  // 0x42ABC cut to 16 bits
      {"abc", 0, 0, 0xABC},
      {"xyz", 0, 0, 0},
      {"", 0, 0, 0},
      {"0x42", 0, 0, 0x42},
      {"40000", -25536, 40000, 0},                   // hexadecimal 0x40000 cut to 16 bits
      {"99999999999", -6145, 59391, 0x9999},         // each cut to 16 bits
      {"99999999999999999999", -1, 0xFFFF, 0xFFFF},  // past a long: LONG_MAX, cut
      {"4 2", 4, 4, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    NodeDir node;
    HostConfigFile f;
    f[host_line::kCommentReadLevel] = c.text;
    f[host_line::kHighestConference] = c.text;
    f[host_line::kPortAddress] = c.text;
    HostConfig cfg = ReadFrom(node, f);
    EXPECT_EQ(cfg.commentReadLevel, c.signedLine);
    EXPECT_EQ(cfg.highestConference, c.unsignedLine);
    EXPECT_EQ(cfg.portAddress, c.hexLine);
  }
}

}  // namespace
}  // namespace tw
