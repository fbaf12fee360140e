/*
 * Checks how a fixed-size PCBOARD.SYS record is read into a HostDropFile, turned into call
 * parameters and written back. The read and write tests mostly go through a file in a NodeDir,
 * while the parameter tests set fields by offset in memory and need no file. HandBuiltDropFile
 * places its bytes without using HostDropFile, so the reader's offsets are checked against an
 * independent layout.
 */
#include "shared/drop_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "node_dir.h"

namespace tw {
namespace {

// A PCBOARD.SYS image laid out by hand, offset by offset.
std::string HandBuiltDropFile() {
  std::string b(kDropFileSize, '\0');
  // Each replacement covers exactly as many bytes as it writes, so the image keeps its size and
  // later offsets do not shift.
  auto put = [&](size_t at, std::string_view text) { b.replace(at, text.size(), text); };
  // Words go low byte first: 615 is 0x0267 and is stored as 67 02, while -12 is 0xFFF4 and is
  // stored as F4 FF.
  auto word = [&](size_t at, uint16_t v) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  };
  put(0, "-1");  // display
  put(2, "-1");  // printer
  put(4, "-1");  // page bell
  put(6, " 0");  // alarm
  put(8, "X");   // next caller
  put(9, "-1");  // error corrected
  put(11, "Y");  // graphics
  put(12, "A");
  put(13, "19200");
  put(18, "2400 ");
  word(23, 1);
  put(25, "JOHN           ");
  put(40, "PASSWORD1234");
  word(52, 615);
  word(54, static_cast<uint16_t>(-12));
  put(56, "10:15");
  word(61, 60);
  word(63, static_cast<uint16_t>(-1));
  word(76, 5);
  word(78, static_cast<uint16_t>(-3));
  put(84, "JOHN DOE                 ");
  put(125, "2");
  b[128] = 1;
  // Filler that changes from byte to byte, starting with 0x21 at offset 129 once cut to 8 bits, so
  // a write that shifts or clears this area fails the whole-file comparison.
  for (size_t i = 129; i < kDropFileSize; ++i) b[i] = static_cast<char>(0xA0 + i);
  return b;
}

TEST(HostDropFileRead, ReadsEveryFieldFromItsOffset) {
  NodeDir node;
  node.Write("PCBOARD.SYS", HandBuiltDropFile());
  HostDropFile d;
  ASSERT_TRUE(ReadHostDropFile(node.fs, d).ok());
  EXPECT_TRUE(d.PrinterOn());
  EXPECT_TRUE(d.PageBell());
  EXPECT_EQ(d.NextCallerFlag(), 'X');
  EXPECT_TRUE(d.ErrorCorrected());
  EXPECT_TRUE(d.Graphics());
  EXPECT_EQ(d.PortSpeed(), "19200");
  // The accessors return a text field with its padding blanks; DeriveCallParameters is what trims
  // them.
  EXPECT_EQ(d.ConnectSpeed(), "2400 ");
  EXPECT_EQ(d.RecordNumber(), 1);
  EXPECT_EQ(d.FirstName(), "JOHN           ");
  EXPECT_EQ(d.LogonMinute(), 615);
  EXPECT_EQ(d.MinutesUsed(), -12);
  EXPECT_EQ(d.LogonTimeText(), "10:15");
  EXPECT_EQ(d.MinutesAllowed(), 60);
  EXPECT_EQ(d.DownloadAllowance(), -1);
  EXPECT_EQ(d.ConferenceMinutes(), 5);
  EXPECT_EQ(d.CreditMinutes(), -3);
  EXPECT_EQ(d.FullName(), "JOHN DOE                 ");
  EXPECT_EQ(d.ComPort(), '2');
  EXPECT_TRUE(d.AnsiTerminal());
}

TEST(HostDropFileRead, FlagsOffAndATruncatedFileLeavesTheRestZero) {
  NodeDir node;
  std::string b = HandBuiltDropFile();
  // One replacement covers two neighbouring flags, the printer at 2 and the page bell at 4. The
  // next covers error correction at 9 and the graphics letter at 11.
  b.replace(2, 4, " 0 0");
  b.replace(9, 3, " 0N");
  // The time field starts at 56, so 60 bytes keep four of its five characters. A short file still
  // reads as ok.
  node.Write("PCBOARD.SYS", b.substr(0, 60));
  HostDropFile d;
  d.bytes.fill(0x55);  // what an earlier read left
  ASSERT_TRUE(ReadHostDropFile(node.fs, d).ok());
  EXPECT_FALSE(d.PrinterOn());
  EXPECT_FALSE(d.PageBell());
  EXPECT_FALSE(d.ErrorCorrected());
  EXPECT_FALSE(d.Graphics());
  EXPECT_EQ(d.LogonTimeText(), "10:1");  // cut inside the field
  EXPECT_EQ(d.MinutesAllowed(), 0);
  EXPECT_EQ(d.CreditMinutes(), 0);
  EXPECT_EQ(d.FullName(), "");
  EXPECT_FALSE(d.AnsiTerminal());
  // The read must zero the part the file did not supply, or the 0x55 fill would survive here as
  // stale caller data.
  for (size_t i = 60; i < kDropFileSize; ++i) ASSERT_EQ(d.bytes[i], 0) << i;
}

TEST(HostDropFileRead, MissingFileFails) {
  NodeDir node;
  HostDropFile d;
  Status st = ReadHostDropFile(node.fs, d);
  ASSERT_FALSE(st.ok());
  EXPECT_EQ(st.failure().text, "Error Opening PCBOARD.SYS...\nReturning to BBS...\n\n");
  EXPECT_EQ(st.failure().exitCode, 255);
}

TEST(CallParameters, SpeedClassRateAndLimitsFollowTheConnection) {
  // Indexed by speed class minus 2: class 2 takes 11 and 111, class 5 takes 44 and 444. Class 1
  // has no entry and gets the fixed limits 200 and 32767.
  const std::array<uint16_t, 4> perConf = {11, 22, 33, 44};
  const std::array<uint16_t, 4> perPacket = {111, 222, 333, 444};
  struct Case {
    const char* connect;  // the 5-byte field
    bool errorCorrected;
    const char* wantConnect;
    const char* wantPort;
    uint16_t wantClass;
    uint16_t wantRate;
    int32_t wantPerConf;
    int32_t wantPerPacket;
    bool wantLocal;
  };
  // Pairs such as 299 and 300, or 9599 and 9600, sit on either side of a class boundary. Error
  // correction appends E after trimming, so "2400 " becomes "2400E", but a local call gets neither
  // the E nor any port settings.
  const Case cases[] = {
      {"Local", true, "Local", "", 1, 1, 200, 32767, true},
      {"299  ", false, "299", "38400N81", 1, 1, 200, 32767, false},
      {"300  ", false, "300", "38400N81", 2, 165, 11, 111, false},
      {"1200 ", false, "1200", "38400N81", 3, 660, 22, 222, false},
      {"2400 ", true, "2400E", "38400N81", 4, 1320, 33, 333, false},
      {"9599 ", false, "9599", "38400N81", 4, 1320, 33, 333, false},
      {"9600 ", false, "9600", "38400N81", 5, 6600, 44, 444, false},
      {"14400", true, "14400E", "38400N81", 5, 6600, 44, 444, false},
      {"     ", false, "", "38400N81", 1, 1, 200, 32767, false},
  };
  for (const Case& c : cases) {
    HostDropFile d;
    d.SetText(13, 5, "38400");
    d.SetText(18, 5, c.connect);
    d.SetFlagText(10, c.errorCorrected);
    // Zero for the last two arguments means the caller set no limits, so the class decides them.
    CallParameters p = DeriveCallParameters(d, perConf, perPacket, 0, 0);
    EXPECT_EQ(p.connectSpeed, c.wantConnect) << c.connect;
    EXPECT_EQ(p.portSettings, c.wantPort) << c.connect;
    EXPECT_EQ(p.speedClass, c.wantClass) << c.connect;
    EXPECT_EQ(p.transferRate, c.wantRate) << c.connect;
    EXPECT_EQ(p.maxMsgsPerConf, c.wantPerConf) << c.connect;
    EXPECT_EQ(p.maxMsgsPerPacket, c.wantPerPacket) << c.connect;
    EXPECT_EQ(p.local, c.wantLocal) << c.connect;
  }
}

TEST(CallParameters, CallersOwnLimitsWinAndTheRestComesFromTheRecord) {
  HostDropFile d;
  d.SetText(18, 5, "Local");
  d.SetText(25, 15, "MARY");
  d.SetText(56, 5, "23:07");
  d.SetU16(23, 1);
  d.SetByte(11, 'Y');
  // For this local call the class limits would be 200 and 32767. One override is below its limit
  // and one above, which shows that the caller's value replaces the limit and is not capped by it.
  CallParameters p = DeriveCallParameters(d, {1, 2, 3, 4}, {5, 6, 7, 8}, 55, 65535);
  EXPECT_EQ(p.maxMsgsPerConf, 55);
  EXPECT_EQ(p.maxMsgsPerPacket, 65535);
  EXPECT_EQ(p.firstName, "MARY");
  EXPECT_EQ(p.logonTime, "23:07");
  EXPECT_TRUE(p.sysopCaller);
  EXPECT_TRUE(p.ansi);

  // Only record number 1 counts as the sysop, and the ANSI setting follows the letter at offset
  // 11.
  d.SetU16(23, 2);
  d.SetByte(11, 'N');
  p = DeriveCallParameters(d, {1, 2, 3, 4}, {5, 6, 7, 8}, 0, 0);
  EXPECT_FALSE(p.sysopCaller);
  EXPECT_FALSE(p.ansi);
}

TEST(HostDropFileWrite, MarkCallerGoneBlanksTheCallerAndAsksTheHostToExit) {
  for (bool exits : {false, true}) {
    HostDropFile d;
    // Each byte starts as its own offset, so any byte changed outside the blanked range 9 to 127
    // is noticed. Byte 8 becomes X only when the host is to exit.
    for (size_t i = 0; i < kDropFileSize; ++i) d.bytes[i] = static_cast<uint8_t>(i);
    MarkCallerGone(d, exits);
    for (size_t i = 0; i < kDropFileSize; ++i) {
      uint8_t want = (i >= 9 && i <= 127) ? ' ' : static_cast<uint8_t>(i);
      if (i == 8 && exits) want = 'X';
      ASSERT_EQ(d.bytes[i], want) << "byte " << i << (exits ? " exiting" : "");
    }
  }
}

TEST(HostDropFileWrite, GoesBackOverTheFileInTheStartDirectory) {
  NodeDir node;
  std::string original = HandBuiltDropFile() + "TAIL";  // the host's file may be longer
  node.Write("PCBOARD.SYS", original);
  HostDropFile d;
  ASSERT_TRUE(ReadHostDropFile(node.fs, d).ok());
  d.SetCreditMinutes(25);

  node.tmp.MakeDir("TWORK");
  ASSERT_TRUE(node.fs.ChangeDirectory("C:\\TWORK"));  // the door works elsewhere meanwhile
  ASSERT_TRUE(WriteHostDropFile(node.fs, node.dosDir, d));
  // Everything but the credit word must survive, including TAIL past the end of the record, so the
  // write may not truncate the file.
  std::string want = original;
  // The old value -3 was stored as FD FF, so both bytes have to change.
  want[78] = 25;
  want[79] = 0;
  EXPECT_EQ(node.Read("PCBOARD.SYS"), want);
  EXPECT_FALSE(node.tmp.Exists("TWORK/PCBOARD.SYS"));
}

TEST(HostDropFileWrite, NeverCreatesTheFile) {
  NodeDir node;
  HostDropFile d;
  // The directory exists here but the file does not; the last check covers a missing directory.
  // Both must report failure.
  EXPECT_FALSE(WriteHostDropFile(node.fs, node.dosDir, d));
  EXPECT_FALSE(node.Exists("PCBOARD.SYS"));
  EXPECT_FALSE(WriteHostDropFile(node.fs, "C:\\NOSUCHDIR", d));
}

// The connect speed is read as strtol reads it, and only its class is used:
// a blank or sign before it, and anything after the digits, are taken; a
// speed of 0 or below is the slowest class. Only an upper-case L is local.
TEST(CallParameters, ConnectSpeedForEveryShapeOfText) {
  // Parsing is decimal and stops at the first character that does not fit: "24 00" gives 24 and
  // "0x300" gives 0, both class 1, while "2400x" still gives 2400 and class 4.
  struct Case {
    const char* connect;  // the 5-byte field
    uint16_t wantClass;
    bool wantLocal;
  } cases[] = {
      {"2400 ", 4, false}, {" 2400", 4, false}, {"+2400", 4, false}, {"-2400", 1, false}, {"2400x", 4, false},
      {"24 00", 1, false}, {"abc  ", 1, false}, {"     ", 1, false}, {"99999", 5, false}, {" 300 ", 2, false},
      {"0x300", 1, false}, {"L    ", 1, true},  {"Lxyz ", 1, true},  {"local", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.connect + "\"");
    HostDropFile d;
    d.SetText(13, 5, "38400");
    d.SetText(18, 5, c.connect);
    CallParameters p = DeriveCallParameters(d, {11, 22, 33, 44}, {111, 222, 333, 444}, 0, 0);
    EXPECT_EQ(p.speedClass, c.wantClass);
    EXPECT_EQ(p.local, c.wantLocal);
  }
}

}  // namespace
}  // namespace tw
