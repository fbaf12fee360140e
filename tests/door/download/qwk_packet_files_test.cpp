/*
 * Checks the packet's text and binary pieces byte by byte: message header blocks, index records,
 * CONTROL.DAT, TOREADER.EXT and DOOR.ID. The block tests call the makers directly and compare the
 * returned bytes. The file tests share one fixture that sets up a board, a caller and a clock; a
 * test then changes a few facts, calls a writer and reads the result from the work directory.
 * Changes to the fixture's data therefore move the expected text of several tests.
 */
#include "door/download/qwk_packet_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <string>

#include "shared/day_number.h"
#include "shared/mbf.h"
#include "test_support/door_fixture.h"
#include "test_support/scan_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

std::string Pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string Bytes(const QwkBlock& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }

MessageHeader HostHeader(int32_t number, int32_t replyTo, uint8_t blocks) {
  MessageHeader h = MessageHeader::Blank();
  h.SetStatus('*');
  h.SetNumber(number);
  h.SetReplyTo(replyTo);
  h.SetBlockCount(blocks);
  h.SetDate("12-20-26");
  h.SetTime("08:15");
  h.SetTo("JOHN CALLER");
  h.SetFrom("MARY SENDER");
  h.SetSubject("Hello there");
  h.SetPassword("SECRET");
  h.SetActiveFlag(kMessageActive);
  return h;
}

TEST(FirstBlock, NamesTheProducerPaddedToOneBlock) {
  EXPECT_EQ(Bytes(FirstBlock(false)), Pad("Produced by Tarnwick offline mail door", 128));
  EXPECT_EQ(Bytes(FirstBlock(true)), Pad("Tarnwick and Vorn, The Logical Choice!", 128));
}

TEST(MakeQwkHeader, LaysOutEveryFieldOfTheBlock) {
  QwkBlock block;
  EXPECT_EQ(MakeQwkHeader(7, block, HostHeader(1234, 0, 3), false), 1234);
  std::string want(128, ' ');
  want[0] = '*';
  want.replace(1, 7, "1234   ");
  want.replace(8, 8, "12-20-26");
  want.replace(16, 5, "08:15");
  want.replace(21, 25, Pad("JOHN CALLER", 25));
  want.replace(46, 25, Pad("MARY SENDER", 25));
  want.replace(71, 25, Pad("Hello there", 25));
  // the password stays blank, and so does the reference of 0
  want.replace(116, 6, "3     ");
  want[122] = static_cast<char>(kMessageActive);
  // The conference takes two bytes, low byte first: 7 gives 7 and 0, and 300 in the next test
  // gives 44 and 1, since 300 = 1 * 256 + 44.
  want[123] = 7;
  want[124] = 0;
  EXPECT_EQ(Bytes(block), want);
}

TEST(MakeQwkHeader, NumbersCountsConferenceAndNetworkMark) {
  struct Case {
    int conference;
    int32_t number;
    int32_t replyTo;
    uint8_t blocks;
    bool netSysop;
    std::string reserved;  // host bytes 122..127
    std::string numberField, replyField, blocksField;
    uint8_t conferenceLow, conferenceHigh;
    char mark;
  } cases[] = {
      {300, 5, 77, 2, false, "      ", "5      ", "77      ", "2     ", 44, 1, ' '},
      // a message without text is counted with the one blank block it is packed with
      {0, 12345678, 16000000, 1, false, "      ", "1234567", "16000000", "2     ", 0, 0, ' '},
      // a broken base's negative reference is written as printf would, sign first
      {0, 5, -42, 1, false, "      ", "5      ", "-42     ", "2     ", 0, 0, ' '},
      {0, 5, -1234567, 1, false, "      ", "5      ", "-1234567", "2     ", 0, 0, ' '},
      // long messages keep their whole count: the count byte is unsigned
      {1, 9, 0, 200, false, "      ", "9      ", "        ", "200   ", 1, 0, ' '},
      {1, 9, 0, 255, false, "      ", "9      ", "        ", "255   ", 1, 0, ' '},
      {2, 9, 0, 1, true, "ABCDEF", "9      ", "        ", "2     ", 2, 0, '*'},
      {2, 9, 0, 1, true, "      ", "9      ", "        ", "2     ", 2, 0, ' '},
      {2, 9, 0, 1, true, std::string(6, '\0'), "9      ", "        ", "2     ", 2, 0, ' '},
      {2, 9, 0, 1, false, "ABCDEF", "9      ", "        ", "2     ", 2, 0, ' '},
  };
  for (const Case& c : cases) {
    // The number field has 7 places, so 12345678 shows as 1234567 although the returned number is
    // whole; the reference has 8, so 16000000 and -1234567 just fit. A block count of 1 becomes 2,
    // while 2, 200 and 255 pass unchanged.
    MessageHeader h = HostHeader(c.number, c.replyTo, c.blocks);
    std::copy(c.reserved.begin(), c.reserved.end(), h.bytes.begin() + msghdr::kReserved);
    QwkBlock block;
    EXPECT_EQ(MakeQwkHeader(c.conference, block, h, c.netSysop), c.number);
    std::string b = Bytes(block);
    SCOPED_TRACE(c.number);
    EXPECT_EQ(b.substr(1, 7), c.numberField);
    EXPECT_EQ(b.substr(96, 12), std::string(12, ' '));
    EXPECT_EQ(b.substr(108, 8), c.replyField);
    EXPECT_EQ(b.substr(116, 6), c.blocksField);
    EXPECT_EQ(block[123], c.conferenceLow);
    EXPECT_EQ(block[124], c.conferenceHigh);
    EXPECT_EQ(b.substr(125, 2), "  ");
    // The mark needs both a network sysop and something in the reserved bytes; six blanks and six
    // zero bytes both count as nothing there.
    EXPECT_EQ(b[127], c.mark);
  }
}

TEST(EmptyTextBlock, HoldsOneLineEndAndBlanks) {
  EXPECT_EQ(Bytes(EmptyTextBlock()), "\xE3" + std::string(127, ' '));
}

TEST(MakeIndexRecord, HoldsTheBlockNumberAsMbfAndTheConferenceLowByte) {
  struct Case {
    uint32_t block;
    int conference;
    std::string bytes;
  } cases[] = {
      {2, 7, std::string("\x00\x00\x00\x82\x07", 5)},  // the first message of a packet
      {5, 0, std::string("\x00\x00\x20\x83\x00", 5)},  // after a first message of 3 blocks
      {2, 300, std::string("\x00\x00\x00\x82\x2C", 5)},
  };
  // A packet's first block is number 1, so the first message header stands in block 2, and after a
  // message of 3 blocks the next is at 2 + 3 = 5. In MBF the last of the four bytes is the
  // exponent: 2 is 0.5 * 2^2, giving 0x82, and 5 is 0.625 * 2^3, giving 0x83, with 0x20 left of
  // the fraction once its leading 1 is dropped. Conference 300 keeps just its low byte, 0x2C.
  for (const Case& c : cases) {
    QwkIndexRecord r = MakeIndexRecord(c.block, c.conference);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data()), r.size()), c.bytes) << c.block;
  }
}

// CONTROL.DAT and DOOR.ID for a caller of a four-conference board.
class ControlFileTest : public ::testing::Test {
 protected:
  // Conference 2 gets no name and, further down, no usable bit, so it is the gap that the listing
  // tests look for. WriteConferences comes after the names so that they are part of what it
  // writes.
  ControlFileTest() : board(f) {
    board.conferences[0].name = "MAIN BOARD";
    board.conferences[1].name = "SUPPORT";
    board.conferences[3].name = "CHAT";
    board.WriteConferences();

    BoardIdentity& id = f.call.identity;
    id.texts[kTextOwnerName] = "Pat Owner";
    id.texts[kTextIdentityLine1 + 0] = "Test Board BBS";
    id.texts[kTextIdentityLine1 + 1] = "Anytown, ST";
    id.texts[kTextIdentityLine1 + 2] = "555-555-0100";
    id.texts[kTextIdentityLine1 + 3] = "Pat Owner, Sysop";
    id.texts[kTextIdentityLine1 + 4] = "00000,TESTBBS";

    HostUserData& u = f.call.user;
    // The three bits and the count of 3 are set by hand and must agree: CONTROL.DAT lists the
    // conferences that have a bit, and the line before them is one less than their number.
    u.SetWorkBit(WorkField::kUsable, 0);
    u.SetWorkBit(WorkField::kUsable, 1);
    u.SetWorkBit(WorkField::kUsable, 3);
    f.call.state.usableConferences = 3;
    HostUserRecord& r = u.user;
    r.SetRecordNumber(7);
    r.SetCity("ANYTOWN, ST");
    r.SetBusinessPhone("555-555-0101");
    r.SetHomePhone("555-555-0102");
    r.SetExpiryDate(DayNumber(12, 31, 130));
    r.SetLastDateOn(DayNumber(3, 4, 126));
    r.SetLastTimeOn("21:15");
    r.SetNumberOfCalls(42);
    r.SetCurrentConference(1);
    r.SetTotalDownloadBytes(2500000);
    r.SetDownloads(12);
    r.SetTotalUploadBytes(999);
    r.SetUploads(3);
    // Today's bytes and the totals are scaled differently. Totals are divided by 1000, so 2500000
    // shows as 2500 and 999 as 0; today's 100000 is divided by 1024 and cut to 97, which leaves
    // 500 - 97 = 403 of the allowance.
    r.SetBytesToday(100000);
    f.call.drop.SetU16(drop_field::kDownloadAllowance, 500);

    HostConfig& host = f.call.host;
    f.tmp.MakeDir("c/PCB/GEN");
    // The source ends its line with a bare LF and starts with a colour code, so the copy shows
    // both changes: the code is gone and the line ends with CR LF.
    f.tmp.WriteFile("c/PCB/GEN/WELCOME", "@X0EWelcome!\n");
    f.tmp.WriteFile("c/PCB/GEN/NEWS", "@X0ANews\n");
    f.tmp.WriteFile("c/PCB/GEN/BYE", "Bye\n");
    host.welcomeFile = "C:\\PCB\\GEN\\WELCOME";
    host.newsFile = "C:\\PCB\\GEN\\NEWS";
    host.goodbyeFile = "C:\\PCB\\GEN\\BYE";

    // The call started at 12:00:00 on 22 December 2026; the file is written at 12:05:30.
    f.clock.AdvanceSeconds(5 * 60 + 30);
  }

  // Builds CONTROL.DAT from its first line to the goodbye file's name, the part a network sysop
  // gets too. The name line is a parameter because host record 1 changes it.
  std::string Head(const std::string& line7) {
    return "Test Board BBS\r\nAnytown, ST\r\n555-555-0100\r\nPat Owner, Sysop\r\n00000,TESTBBS\r\n"
           "12-22-2026,12:00:00\r\n" +
           line7 +
           "\r\n\r\n0\r\n0\r\n2\r\n"
           "0\r\nMAIN BOARD\r\n1\r\nSUPPORT\r\n3\r\nCHAT\r\n"
           "WELCOME\r\nNEWS\r\nBYE\r\n";
  }

  void SetNewsAge(int64_t newsTime, uint32_t lastPacket) {
    struct timeval times[2] = {{newsTime, 0}, {newsTime, 0}};
    ASSERT_EQ(utimes(f.tmp.Path("c/PCB/GEN/NEWS").c_str(), times), 0);
    f.call.user.tpa.SetLastPacketTime(lastPacket);
  }

  // Declared before board, which is built from it: members are constructed in the order they are
  // declared.
  DoorFixture f;
  ScanBoard board;
};

TEST_F(ControlFileTest, OrdinaryCallerGetsEveryLineInOrder) {
  WriteControlFile(f.call);
  // The clock stands 330 seconds into the call, so 5.5 minutes used and 54.5 left show as 5 and
  // 54: both are cut to whole minutes and do not add up to the 60 before them.
  std::string want = Head("JOHN CALLER") +
                     "0\r\n25\r\nJOHN CALLER\r\nJOHN\r\nANYTOWN, ST\r\n555-555-0101\r\n555-555-0102\r\n20\r\n"
                     "12-31-30\r\n03-04-26\r\n21:15\r\n42\r\n(1) SUPPORT\r\n2500\r\n12\r\n0\r\n3\r\n"
                     "60\r\n54\r\n5\r\n500\r\n403\r\n97\r\n12:05\r\n12-22-26\r\nPat Owner\r\n0\r\n";
  EXPECT_EQ(board.WorkFile("CONTROL.DAT"), want);
  // welcome and goodbye translated (codes removed outside graphics mode), news copied
  EXPECT_EQ(board.WorkFile("WELCOME"), "Welcome!\r\n");
  EXPECT_EQ(board.WorkFile("NEWS"), "News\r\n");
  EXPECT_EQ(board.WorkFile("BYE"), "Bye\r\n");
  EXPECT_FALSE(board.WorkHas("NEWFILES.DAT"));
}

TEST_F(ControlFileTest, UnlimitedAllowanceAndAnUnlistedCurrentConference) {
  // 32767 stands for no limit: allowance and remainder both become the word, while the 97 already
  // used is still shown.
  f.call.drop.SetU16(drop_field::kDownloadAllowance, 32767);
  f.call.user.user.SetCurrentConference(2);  // not a conference the caller may use
  WriteControlFile(f.call);
  std::string text = board.WorkFile("CONTROL.DAT");
  EXPECT_THAT(text, HasSubstr("\r\n42\r\n\r\n2500\r\n"));
  EXPECT_THAT(text, HasSubstr("\r\nUnlimited \r\nUnlimited \r\n97\r\n12:05\r\n"));
}

TEST_F(ControlFileTest, NetworkSysopFileEndsWithTheGoodbyeLine) {
  f.call.user.tpa.SetNetSysop(true);
  WriteControlFile(f.call);
  EXPECT_EQ(board.WorkFile("CONTROL.DAT"), Head("JOHN CALLER"));
}

TEST_F(ControlFileTest, HostRecordOneIsShownAsSysopUnlessTheBoardUsesRealNames) {
  f.call.user.user.SetRecordNumber(1);
  WriteControlFile(f.call);
  std::string text = board.WorkFile("CONTROL.DAT");
  EXPECT_EQ(text.substr(0, Head("SYSOP").size()), Head("SYSOP"));
  // The name is replaced in the heading alone; the later caller line still reads JOHN CALLER.
  EXPECT_THAT(text, HasSubstr("BYE\r\n0\r\n25\r\nJOHN CALLER\r\n"));

  f.call.host.flags |= HostConfig::kUseRealSysopName;
  WriteControlFile(f.call);
  text = board.WorkFile("CONTROL.DAT");
  EXPECT_EQ(text.substr(0, Head("JOHN CALLER").size()), Head("JOHN CALLER"));
}

TEST_F(ControlFileTest, NewsOnlyWhenChangedSinceTheLastPacket) {
  struct Case {
    bool onlyWhenChanged;
    int64_t newsTime;
    uint32_t lastPacket;
    bool sent;
  } cases[] = {
      {true, 1'000'000'000, 1'000'000'100, false},  // older than the last packet
      {true, 1'000'000'100, 1'000'000'100, true},
      {true, 1'000'000'000, 0, true},  // never took a packet
      {false, 1'000'000'000, 1'000'000'100, true},
  };
  for (const Case& c : cases) {
    // Removes the copy an earlier case may have left, which would make WorkHas true even when this
    // case sent nothing.
    f.fs.Delete("NEWS");
    f.call.host.flags = c.onlyWhenChanged ? HostConfig::kNewsOnlyWhenChanged : 0;
    SetNewsAge(c.newsTime, c.lastPacket);
    WriteControlFile(f.call);
    std::string text = board.WorkFile("CONTROL.DAT");
    SCOPED_TRACE(c.lastPacket);
    // Equal times count as changed, and a last packet time of 0 sends the news whatever its age.
    // News held back leaves a blank line, not a missing one.
    EXPECT_THAT(text, HasSubstr(c.sent ? "WELCOME\r\nNEWS\r\nBYE\r\n" : "WELCOME\r\n\r\nBYE\r\n"));
    EXPECT_EQ(board.WorkHas("NEWS"), c.sent);
  }
}

TEST_F(ControlFileTest, MissingOrEmptyDisplayFilesKeepTheirLines) {
  f.call.host.welcomeFile = "C:\\PCB\\GEN\\NOSUCH";
  f.call.host.goodbyeFile = "";
  WriteControlFile(f.call);
  std::string text = board.WorkFile("CONTROL.DAT");
  // A missing file still has its name listed, though nothing is copied, and an unset one gives a
  // blank line.
  EXPECT_THAT(text, HasSubstr("CHAT\r\nNOSUCH\r\nNEWS\r\n\r\n0\r\n25\r\n"));
  EXPECT_FALSE(board.WorkHas("NOSUCH"));
}

TEST_F(ControlFileTest, NewFilesTotalIsAppendedOnlyAfterANewFilesScan) {
  // A count alone must not create the file; the total is added once newFilesListed is set, after
  // the list already there and two blank lines.
  f.call.packet.newFilesCount = 5;
  WriteControlFile(f.call);
  EXPECT_FALSE(board.WorkHas("NEWFILES.DAT"));
  f.tmp.WriteFile("c/TWORK/NEWFILES.DAT", "list\r\n");
  f.call.packet.newFilesListed = true;
  WriteControlFile(f.call);
  EXPECT_EQ(board.WorkFile("NEWFILES.DAT"), "list\r\n\r\n\r\nTotal Files Found: 5\r\n");
}

TEST(AreaLetters, SubscriptionThenTheCallersAndTheConferencesFacts) {
  const uint8_t all = kConfSelected, yours = kConfSelected | kConfOnlyToYou;
  const uint8_t yoursAndAll = yours | kConfToAll;
  const struct {
    AreaFacts facts;
    const char* letters;
  } cases[] = {
      {{.selection = all}, "aXL"},
      {{.selection = yours}, "pXL"},
      {{.selection = yoursAndAll}, "gXL"},
      {{.selection = yoursAndAll | kConfPriority}, "gXL"},
      // not selected: no subscription letter, whatever bits are left
      {{.selection = 0}, "XL"},
      {{.selection = kConfOnlyToYou | kConfToAll | kConfPriority}, "XL"},
      {{.selection = all, .ownMessages = true}, "awXL"},
      {{.selection = all, .forced = true}, "aFXL"},
      {{.selection = yours, .privateOnly = true}, "pPL"},
      {{.selection = all, .echo = true}, "aXE"},
      {{.selection = 0, .ownMessages = true, .privateOnly = true, .echo = true}, "wPE"},
      {{.selection = all, .forced = true, .ownMessages = true, .privateOnly = true, .echo = true}, "awFPE"},
  };
  // Letters come in a fixed order: a, p or g for the subscription, w for own messages, F for
  // forced, then P or X for private or not, then E or L for echo or not. A g needs both
  // kConfOnlyToYou and kConfToAll on top of kConfSelected; the priority bit adds nothing.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    EXPECT_EQ(AreaLetters(c.facts), c.letters);
  }
}

TEST_F(ControlFileTest, ToReaderFileHasAnAreaLineForEachListedConferenceAndNoOther) {
  // conference 2, which the caller may not use, is neither in CONTROL.DAT nor here
  board.conferences[1].echo = true;
  board.conferences[3].privateMessages = true;
  board.WriteConferences();
  HostUserData& u = f.call.user;
  u.SetConferenceFlags(0, kConfSelected | kConfOnlyToYou);
  u.SetConferenceFlags(2, kConfSelected);
  u.SetConferenceFlags(3, kConfSelected | kConfOnlyToYou | kConfToAll);
  // Conference 1 is forced without being selected, so its line starts with F and has no
  // subscription letter.
  f.call.config.conferences[1].SetFlag(kConfForce, true);
  WriteToReaderFile(f.call);
  EXPECT_EQ(board.WorkFile("TOREADER.EXT"), "AREA 0 pXL\r\nAREA 1 FXE\r\nAREA 3 gPL\r\n");
  WriteControlFile(f.call);
  EXPECT_THAT(board.WorkFile("CONTROL.DAT"), HasSubstr("\r\n2\r\n0\r\nMAIN BOARD\r\n1\r\nSUPPORT\r\n3\r\nCHAT\r\nWELCOME"));

  // a network sysop is never forced; the caller's own messages mark every line
  u.tpa.SetNetSysop(true);
  u.tpa.SetOwnMessages(true);
  WriteToReaderFile(f.call);
  EXPECT_EQ(board.WorkFile("TOREADER.EXT"), "AREA 0 pwXL\r\nAREA 1 wXE\r\nAREA 3 gwPL\r\n");
}

TEST_F(ControlFileTest, NoToReaderFileWhenTheBoardTurnsItOff) {
  f.call.identity.qwke = false;
  WriteToReaderFile(f.call);
  EXPECT_FALSE(board.WorkHas("TOREADER.EXT"));
}

TEST_F(ControlFileTest, DoorIdTellsReadersHowToAddressTheDoor) {
  WriteDoorId(f.call);
  // The comparison covers the whole file, so a changed order of lines fails too; ADD and DROP each
  // need a CONTROLTYPE line of their own.
  EXPECT_EQ(board.WorkFile("DOOR.ID"),
            "DOOR = Tarnwick\r\nVERSION = 2.00b27\r\nSYSTEM = Test Board BBS\r\nCONTROLNAME = TARNWICK\r\n"
            "CONTROLTYPE = ADD\r\nCONTROLTYPE = DROP\r\n");
}

}  // namespace
}  // namespace tw
