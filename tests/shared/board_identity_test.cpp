/*
 * Feeds text in the TARNWICK.CFG format to the parser and checks the BoardIdentity that comes out:
 * its array of texts, its numeric limits, its yes/no settings and its charset. Bad input ends in
 * one of two ways. A bad value for an optional setting keeps a default, or is cut to fit, and
 * leaves an entry in notes; a malformed line or a bad board id fails the whole parse with exit
 * code 255. Parse serves tests whose text must be accepted, while the refusal tests look at the
 * Status themselves. A fixture with a mapped drive adds the file lookup, first in the current
 * directory and then in the home directory.
 */
#include "shared/board_identity.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// A refused text is recorded as a test failure, but the identity is still returned, so the
// caller's own checks run as well. Use it only for text that must parse; notes do not count as a
// failure here.
BoardIdentity Parse(const std::string& text) {
  BoardIdentity id;
  Status s = ParseBoardIdentity(text, id);
  EXPECT_TRUE(s.ok()) << (s.ok() ? "" : s.failure().text);
  return id;
}

// Pins the order of the texts array as well as the wording: owner, the four file names, the reply
// id, then the five identity lines in the last five places. Code that indexes texts through the
// kText constants depends on this order.
TEST(BoardIdentity, DefaultsNameEveryText) {
  BoardIdentity id = DefaultBoardIdentity();
  const std::array<std::string, 11> want = {
      "Sysop",        "TARNWICK.QWK", "TARNWICK.REP", "TARNWICK.MSG", "TARNWICK.PTR", "TARNWICK", "Tarnwick Demo BBS",
      "Anytown, USA", "000-000-0000", "Sysop, Sysop", "0,TARNWICK",
  };
  EXPECT_EQ(id.texts, want);
  EXPECT_EQ(id.boardId, "TARNWICK");
  EXPECT_EQ(id.IdentityLine(5), "0,TARNWICK");
  // Identity lines are numbered from 1 to 5. A number past the last gives an empty text instead of
  // reading beyond the array.
  EXPECT_EQ(id.IdentityLine(6), "");
  EXPECT_TRUE(id.notes.empty());
}

TEST(BoardIdentity, BaseKeysDeriveEverything) {
  BoardIdentity id = Parse(
      "# comment\r\n"
      "; another comment\r\n"
      "\r\n"
      "  boardid =  night1  \r\n"
      "Name=The Night Owl\r\n"
      "CITY = Springfield, IL\r\n"
      "PHONE = 555-123-4567\r\n"
      "sysop = Jane Roe\r\n"
      "COLOUR = blue\r\n");  // unknown: ignored
  EXPECT_EQ(id.boardId, "NIGHT1");
  EXPECT_EQ(id.OwnerName(), "Jane Roe");
  EXPECT_EQ(id.QwkPacketName(), "NIGHT1.QWK");
  EXPECT_EQ(id.ReplyPacketName(), "NIGHT1.REP");
  EXPECT_EQ(id.ReplyMessageName(), "NIGHT1.MSG");
  EXPECT_EQ(id.PointerFileName(), "NIGHT1.PTR");
  EXPECT_EQ(id.ReplyBoardId(), "NIGHT1");
  EXPECT_EQ(id.IdentityLine(1), "The Night Owl");
  EXPECT_EQ(id.IdentityLine(2), "Springfield, IL");
  EXPECT_EQ(id.IdentityLine(3), "555-123-4567");
  // Built from the SYSOP value with ", Sysop" added, while the owner name above is the bare value.
  EXPECT_EQ(id.IdentityLine(4), "Jane Roe, Sysop");
  EXPECT_EQ(id.IdentityLine(5), "0,NIGHT1");
}

// A file may give a single key; the board id and the lines derived from the other keys then stay
// at their defaults.
TEST(BoardIdentity, KeysNotGivenKeepTheirDefaults) {
  BoardIdentity id = Parse("NAME = Only A Name\n");
  EXPECT_EQ(id.boardId, "TARNWICK");
  EXPECT_EQ(id.IdentityLine(1), "Only A Name");
  EXPECT_EQ(id.IdentityLine(2), "Anytown, USA");
}

TEST(BoardIdentity, Overrides) {
  struct Case {
    const char* line;
    // Index into BoardIdentity::texts of the one entry the line is meant to change.
    size_t text;
    std::string want;
    bool noted;  // refused or shortened
  };
  // File names are put in upper case, so night.qwk becomes NIGHT.QWK, but REPLYID and OWNER keep
  // the case they were typed in. A refused name falls back to the one derived from BOARDID, here
  // NIGHT1, and not to the TARNWICK default. LINE1 shows the other kind of note: its 33 characters
  // are cut to the first 29 and still used.
  const Case cases[] = {
      {"QWKNAME = night.qwk", kTextQwkPacketName, "NIGHT.QWK", false},
      {"QWKNAME = NIGHT.ZIP", kTextQwkPacketName, "NIGHT1.QWK", true},  // must end in K
      {"QWKNAME = ..\\X.QWK", kTextQwkPacketName, "NIGHT1.QWK", true},  // not a file of the work directory
      {"QWKNAME =", kTextQwkPacketName, "NIGHT1.QWK", true},
      {"REPNAME = NIGHT.REP", kTextReplyPacketName, "NIGHT.REP", false},
      {"REPNAME = TOOLONGNAME.REP", kTextReplyPacketName, "NIGHT1.REP", true},
      {"MSGNAME = REPLY.MSG", kTextReplyMessageName, "REPLY.MSG", false},
      {"MSGNAME = A B.MSG", kTextReplyMessageName, "NIGHT1.MSG", true},
      {"PTRNAME = POINTERS", kTextPointerFileName, "POINTERS", false},
      {"PTRNAME = *.PTR", kTextPointerFileName, "NIGHT1.PTR", true},
      {"OWNER = The Owner", kTextOwnerName, "The Owner", false},
      {"REPLYID = NightOwl", kTextReplyBoardId, "NightOwl", false},
      {"REPLYID = ", kTextReplyBoardId, "NIGHT1", true},  // an empty identifier would match any packet
      {"LINE3 = Call 555-0000", kTextIdentityLine1 + 2, "Call 555-0000", false},
      {"line5 = 1234,NIGHT1", kTextIdentityLine1 + 4, "1234,NIGHT1", false},
      {"LINE1 = 123456789012345678901234567890123", kTextIdentityLine1, "12345678901234567890123456789", true},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.line);
    // BOARDID comes first so that a fallback is visibly the derived NIGHT1 name and cannot be
    // mistaken for the built-in default.
    BoardIdentity id = Parse(std::string("BOARDID = NIGHT1\n") + k.line + "\n");
    EXPECT_EQ(id.texts[k.text], k.want);
    EXPECT_EQ(!id.notes.empty(), k.noted);
    // The same file without the override. Comparing the remaining texts with it shows that an
    // override changes its own entry and does not leak into one derived from the same board id.
    const BoardIdentity base = Parse("BOARDID = NIGHT1\n");
    for (size_t t = 0; t < id.texts.size(); ++t) {
      if (t == k.text) continue;
      EXPECT_EQ(id.texts[t], base.texts[t]) << "text " << t;
    }
  }
}

// A refused limit keeps the default and is noted, never rounded to the nearest allowed value: 1000
// gives the default and not the minimum. The value of twenty nines does not fit in 64 bits, so it
// must be refused rather than wrap to some other number. Suffixes such as 10M are not understood.
TEST(BoardIdentity, ReplyLimitInBytes) {
  const struct {
    const char* line;
    int64_t bytes;
    bool noted;
  } cases[] = {
      {"", kDefaultReplyLimitBytes, false},
      {"REPLYLIMIT = 1048576", 1048576, false},
      {"replylimit=65536", 65536, false},
      {"REPLYLIMIT = 1000", kDefaultReplyLimitBytes, true},  // below the least that makes sense
      {"REPLYLIMIT = 10M", kDefaultReplyLimitBytes, true},
      {"REPLYLIMIT = -5", kDefaultReplyLimitBytes, true},
      {"REPLYLIMIT = 99999999999999999999", kDefaultReplyLimitBytes, true},
      {"REPLYLIMIT =", kDefaultReplyLimitBytes, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    BoardIdentity id = Parse(std::string("BOARDID = NIGHT1\n") + k.line + "\n");
    EXPECT_EQ(id.replyLimitBytes, k.bytes);
    EXPECT_EQ(!id.notes.empty(), k.noted);
  }
  // The identity used when there is no file must carry the same limit as a parsed file that leaves
  // the key out.
  EXPECT_EQ(DefaultBoardIdentity().replyLimitBytes, kDefaultReplyLimitBytes);
}

// Whether packets carry TOREADER.EXT.
TEST(BoardIdentity, QwkeIsYesOrNo) {
  // Only the full words YES and NO count, in any case; N and OFF are refused and leave the setting
  // at yes. When the key is given twice the last one wins without a note, so NO followed by YES
  // gives true.
  const struct {
    const char* line;
    bool qwke;
    bool noted;
  } cases[] = {
      {"", true, false},           {"QWKE = NO", false, false}, {"qwke = no", false, false},
      {"QWKE=Yes", true, false},   {"QWKE = N", true, true},    {"QWKE = OFF", true, true},
      {"QWKE =", true, true},      {"QWKE = NO\nQWKE = YES", true, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.line);
    BoardIdentity id = Parse(std::string("BOARDID = NIGHT1\n") + k.line + "\n");
    EXPECT_EQ(id.qwke, k.qwke);
    EXPECT_EQ(!id.notes.empty(), k.noted);
    if (k.noted) {
      EXPECT_EQ(id.notes[0], "TARNWICK.CFG line 2: QWKE must be YES or NO; YES kept");
    }
  }
  EXPECT_TRUE(DefaultBoardIdentity().qwke);
}

TEST(BoardIdentity, EveryTextFitsItsField) {
  BoardIdentity id = Parse("NAME = " + std::string(40, 'N') + "\nSYSOP = " + std::string(26, 'S') + "\n");
  for (const std::string& t : id.texts) EXPECT_LE(t.size(), kWorkingTextMax);
  EXPECT_EQ(id.IdentityLine(1), std::string(29, 'N'));
  EXPECT_EQ(id.IdentityLine(4), std::string(26, 'S') + ", S");
  EXPECT_EQ(id.OwnerName(), std::string(26, 'S'));
  EXPECT_EQ(id.notes.size(), 2u);
}

// How long an archiver or transfer program may run before the door ends it.
TEST(BoardIdentity, ChildLimitInMinutes) {
  struct Case {
    const char* text;
    int minutes;
  };
  // Zero is an accepted value in its own right and does not fall back to the default. 1440 is the
  // largest value accepted; the number test further down shows 1441 refused.
  const Case cases[] = {
      {"", kDefaultChildLimitMinutes}, {"childlimit = 30\n", 30}, {"CHILDLIMIT = 0\n", 0}, {"CHILDLIMIT=1440\n", 1440}};
  for (const Case& k : cases) {
    BoardIdentity id;
    ASSERT_TRUE(ParseBoardIdentity(k.text, id).ok()) << k.text;
    EXPECT_EQ(id.childLimitMinutes, k.minutes) << k.text;
  }
  // Pins the constant itself. The cases above compare against its name, so they would still pass
  // if its value changed.
  EXPECT_EQ(kDefaultChildLimitMinutes, 120);
}

// The built-in packer's threads: 0 (half the cores) unless a number in range is given.
TEST(BoardIdentity, PackThreads) {
  struct Case {
    const char* text;
    int threads;
    // Needed because 0 is the result both when the key is absent and when its value is refused;
    // only the note tells the two apart.
    bool noted;
  };
  // The accepted numbers reach up to and including 256. One more, a negative number or a word
  // leaves the thread count at 0.
  const Case cases[] = {{"", 0, false},          {"PACKTHREADS = 4\n", 4, false}, {"packthreads=1\n", 1, false},
                        {"PACKTHREADS = 256\n", 256, false}, {"PACKTHREADS = 257\n", 0, true},
                        {"PACKTHREADS = -1\n", 0, true},     {"PACKTHREADS = many\n", 0, true}};
  for (const Case& k : cases) {
    BoardIdentity id;
    ASSERT_TRUE(ParseBoardIdentity(k.text, id).ok()) << k.text;
    EXPECT_EQ(id.packThreads, k.threads) << k.text;
    EXPECT_EQ(id.notes.empty(), !k.noted) << k.text;
  }
}

// These faults refuse the whole file instead of leaving a note: a line without an equals sign, an
// empty key, a key with a blank inside, a control character in a value, and a board id that is
// empty, too long or holds a character such as '-'. The eight letters of TARNWICK are accepted as
// an id, the nine of NINECHARS are not.
TEST(BoardIdentity, BadFilesAreClearErrors) {
  struct Case {
    const char* text;
    const char* mentions;
  };
  const Case cases[] = {
      {"NAME = ok\nthis line has no equals sign\n", "line 2"},
      {"= value\n", "line 1"},
      {"BOARD ID = X\n", "line 1"},
      {"BOARDID = NINECHARS\n", "BOARDID"},
      {"BOARDID = AB-C\n", "BOARDID"},
      {"BOARDID =\n", "BOARDID"},
      {"# fine\n\nBOARDID = ok\nNAME = a\x01z\n", "line 4"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.text);
    BoardIdentity id = DefaultBoardIdentity();
    Status s = ParseBoardIdentity(k.text, id);
    ASSERT_FALSE(s.ok());
    EXPECT_EQ(s.failure().exitCode, 255);
    EXPECT_THAT(s.failure().text, HasSubstr(k.mentions)) << s.failure().text;
    EXPECT_THAT(s.failure().text, HasSubstr("TARNWICK.CFG")) << s.failure().text;
    EXPECT_EQ(s.failure().text.back(), '\n');
  }
}

// Writing the settings and parsing them again must give the same texts as deriving them directly.
// The id is written in the case it was given, demo42, so both ways must put it in upper case for
// the comparison to hold.
TEST(BoardIdentity, FormattedFileReadsBackTheSame) {
  BoardIdentitySettings s{"demo42", "Demo = Board", "Here, There", "555-0101", "Pat Smith"};
  std::string text = FormatBoardIdentityFile(s);
  EXPECT_THAT(text, HasSubstr("BOARDID = demo42\n"));
  BoardIdentity parsed = Parse(text);
  BoardIdentity derived = DeriveBoardIdentity(s);
  EXPECT_EQ(parsed.texts, derived.texts);
  EXPECT_EQ(parsed.IdentityLine(1), "Demo = Board");  // only the first '=' splits
}

// Maps a temporary host directory as drive C: with C:\PCB\NODE1 as the current directory. Both
// places that are searched then exist, and each test decides which of them holds a file.
class BoardIdentityFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.MakeDir("c/PCB/NODE1");
    fs_.MapDrive('C', tmp_.Path("c"));
    fs_.SetCurrentFromHost(tmp_.Path("c/PCB/NODE1"));
  }
  // Home is the directory part of this path, C:\PCB. No file named USERS is created, so the lookup
  // must not depend on one.
  Status Load(BoardIdentity& id) { return LoadBoardIdentity(fs_, "C:\\PCB\\USERS", id); }

  TempDir tmp_;
  DosFileSystem fs_;
};

// Adds files from the lowest priority to the highest, so each load must pick the new file over
// what was found before. The same identity object is reused, which also shows that a load replaces
// the earlier board id and path.
TEST_F(BoardIdentityFileTest, CurrentDirectoryThenHomeThenDefaults) {
  BoardIdentity id;
  ASSERT_TRUE(Load(id).ok());
  EXPECT_EQ(id.texts, DefaultBoardIdentity().texts);
  // An empty path is how the caller can tell that the defaults are in use and no file was found.
  EXPECT_EQ(id.path, "");

  tmp_.WriteFile("c/PCB/TARNWICK.CFG", "BOARDID = HOME\n");
  ASSERT_TRUE(Load(id).ok());
  EXPECT_EQ(id.boardId, "HOME");
  EXPECT_EQ(id.path, "C:\\PCB\\TARNWICK.CFG");

  // The host name is in lower case, yet the lookup finds it and reports the upper-case DOS path.
  // The literal is split after \x1A because the B that follows is a hex digit and would be taken
  // into the escape. The text after Ctrl-Z is not a valid board id, so reading it would make the
  // load fail.
  tmp_.WriteFile("c/PCB/NODE1/tarnwick.cfg",
                 "BOARDID = NODE\r\n\x1A"
                 "BOARDID = AFTER-EOF!\n");
  ASSERT_TRUE(Load(id).ok());
  EXPECT_EQ(id.boardId, "NODE");  // the file ends at Ctrl-Z
  EXPECT_EQ(id.path, "C:\\PCB\\NODE1\\TARNWICK.CFG");
}

TEST_F(BoardIdentityFileTest, OversizedOrBadFileIsRefused) {
  // A file of nothing but '#' is one long comment and has no fault except its size, one byte over
  // the limit.
  tmp_.WriteFile("c/PCB/NODE1/TARNWICK.CFG", std::string(kBoardIdentityFileMax + 1, '#'));
  BoardIdentity id;
  Status s = Load(id);
  ASSERT_FALSE(s.ok());
  EXPECT_EQ(s.failure().exitCode, 255);

  // A bad file in the current directory is an error; the load does not go on to the home directory
  // or the defaults.
  tmp_.WriteFile("c/PCB/NODE1/TARNWICK.CFG", "BOARDID = TOO-LONG-ID\n");
  s = Load(id);
  ASSERT_FALSE(s.ok());
  EXPECT_THAT(s.failure().text, HasSubstr("BOARDID"));
}

// A number setting is plain digits (at most 15, no sign, no blank inside)
// within its range; anything else keeps the default with a note.
TEST(BoardIdentity, NumberSettingsForEveryShapeOfText) {
  // Leading zeros are allowed but count towards the 15 digits: 42 with 13 zeros before it is
  // accepted, with 14 it is refused although the number is the same.
  struct Case {
    const char* value;
    int minutes;
  } cases[] = {
      {"42", 42},
      {"  42  ", 42},  // the blanks around a value are not part of it
      {"+42", kDefaultChildLimitMinutes},
      {"-42", kDefaultChildLimitMinutes},
      {"42abc", kDefaultChildLimitMinutes},
      {"abc", kDefaultChildLimitMinutes},
      {"", kDefaultChildLimitMinutes},
      {"0042", 42},
      {"1440", 1440},
      {"1441", kDefaultChildLimitMinutes},
      {"99999999999", kDefaultChildLimitMinutes},
      {"000000000000042", 42},
      {"0000000000000042", kDefaultChildLimitMinutes},  // 16 digits
      {"4 2", kDefaultChildLimitMinutes},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.value + "\"");
    BoardIdentity id = Parse(std::string("BOARDID = NIGHT1\nCHILDLIMIT = ") + c.value + "\n");
    EXPECT_EQ(id.childLimitMinutes, c.minutes);
    // A note is expected exactly when the default was kept. This works because no accepted value
    // in the table equals the default of 120; a case of "120" would need a column of its own.
    EXPECT_EQ(id.notes.empty(), c.minutes != kDefaultChildLimitMinutes);
  }
}

// Whether a DOOR32.SYS socket is spoken to as telnet: yes unless the file says no.
TEST(BoardIdentity, Door32TelnetIsYesOrNo) {
  struct Case {
    const char* text;
    bool telnet;
    bool noted;
  } cases[] = {
      {"", true, false},
      {"DOOR32_TELNET = NO\n", false, false},
      {"door32_telnet = no\n", false, false},
      {"DOOR32_TELNET = Yes\n", true, false},
      {"DOOR32_TELNET = NO\nDOOR32_TELNET = YES\n", true, false},
      {"DOOR32_TELNET = off\n", true, true},
      {"DOOR32_TELNET =\n", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    BoardIdentity id = Parse(c.text);
    EXPECT_EQ(id.door32Telnet, c.telnet);
    // Counts the notes exactly: a refused value leaves one, and a repeated key, where the last
    // value wins, leaves none.
    EXPECT_EQ(id.notes.size(), c.noted ? 1u : 0u);
  }
}

// The three charset names are read in any case and the last one given wins. An unknown or empty
// value keeps CP437, which is also the result without the key, so the note is what shows the
// refusal.
TEST(BoardIdentity, CharsetIsReadOrRefusedWithANote) {
  struct Case {
    const char* file;
    CallerCharset want;
    bool noted;
  } cases[] = {
      {"", CallerCharset::kCp437, false},
      {"CHARSET = utf8\n", CallerCharset::kUtf8, false},
      {"charset = Auto\n", CallerCharset::kAuto, false},
      {"CHARSET = auto\nCHARSET = cp437\n", CallerCharset::kCp437, false},
      {"CHARSET = latin1\n", CallerCharset::kCp437, true},
      {"CHARSET =\n", CallerCharset::kCp437, true},
  };
  for (const Case& c : cases) {
    BoardIdentity id = Parse(std::string("BOARDID = NIGHT1\n") + c.file);
    EXPECT_EQ(id.charset, c.want) << c.file;
    EXPECT_EQ(!id.notes.empty(), c.noted) << c.file;
  }
}

}  // namespace
}  // namespace tw
