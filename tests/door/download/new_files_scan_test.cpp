/*
 * Checks how a scan gathers new file entries and changed bulletins for a packet. The fixture
 * writes a board whose conference 0 has file directories and whose conference 12 has a bulletin
 * list; each test then writes the lists, sets the selection bits and calls ScanNewFiles or
 * ScanBulletins. Results are read from two places: the files left in the work directory, and the
 * counts and flags in the call. Flags under packet belong to one packet, while those under packets
 * last through the call, a difference the header test relies on.
 */
#include "door/download/new_files_scan.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <cstdio>

#include <string>

#include "door/call/output.h"
#include "shared/day_number.h"
#include "shared/format.h"
#include "test_support/door_fixture.h"
#include "test_support/scan_board.h"

namespace tw {
namespace {

// A file-list line with its date starting at the 24th character.
std::string Entry(const char* name, int size, const char* date, const char* description) {
  // Twelve characters of name, a blank, nine of size and a blank make 23, which puts the date at
  // the 24th. A name longer than 12 is not cut and would push the date to the right.
  return Format("%-12s %9d %s  %s", name, size, date, description);
}

// Cuts a longer string as well as filling a shorter one, so the result is n characters in either
// case.
std::string Padded(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

// The record has a fixed length: 30 + 30 + 35 characters and a closing zero byte make 96. No
// separator stands between records, so a wrong width would shift those after it.
std::string DirectoryRecord(const std::string& path, const std::string& description) {
  std::string r = Padded(path, 30) + Padded("C:\\DOWNLOADS", 30) + Padded(description, 35);
  r.push_back('\0');
  return r;
}

// Two-digit years from 80 to 99 belong to the 1900s and 00 to 79 to the 2000s; the cases on both
// sides of the edge are 79, giving 2079, and 80, giving 1980. A four-digit year is taken as it
// stands. A line needs 33 characters to count: 23 before the date, 8 of date and 2 more.
TEST(FileEntryDate, ReadsEntriesOnlyAndWindowsTheYear) {
  struct Case {
    std::string line;
    bool entry;
    uint16_t date;
  } cases[] = {
      {Entry("A.ZIP", 1, "01-15-91", "x"), true, PackDosDate(1991, 1, 15)},
      {Entry("A.ZIP", 1, "01-15-00", "x"), true, PackDosDate(2000, 1, 15)},
      {Entry("A.ZIP", 1, "12-31-79", "x"), true, PackDosDate(2079, 12, 31)},
      {Entry("A.ZIP", 1, "01-01-80", "x"), true, PackDosDate(1980, 1, 1)},
      {Entry("A.ZIP", 1, "05-05-45", "x"), true, PackDosDate(2045, 5, 5)},
      {Format("%-12s %9d %s", "A.ZIP", 1, "01-15-1991"), true, PackDosDate(1991, 1, 15)},
      {Format("%-12s %9d %s  ", "A.ZIP", 1, "01-15-91"), true, PackDosDate(1991, 1, 15)},  // 33 characters
      {Format("%-12s %9d %s ", "A.ZIP", 1, "01-15-91"), false, 0},                         // 32 characters
      {Entry("A.ZIP", 1, "01/15/91", "x"), false, 0},
      {Entry("A.ZIP", 1, "xx-yy-zz", "x"), false, 0},
      {Entry("A.ZIP", 1, "13-15-91", "x"), false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    uint16_t date = 0;
    EXPECT_EQ(FileEntryDate(c.line, date), c.entry) << c.line;
    // For a refused line only the return value is checked, so callers can't rely on the date from
    // this test.
    if (c.entry) {
      EXPECT_EQ(date, c.date) << c.line;
    }
  }
  // A DOS date keeps the years since 1980 above its low nine bits: 2045 gives 65 * 512 = 33280,
  // which sets the top bit and would be negative as a signed 16-bit number.
  EXPECT_GT(PackDosDate(2045, 5, 5), PackDosDate(1991, 1, 15));  // compared unsigned
}

class NewFilesTest : public ::testing::Test {
 protected:
  NewFilesTest() : board(f, 13) {
    f.tmp.MakeDir("c/PCB/DIRS");
    f.tmp.MakeDir("c/PCB/BLT");
    ConferenceRecordFields& main = board.conferences[0];
    main.name = "MAIN BOARD";
    main.directoryList = "C:\\PCB\\DIRS\\DLIST";
    main.uploadDir = "C:\\PCB\\DIRS\\UPLOAD";
    board.conferences[12].bulletinList = "C:\\PCB\\BLT\\BLTLIST";
    // Comes after the fields are filled in, so that the written records hold them.
    board.WriteConferences();
    f.call.identity.texts[kTextOwnerName] = "Pat Owner";
    f.call.user.lastFileScanDate = PackDosDate(1991, 1, 15);
    // Starts level with the last scan, so a later value shows that a scan moved it.
    f.call.packets.newestFileDate = f.call.user.lastFileScanDate;
  }

  // Sets the access and modification times alike. A failed assertion leaves this helper only, and
  // the calling test goes on.
  void SetModified(const std::string& relative, int64_t t) {
    struct timeval times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimes(f.tmp.Path(relative).c_str(), times), 0);
  }

  // Must stay ahead of board, which is constructed from it; members are built in order of
  // declaration.
  DoorFixture f;
  ScanBoard board;
};

TEST_F(NewFilesTest, ListsEntriesSinceTheLastScanWithTheirContinuations) {
  // Two whole directory records and a broken tail; directories 1 and the upload directory are selected.
  f.tmp.WriteFile("c/PCB/DIRS/DLIST", DirectoryRecord("C:\\PCB\\DIRS\\DIR1", "Utilities") +
                                          DirectoryRecord("C:\\PCB\\DIRS\\DIR2", "Games") + "0123456789");
  f.call.config.conferences[0].fileMapLength = 1;
  // The two set bits select directory 1 and the upload directory. GAME.ZIP in directory 2 is
  // recent enough to be listed, so only the selection keeps it out.
  f.call.config.fileSelection = {0x03};
  const std::string cont1 = "                               | more about file one";
  const std::string cont2 = "                               | and | a third line";
  // FILE0 is a day too old and takes its continuation with it, while FILE1, dated on the very day
  // of the last scan, is listed. The SHORT.ZIP line has 32 characters and so is no entry, and the
  // continuation below it is dropped too.
  f.tmp.WriteFile("c/PCB/DIRS/DIR1",
                  Entry("FILE0.ZIP", 100, "01-14-91", "Before the last scan") + "\r\n" +
                      "                               | not listed with it\r\n" +
                      Entry("FILE1.ZIP", 200, "01-15-91", "On the day of the last scan") + "\r\n" + cont1 + "\r\n" +
                      cont2 + "\r\n" + Format("%-12s %9d %s ", "SHORT.ZIP", 1, "06-01-26") + "\r\n" +
                      "                               | not after a line that is no entry\r\n" +
                      Entry("FILE2.ZIP", 300, "03-01-26", "New this year") + "\r\n" +
                      Entry("FILE3.ZIP", 400, "01-01-27", "Dated after today") + "\r\n" +
                      Entry("FILE4.ZIP", 500, "05-05-45", "Dated 2045") + "\r\n" + "A plain line\r\n");
  f.tmp.WriteFile("c/PCB/DIRS/DIR2", Entry("GAME.ZIP", 1, "06-01-26", "Not selected") + "\r\n");
  // This line ends in a bare newline, yet the expected listing has a carriage return as well.
  f.tmp.WriteFile("c/PCB/DIRS/UPLOAD", Entry("UP1.ZIP", 10, "12-21-26", "Just uploaded") + "\n");

  ScanNewFiles(f.call, 0);
  ScanNewFiles(f.call, 1);  // a second conference adds no second header

  // Blanks the first bar only, so the second one in cont2 survives as text. The string must
  // contain a bar, or the index would be out of range.
  auto unbar = [](std::string s) {
    s[s.find('|')] = ' ';
    return s;
  };
  // The upload directory is numbered one past the whole records: two records make it 3, and the
  // ten-byte tail adds nothing.
  std::string want =
      "                  T a r n w i c k  -  The Logical Choice!\r\n\r\n"
      "     New Files Scan for: Pat Owner\r\n"
      "      Date of This Scan: 12/22/26\r\n"
      "      Date of Last Scan: 01/15/91\r\n\r\n"
      "Filename        Size    Date    Description\r\n" +
      std::string(74, '-') + "\r\n" + "MAIN BOARD Directory 1  (Utilities)\r\n" +
      Entry("FILE1.ZIP", 200, "01-15-91", "On the day of the last scan") + "\r\n" + unbar(cont1) + "\r\n" +
      unbar(cont2) + "\r\n" + Entry("FILE2.ZIP", 300, "03-01-26", "New this year") + "\r\n" +
      Entry("FILE3.ZIP", 400, "01-01-27", "Dated after today") + "\r\n" +
      Entry("FILE4.ZIP", 500, "05-05-45", "Dated 2045") + "\r\n" + "MAIN BOARD Directory 3  (Upload Directory)\r\n" +
      Entry("UP1.ZIP", 10, "12-21-26", "Just uploaded") + "\r\n";
  EXPECT_EQ(board.WorkFile("NEWFILES.DAT"), want);
  // FILE1 to FILE4 and UP1 make five; continuation lines are not counted.
  EXPECT_EQ(f.call.packet.newFilesCount, 5);
  EXPECT_TRUE(f.call.packet.newFilesListed);
  EXPECT_TRUE(f.call.packets.newFilesHeaderDone);
  // dates after today do not move the newest date
  EXPECT_EQ(f.call.packets.newestFileDate, PackDosDate(2026, 12, 21));
}

TEST_F(NewFilesTest, HeaderIsWrittenOncePerRun) {
  ScanNewFiles(f.call, 1);
  f.fs.Delete("NEWFILES.DAT");  // the next packet of the call
  // Only the packet's flag is reset. newFilesHeaderDone stays set, so the second scan creates the
  // file again but leaves it empty.
  f.call.packet.newFilesListed = false;
  ScanNewFiles(f.call, 1);
  EXPECT_TRUE(board.WorkHas("NEWFILES.DAT"));
  EXPECT_EQ(board.WorkFile("NEWFILES.DAT"), "");
  EXPECT_TRUE(f.call.packet.newFilesListed);
}

TEST_F(NewFilesTest, BulletinsChangedSinceTheLastPacketAreCopied) {
  const int64_t lastPacket = 1'700'000'000;
  f.call.user.tpa.SetLastPacketTime(static_cast<uint32_t>(lastPacket));
  std::string list;
  for (int n = 1; n <= 5; ++n) list += Padded("C:\\PCB\\BLT\\BLT" + std::to_string(n), 30);
  f.tmp.WriteFile("c/PCB/BLT/BLTLIST", list + "C:\\PCB\\BLT\\BLT6");  // the tail is not a record
  // Indexed by bulletin number less one. Bulletin 2 has exactly the time of the last packet and is
  // still copied; the 0 only holds the place of the missing bulletin 5.
  const int64_t modified[] = {lastPacket - 100, lastPacket, lastPacket + 100, lastPacket + 100, 0, lastPacket + 100};
  for (int n = 1; n <= 6; ++n) {
    if (n == 5) continue;  // bulletin 5 is missing
    std::string name = "c/PCB/BLT/BLT" + std::to_string(n);
    // The copy is expected without the leading @X0E and with \r\n in place of \n.
    f.tmp.WriteFile(name, "@X0EBulletin " + std::to_string(n) + "\n");
    SetModified(name, modified[n - 1]);
  }
  f.call.config.conferences[12].bulletinMapLength = 1;
  // The lowest bit is bulletin 1: 0x37 sets bits 0, 1, 2, 4 and 5. Bulletin 4 is new enough and
  // bulletin 6 is both new and selected, so each is kept out by one cause alone.
  f.call.config.bulletinSelection = {0x37};  // bulletins 1, 2, 3, 5 and 6; not 4

  ScanBulletins(f.call, 12);
  EXPECT_FALSE(board.WorkHas("BLT-12.1"));  // older than the last packet
  EXPECT_EQ(board.WorkFile("BLT-12.2"), "Bulletin 2\r\n");
  EXPECT_EQ(board.WorkFile("BLT-12.3"), "Bulletin 3\r\n");
  EXPECT_FALSE(board.WorkHas("BLT-12.4"));  // not selected
  EXPECT_FALSE(board.WorkHas("BLT-12.5"));
  EXPECT_FALSE(board.WorkHas("BLT-12.6"));
  EXPECT_EQ(f.call.packet.bulletinCount, 2);
  EXPECT_TRUE(f.call.packet.bulletinsListed);
}

// FIFOs named where lists and bulletins belong would hang the scan: each
// counts as missing.
TEST_F(NewFilesTest, ListsAndBulletinsThatAreNoRegularFilesCountAsMissing) {
  ASSERT_EQ(mkfifo(f.HostPath("PCB/DIRS/DLIST").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(f.HostPath("PCB/DIRS/UPLOAD").c_str(), 0600), 0);
  f.call.config.conferences[0].fileMapLength = 1;
  f.call.config.fileSelection = {0x03};
  // Opening a FIFO to read waits for a writer, so the scan's return is itself part of the test.
  ScanNewFiles(f.call, 0);
  EXPECT_EQ(f.call.packet.newFilesCount, 0);

  ASSERT_EQ(mkfifo(f.HostPath("PCB/BLT/BLTLIST").c_str(), 0600), 0);
  f.call.config.conferences[12].bulletinMapLength = 1;
  f.call.config.bulletinSelection = {0xFF};
  ScanBulletins(f.call, 12);
  EXPECT_FALSE(f.call.packet.bulletinsListed);

  // A list whose bulletin is a FIFO.
  std::remove(f.HostPath("PCB/BLT/BLTLIST").c_str());
  f.tmp.WriteFile("c/PCB/BLT/BLTLIST", Padded("C:\\PCB\\BLT\\PIPE", 30));
  ASSERT_EQ(mkfifo(f.HostPath("PCB/BLT/PIPE").c_str(), 0600), 0);
  ScanBulletins(f.call, 12);
  // The flag is set although nothing was copied: it goes with a usable list, while the count goes
  // with the bulletins copied.
  EXPECT_TRUE(f.call.packet.bulletinsListed);
  EXPECT_EQ(f.call.packet.bulletinCount, 0);
  EXPECT_FALSE(board.WorkHas("BLT-12.1"));
}

TEST_F(NewFilesTest, ConferenceWithoutABulletinListAddsNothing) {
  f.call.config.conferences[3].bulletinMapLength = 1;
  // All eight bits are set, so the empty result comes from the absent list and not from the
  // selection.
  f.call.config.bulletinSelection = {0xFF};
  ScanBulletins(f.call, 3);
  EXPECT_FALSE(f.call.packet.bulletinsListed);
  EXPECT_EQ(f.call.packet.bulletinCount, 0);
}

}  // namespace
}  // namespace tw
