/*
 * Checks how host files are recognised and dumped, first by calling DetectHostFileKind and
 * DumpHostFile directly, then by running the mkboard and hostdump programs through a shell. Input
 * comes either from a demo board built for the test or from bytes laid out by hand in a temporary
 * directory. A dump is judged by its ok flag together with fragments of its text, where "!!" marks
 * a reported problem. Damaged and random files go through the same call as good ones, since a dump
 * has to answer with a report whatever it is given.
 */
#include "board/host_dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shared/mbf.h"
#include "tools/built_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs of blanks as one, so that checks do not depend on column widths.
std::string Squeezed(const std::string& text) {
  // Applied to both the dump and the expected fragment, so a fragment may keep its padded field:
  // `"ROSA MARTINEZ            "` matches as `"ROSA MARTINEZ "`.
  std::string out;
  for (char c : text) {
    // Looks at the output, not the input, so the first blank of a run stays and the rest go: "a
    // b" gives "a b". The empty() test comes first because back() on an empty string is undefined.
    if (c == ' ' && !out.empty() && out.back() == ' ') continue;
    out.push_back(c);
  }
  return out;
}

// Gives a field of exactly n bytes: shorter text is filled with blanks, longer text is cut, so the
// fields after it keep their offsets.
std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The table pairs names that are easy to confuse: digits before .NDX mean a QWK index, another
// name a message base's index, with PERSONAL as the exception. Mixed and lower case names must be
// told apart just as well.
TEST(HostDumpTest, TellsTheKindByName) {
  TempDir tmp;
  struct Case {
    const char* name;
    std::optional<HostFileKind> kind;
  };
  const Case cases[] = {
      {"PCBOARD.SYS", HostFileKind::kDropFile},
      {"users.sys", HostFileKind::kUserExchange},
      {"TARNWICK.DAT", HostFileKind::kDoorConfig},
      {"Tarnwick.Cfg", HostFileKind::kBoardIdentity},
      {"CNAMES.@@@", HostFileKind::kConferenceFile},
      {"PCBOARD.DAT", HostFileKind::kHostConfig},
      {"MESSAGES.DAT", HostFileKind::kQwkMessages},
      {"DEMOBBS.MSG", HostFileKind::kQwkMessages},
      {"007.NDX", HostFileKind::kQwkIndex},
      {"PERSONAL.NDX", HostFileKind::kQwkIndex},
      {"MAIN.NDX", HostFileKind::kBaseIndex},
      {"USERS", HostFileKind::kHostUsers},
      {"USERS.INF", HostFileKind::kUserInfo},
      {"PCBNDX.R", HostFileKind::kNameIndex},
      {"DIR.LST", HostFileKind::kDirectoryList},
      {"BLT.LST", HostFileKind::kBulletinList},
      {"README", std::nullopt},
  };
  for (const Case& c : cases) {
    // One byte is no valid content for these formats, so the name alone has to decide.
    tmp.WriteFile(c.name, "x");
    EXPECT_EQ(DetectHostFileKind(tmp.Path(c.name)), c.kind) << c.name;
  }
}

// A message base has no telling name, so its contents and the .NDX beside it must decide. One true
// base is accepted, then each of the two conditions is broken in turn.
TEST(HostDumpTest, TellsAMessageBaseByItsHeaderAndIndex) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  const std::string base = b.layout.conferences[0].messageBaseHost;
  EXPECT_EQ(DetectHostFileKind(base), HostFileKind::kMessageBase);

  TempDir tmp;
  // 256 bytes are two whole 128-byte records, so the size alone does not rule the file out.
  std::string text(256, 'T');  // a text file: blanks and letters are no base header
  tmp.WriteFile("NOTES", text);
  // The index is there, if empty, so what turns NOTES down is its header and not a missing
  // neighbour.
  tmp.WriteFile("NOTES.NDX", "");
  EXPECT_EQ(DetectHostFileKind(tmp.Path("NOTES")), std::nullopt);
  std::filesystem::copy_file(base, tmp.Path("ALONE"));  // a base without its index
  EXPECT_EQ(DetectHostFileKind(tmp.Path("ALONE")), std::nullopt);
}

// Every file of a demo board dumps cleanly and shows what the door reads from it.
TEST(HostDumpTest, DumpsEveryFileOfABoard) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  const BoardLayout& l = b.layout;
  const std::string pcb = l.driveC + "/PCB/";
  struct Case {
    std::string path;
    std::vector<std::string> shows;
  };
  const Case cases[] = {
      {l.dropFile, {"\"ROSA MARTINEZ            \"", "\"Local\"", "local login"}},
      {l.userFile, {"\"TARNWICK\"", "\"ROSA MARTINEZ\"", "bit field 1 (expelled) 7", "2: SP"}},
      {l.doorConfig,
       {"\"INTERNAL\"", "\"7zz e -y -bso0 -bsp0\"", "\"Ymodem-G\"", "ARQ \"Y\"", "\"HarbourNet\"",
        "flags FY", "keep 30 days", "directories 0 1 2"}},
      {l.boardIdentity, {"\"DEMOBBS.QWK\"", "\"0,DEMOBBS\""}},
      {l.conferenceFile, {"Conference 8: \"Beta Testers\"", "join level / added level 100 / 0"}},
      {l.hostConfig, {"<- user file (home directory)", "\"C:\\PCB\\CNAMES.@@@\"", "08:00 to 22:00"}},
      {l.conferences[0].messageBaseHost, {"high / low / active", "no message (index value 0)", "    | Hello all,"}},
      {l.conferences[0].messageBaseHost + ".NDX", {"(no message)"}},
      {l.conferences[2].messageBaseHost, {"#1001 at record 1", "echo"}},
      {l.hostUsers, {"1: \"MORGAN PIKE\", level 110", "7: \"ROSA MARTINEZ\", level 20"}},
      {l.hostUserInfo, {"\"TARNWICK\", record size 20", "7: \"ROSA MARTINEZ\", used the door"}},
      {pcb + "INDEX/PCBNDX.R", {"\"ROSA MARTINEZ\" -> record 7"}},
      {pcb + "GEN/DIR.LST", {"\"C:\\PCB\\FILES\\DIR1\"", "\"Utilities\""}},
      {pcb + "GEN/BLT.LST", {"4: \"C:\\PCB\\GEN\\BLT4\""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The kind is detected from the path rather than listed in the table, so this also checks
    // detection on real files. The ASSERT stops the test before an empty optional is dereferenced.
    auto kind = DetectHostFileKind(c.path);
    ASSERT_TRUE(kind);
    DumpResult r = DumpHostFile(c.path, *kind);
    EXPECT_TRUE(r.ok) << r.text;
    // Problems found inside a file are written into the text with "!!", so the text is searched as
    // well as the ok flag.
    EXPECT_THAT(r.text, Not(HasSubstr("!!"))) << r.text;
    for (const std::string& s : c.shows) EXPECT_THAT(Squeezed(r.text), HasSubstr(Squeezed(s))) << s << "\n" << r.text;
  }
  // Without message text the header lines must remain and the lines starting "    | " must go. The
  // text is not squeezed here, because squeezing would shorten that prefix and the check would
  // pass for nothing.
  DumpResult brief = DumpHostFile(l.conferences[0].messageBaseHost, HostFileKind::kMessageBase, {.messageText = false});
  EXPECT_THAT(brief.text, Not(HasSubstr("    | ")));
  EXPECT_THAT(brief.text, HasSubstr("subject"));
}

// One 128-byte record of a QWK message file, filled with blanks; longer text would be cut.
std::string Block(std::string text) {
  text.resize(128, ' ');
  return text;
}

TEST(HostDumpTest, DumpsAQwkPacketsMessagesAndIndex) {
  TempDir tmp;
  // The fields add up to 122 bytes: 1 status, 7 number, 8 date, 5 time, three names of 25, 12
  // password, 8 reference and 6 block count. The count of 3 is this header plus the two text
  // records below.
  std::string header = Block(" " + Pad("1234", 7) + "03-14-26" + "12:00" + Pad("ROSA MARTINEZ", 25) +
                             Pad("JOHN SMITH", 25) + Pad("Board hours", 25) + Pad("", 12) + Pad("", 8) + Pad("3", 6));
  // Offsets 122 to 124 follow the block count: the active flag, then the conference number with
  // its low byte first, so 3 and 0 read as conference 3.
  header[122] = '\xE1';
  header[123] = 3;
  header[124] = 0;
  // "Line one" and its line end take 9 bytes, so the 120 dashes fill offsets 9 to 128 and the last
  // one falls into the second record. A reader that treats records separately would split that
  // line.
  std::string text = "Line one\xE3" + std::string(120, '-') + "\xE3Line two\xE3Last line\xE3";  // crosses a record
  text.resize(256, ' ');
  tmp.WriteFile("MESSAGES.DAT", Block("Produced by a QWK door") + header + text);
  DumpResult r = DumpHostFile(tmp.Path("MESSAGES.DAT"), HostFileKind::kQwkMessages);
  EXPECT_TRUE(r.ok) << r.text;
  for (const char* s : {"\"Produced by a QWK door\"", "number \"1234\", conference 3", "\"ROSA MARTINEZ\"",
                        "\"Board hours\"", "    | Line one", "    | Line two", "    | Last line", "1 messages"}) {
    EXPECT_THAT(r.text, HasSubstr(s)) << s << "\n" << r.text;
  }

  // An index record is a 4-byte MBF number and one conference byte. Blocks count from 1 with the
  // packet's opening block as the first, so the message header above is block 2.
  auto two = LongToMbf(2);
  std::string ndx(reinterpret_cast<const char*>(two.data()), 4);
  ndx += '\x03';
  tmp.WriteFile("003.NDX", ndx);
  r = DumpHostFile(tmp.Path("003.NDX"), HostFileKind::kQwkIndex);
  EXPECT_TRUE(r.ok);
  EXPECT_THAT(r.text, HasSubstr("0: block 2, conference 3")) << r.text;
}

// Damaged files are reported, never read past their end.
TEST(HostDumpTest, ReportsDamagedFiles) {
  TempDir tmp;
  struct Case {
    const char* label;
    HostFileKind kind;
    std::string bytes;
    const char* says;
  };
  // Exactly the 40 bytes of a USERS.SYS header, so the length check passes and the sizes claimed
  // inside it are what must be caught. Both are 16-bit values, hence two bytes of FF for 65535.
  std::string bigHeader(40, '\0');
  bigHeader[6] = '\xFF';  // user record size 65535
  bigHeader[7] = '\xFF';
  bigHeader[8] = '\xFF';  // 65535 conference areas
  bigHeader[9] = '\xFF';
  // Only the first 21 bytes of the message header are filled, which leaves the block count blank.
  std::string badQwk = Block("first") + Block(" 1      03-14-2612:00");
  std::string infDir(16, '\0');
  infDir[10] = '\xFF';  // 255 applications in a 16-byte file
  const Case cases[] = {
      {"short drop file", HostFileKind::kDropFile, std::string(20, ' '), "short file"},
      {"USERS.SYS without its parts", HostFileKind::kUserExchange, bigHeader, "the header describes"},
      {"USERS.SYS header cut", HostFileKind::kUserExchange, std::string(10, '\0'), "shorter than its 40-byte header"},
      {"conference file of record size 0", HostFileKind::kConferenceFile, std::string(600, '\0'), "record size of 0"},
      {"conference file without size", HostFileKind::kConferenceFile, "", "no record size"},
      {"QWK block count not a number", HostFileKind::kQwkMessages, badQwk, "is not a number of blocks"},
      {"empty QWK file", HostFileKind::kQwkMessages, "", "no first block"},
      {"QWK index cut", HostFileKind::kQwkIndex, "\x01\x02\x03", "whole record"},
      {"USERS.INF directory past the end", HostFileKind::kUserInfo, infDir, "past the end"},
      {"bad TARNWICK.CFG", HostFileKind::kBoardIdentity, "BOARDID = not valid!\n", "BOARDID"},
      {"short TARNWICK.DAT", HostFileKind::kDoorConfig, std::string(30, '\0'), "general size"},
      {"message base cut", HostFileKind::kMessageBase, "\x00\x00", "shorter than a base header"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case reuses the same neutral name, so the kind passed to DumpHostFile picks the format
    // and not the name.
    tmp.WriteFile("FILE", c.bytes);
    DumpResult r = DumpHostFile(tmp.Path("FILE"), c.kind);
    EXPECT_FALSE(r.ok) << r.text;
    EXPECT_THAT(r.text, HasSubstr(c.says)) << r.text;
  }
  // A file that cannot be opened takes the same route as a damaged one: ok is false and the reason
  // is in the text.
  DumpResult missing = DumpHostFile(tmp.Path("NOT-THERE"), HostFileKind::kDropFile);
  EXPECT_FALSE(missing.ok);
  EXPECT_THAT(missing.text, HasSubstr("cannot open"));
}

// The first base of a built board copied into tmp as MSGS, with its index when asked.
void CopyFirstBase(TempDir& tmp, bool withIndex) {
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  const std::string base = b.layout.conferences[0].messageBaseHost;
  // copy_file throws when the target exists, so this can run only once for each temporary
  // directory.
  std::filesystem::copy_file(base, tmp.Path("MSGS"));
  if (withIndex) std::filesystem::copy_file(base + ".NDX", tmp.Path("MSGS.NDX"));
}

TEST(HostDumpTest, ReportsAnIndexThatPointsOutsideItsBase) {
  TempDir tmp;
  // Copied without its index, since the test writes its own MSGS.NDX.
  ASSERT_NO_FATAL_FAILURE(CopyFirstBase(tmp, false));
  std::string ndx;
  auto far = LongToMbf(1000000);
  // Index values count records from 1, so 3 names record 2. Record 0 is the base header and record
  // 1 the first message's header, which makes record 2 its text.
  auto wrong = LongToMbf(3);  // a text record, not a header
  ndx.append(reinterpret_cast<const char*>(far.data()), 4);
  ndx.append(reinterpret_cast<const char*>(wrong.data()), 4);
  tmp.WriteFile("MSGS.NDX", ndx);
  DumpResult r = DumpHostFile(tmp.Path("MSGS"), HostFileKind::kMessageBase);
  EXPECT_FALSE(r.ok);
  EXPECT_THAT(r.text, HasSubstr("past the end of the file")) << r.text;
  EXPECT_THAT(r.text, HasSubstr("does not hold this message")) << r.text;
  EXPECT_THAT(r.text, HasSubstr("the index has 2 records")) << r.text;
}

// A base that reads well through its index but not record by record: the
// first message claims one block more than it has.
TEST(HostDumpTest, ReportsAWalkThatGoesOutOfStep) {
  TempDir tmp;
  ASSERT_NO_FATAL_FAILURE(CopyFirstBase(tmp, true));
  std::string file = tmp.ReadFile("MSGS");
  // Makes sure the byte changed below exists and that records follow the first message's header.
  ASSERT_GT(file.size(), 128u * 4);
  // Record 0 is the base header, so the first message starts at byte 128. Its block count follows
  // 1 status byte and two 4-byte numbers, at offset 9. The unsigned cast keeps counts above 127
  // from turning negative.
  const uint8_t blocks = static_cast<uint8_t>(file[128 + 9]);
  file[128 + 9] = static_cast<char>(blocks + 1);
  tmp.WriteFile("MSGS", file);
  DumpResult r = DumpHostFile(tmp.Path("MSGS"), HostFileKind::kMessageBase, {.messageText = false});
  EXPECT_FALSE(r.ok);
  // The walk starts at record 1 and steps by the block count. With a true count of 2 the next
  // header is at record 3, but the raised count leads to record 4.
  EXPECT_THAT(r.text, HasSubstr("!! the walk goes out of step at record " + std::to_string(1 + blocks + 1))) << r.text;
}

// Any bytes at all, dumped as any kind: a report, never a crash.
TEST(HostDumpTest, SurvivesGarbageOfEveryKind) {
  TempDir tmp;
  std::string garbage;
  // A fixed seed gives the same bytes on each run, so a failure can be repeated.
  uint32_t x = 12345;
  for (int i = 0; i < 3000; ++i) {
    // Unsigned arithmetic wraps without undefined behaviour. The top byte is taken because the low
    // bits of such a generator repeat after a short period.
    x = x * 1103515245 + 12345;
    garbage.push_back(static_cast<char>(x >> 24));
  }
  // Covers an empty file, a single byte, one byte less than the 40-byte USERS.SYS header, and
  // longer pieces that get past the first length checks.
  for (size_t size : {size_t{0}, size_t{1}, size_t{39}, size_t{141}, size_t{600}, garbage.size()}) {
    tmp.WriteFile("GARBAGE", garbage.substr(0, size));
    // Gives the message base dump an index to follow, so its random record numbers are tried too.
    tmp.WriteFile("GARBAGE.NDX", garbage.substr(0, size));
    for (const HostFileKindInfo& k : HostFileKinds()) {
      DumpResult r = DumpHostFile(tmp.Path("GARBAGE"), k.kind);
      // The ok flag is left open, since random bytes may happen to be valid for some kind; only an
      // empty report fails.
      EXPECT_FALSE(r.text.empty()) << k.name << " " << size;
    }
  }
}

TEST(HostDumpTest, ShowsCodePage437AsUtf8) {
  EXPECT_EQ(ReadableText("Plain text"), "Plain text");
  EXPECT_EQ(ReadableText("\xC9\xCD\xBB"), "\u2554\u2550\u2557");
  EXPECT_EQ(ReadableText("\xE1"), "\u00DF");
  // The explicit length of 6 keeps the final zero byte, which a plain literal would lose. Control
  // bytes come out as \x and two hex digits, so a dumped escape sequence is printed and not
  // obeyed.
  EXPECT_EQ(ReadableText(std::string("a\x1b[0m\0", 6)), "a\\x1B[0m\\x00");
}

// ---------------------------------------------------------------- the programs

struct ProgramRun {
  int status = -1;
  std::string output;
};

// Runs the command through the shell, so callers quote paths themselves. Standard error is joined
// to standard output, which lets tests look for usage and error messages in one string.
ProgramRun RunProgram(const std::string& command) {
  ProgramRun r;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
  // Called only after reading to the end: a child still writing to a closed pipe would be stopped
  // by it, and its exit status would be lost.
  int status = pclose(p);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string Program(const char* name) { return std::string(TW_BIN_DIR) + "/" + name; }

// Exit status 0 means done, 1 that the board was refused, and 2 that the command line was wrong.
// The runs share one directory and build on each other, so their order matters.
TEST(BoardProgramsTest, MkboardBuildsAndRefusesToOverwrite) {
  if (!std::filesystem::exists(Program("mkboard"))) GTEST_SKIP() << "mkboard is not built";
  TempDir tmp;
  const std::string dir = tmp.Path("demo");
  ProgramRun built = RunProgram(Program("mkboard") + " --dir '" + dir + "' --conferences 3 --messages 5 --remote");
  ASSERT_EQ(built.status, 0) << built.output;
  EXPECT_THAT(built.output, HasSubstr("TARNWICK_DRIVE_C=" + dir + "/c")) << built.output;
  EXPECT_THAT(built.output, HasSubstr("TARNWICK_PORT=stdio")) << built.output;
  EXPECT_THAT(built.output, HasSubstr("cd " + dir + "/c/PCB/NODE1 && ")) << built.output;
  EXPECT_TRUE(tmp.Exists("demo/c/PCB/NODE1/PCBOARD.SYS"));

  ProgramRun again = RunProgram(Program("mkboard") + " --dir '" + dir + "' --conferences 3 --messages 5");
  EXPECT_EQ(again.status, 1) << again.output;
  EXPECT_THAT(again.output, HasSubstr("--force"));
  ProgramRun forced = RunProgram(Program("mkboard") + " --dir '" + dir + "' --conferences 2 --messages 5 --force");
  EXPECT_EQ(forced.status, 0) << forced.output;
  EXPECT_FALSE(tmp.Exists("demo/c/PCB/MSGS/PROG"));  // the older board's third conference is gone

  // In turn: no options, an option without its value, a count out of range, an unknown option, and
  // two options that exclude each other.
  for (const char* bad : {"", "--dir", "--dir x --conferences 0", "--dir x --bogus", "--dir x --sysop --caller BOB"}) {
    ProgramRun r = RunProgram(Program("mkboard") + " " + bad);
    EXPECT_EQ(r.status, 2) << bad << "\n" << r.output;
  }
  EXPECT_EQ(RunProgram(Program("mkboard") + " --help").status, 0);
}

// Status 1 means that a file could not be identified or dumped well, 2 that the command line
// itself was wrong.
TEST(BoardProgramsTest, HostdumpPrintsFilesAndReportsTheRest) {
  if (!std::filesystem::exists(Program("hostdump"))) GTEST_SKIP() << "hostdump is not built";
  BuiltBoard b;
  ASSERT_TRUE(b.layout.ok()) << b.layout.error;
  ProgramRun ok = RunProgram(Program("hostdump") + " '" + b.layout.dropFile + "' '" + b.layout.doorConfig + "'");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_THAT(ok.output, HasSubstr("(drop)"));
  EXPECT_THAT(ok.output, HasSubstr("(config)"));

  TempDir tmp;
  tmp.WriteFile("README", "not a host file");
  ProgramRun unknown = RunProgram(Program("hostdump") + " '" + tmp.Path("README") + "'");
  EXPECT_EQ(unknown.status, 1);
  // An unknown name is refused with a pointer to --kind, the option used next to force a kind on
  // the same file.
  EXPECT_THAT(unknown.output, HasSubstr("--kind"));
  ProgramRun forced = RunProgram(Program("hostdump") + " --kind bulletin-list '" + tmp.Path("README") + "'");
  EXPECT_EQ(forced.status, 1) << forced.output;  // 15 bytes are no whole 30-byte record
  EXPECT_EQ(RunProgram(Program("hostdump") + " --kind nonsense x").status, 2);
  EXPECT_EQ(RunProgram(Program("hostdump")).status, 2);
}

}  // namespace
}  // namespace tw
