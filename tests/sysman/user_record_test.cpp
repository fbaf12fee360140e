/*
 * Tests the helpers behind an editor for user records: moving between records, number and letter
 * fields, conference flags, loading, saving and searching. The pure helpers run through tables of
 * cases; the tests of files build an EditorBoard, with a board of its own on disk. A loaded view
 * holds two copies of the door's data, asRead and working: edits go into working, and a save sets
 * both against the disk. Record indexes count from 0, while typed numbers, callerRecord and the
 * entries of the name index count from 1.
 */
#include "sysman/user_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "platform/text.h"
#include "shared/host_config.h"
#include "shared/le.h"
#include "sysman/user_search.h"
#include "tools/built_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

// The last argument is the index of the last record, not a count, so 13 means fourteen records.
// Single steps wrap round at both ends: previous from 0 gives 13, next from 13 gives 0. Steps of
// 20 stop at the ends instead: back from 5 gives 0, where a plain unsigned subtraction would wrap
// to a huge index, and forward from 5 gives 13, or 25 when the last is 40.
TEST(UserRecordMoveTest, KeysMoveAsTheEditorSays) {
  struct Case {
    RecordMove move;
    uint64_t current, last, want;
  };
  const Case cases[] = {
      {RecordMove::kPrevious, 0, 13, 13},  {RecordMove::kPrevious, 5, 13, 4},   {RecordMove::kNext, 13, 13, 0},
      {RecordMove::kNext, 5, 13, 6},       {RecordMove::kBack20, 5, 13, 0},     {RecordMove::kBack20, 25, 40, 5},
      {RecordMove::kForward20, 5, 13, 13}, {RecordMove::kForward20, 5, 40, 25}, {RecordMove::kTop, 9, 13, 0},
      {RecordMove::kBottom, 2, 13, 13},    {RecordMove::kNext, 0, 0, 0},        {RecordMove::kPrevious, 0, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MoveRecord(c.move, c.current, c.last), c.want) << static_cast<int>(c.move) << " from " << c.current;
  }

  struct Jump {
    const char* typed;
    std::optional<uint64_t> want;
  };
  // With 13 as the last index, 1 to 14 can be typed and give 0 to 13. Index 0 is a real target, so
  // a refusal has to be nullopt and not 0.
  const Jump jumps[] = {{"1    ", 0},
                        {"14", 13},
                        {"  3  ", 2},
                        {"15", std::nullopt},
                        {"0", std::nullopt},
                        {"", std::nullopt},
                        {"     ", std::nullopt},
                        {"3a", std::nullopt},
                        {"99999", std::nullopt}};
  for (const Jump& j : jumps) EXPECT_EQ(JumpTarget(j.typed, 13), j.want) << '"' << j.typed << '"';
}

TEST(UserRecordMoveTest, TheScrollThumbStaysBetweenTheArrows) {
  struct Case {
    uint64_t current, last;
    int row;
  };
  // The rows fit 5 + current * 15 / last, rounded down: 6 of 13 gives 5 + 6 = 11, and 50 of 99
  // gives 5 + 7 = 12. A single record has last 0, where that formula would divide by zero; the top
  // row is expected.
  const Case cases[] = {{0, 0, 5}, {0, 1, 5}, {1, 1, 20}, {0, 13, 5}, {13, 13, 20}, {6, 13, 11}, {50, 99, 12}};
  for (const Case& c : cases) EXPECT_EQ(ScrollThumbRow(c.current, c.last), c.row) << c.current << " of " << c.last;
}

TEST(SoundAlikeCodeTest, CodesNamesByTheirSounds) {
  struct Case {
    const char* name;
    int code;
  };
  // These are the three digits of a Soundex code without its leading letter. SMITH drops the S,
  // codes M as 5 and T as 3 and is filled up to 530. A blank does not end the name: JOHN SMITH
  // takes 5 from N, then 2 and 5 from S and M.
  const Case cases[] = {{"JOHN SMITH", 525}, {"SMITH", 530},         {"SMYTHE", 530}, {"smith", 530},
                        {"BOBBY", 100},      {"ROSA MARTINEZ", 256}, {"A", 0},        {"", 0}};
  for (const Case& c : cases) EXPECT_EQ(SoundAlikeCode(c.name), c.code) << c.name;
}

TEST(FixedViewTest, NumberFieldsRefuseWhatTheirFieldCannotHold) {
  struct Case {
    const char* text;
    int position;
    std::optional<uint16_t> value;
  };
  // The two functions have to agree: position 0 goes with a value, another position with nullopt.
  // 65535 is the most a uint16_t holds, so 65536 is refused rather than wrapped to 0.
  const Case cases[] = {{"", 0, 0},
                        {"     ", 0, 0},
                        {"  250", 0, 250},
                        {"65535", 0, 65535},
                        {"65536", 1, std::nullopt},
                        {"70000", 1, std::nullopt},
                        {"1 2  ", 2, std::nullopt},
                        {"12a", 3, std::nullopt}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ValidateU16Field(c.text), c.position);
    EXPECT_EQ(ParseU16Field(c.text), c.value);
  }
}

TEST(FixedViewTest, StoresTheFieldsAndKeepsWhatDidNotPass) {
  UserTpaRecord r;
  // Zeroed at full size first, so flags that are not set below start off; that is why netMail
  // shows N.
  r.bytes.assign(kUserTpaRecordSize, 0);
  r.SetFlags(UserTpaRecord::kUsedDoor | UserTpaRecord::kNewFilesScan | UserTpaRecord::kExpert);
  r.SetDefaultProtocol('Z');
  r.SetMsgsPerConf(100);
  r.SetMsgsPerPacket(500);
  r.SetPacketSizeLimit(300);

  FixedViewFields f = FixedViewFieldsFrom(r);
  EXPECT_EQ(f.netMail, "N");
  EXPECT_EQ(f.expert, "Y");
  EXPECT_EQ(f.protocol, "Z");
  EXPECT_EQ(f.msgsPerConf, "100");
  // Stored into a copy, so r still has its first values for the second half of the test.
  UserTpaRecord same = r;
  StoreFixedView(f, same);
  EXPECT_EQ(same.bytes, r.bytes);  // as shown, stored as it was

  f.netMail = "Y";
  f.offlinePackets = "Y";
  // A blank must not turn the flag on.
  f.ownMail = " ";
  f.expert = "N";
  f.protocol = "     ";  // an empty letter keeps the stored one
  // An empty number, unlike the empty letter above, does replace what is stored: 100 becomes 0.
  f.msgsPerConf = "     ";
  f.msgsPerPacket = "70000";  // the form ended with the cursor in it: not stored, not cut to 4464
  f.packetSize = "65535";
  StoreFixedView(f, r);
  EXPECT_TRUE(r.NetSysop());
  EXPECT_TRUE(r.OfflinePackets());
  EXPECT_FALSE(r.OwnMessages());
  EXPECT_FALSE(r.Expert());
  EXPECT_TRUE(r.UsedDoor());      // not a field: untouched
  EXPECT_TRUE(r.NewFilesScan());  // neither
  EXPECT_EQ(r.DefaultProtocol(), 'Z');
  EXPECT_EQ(r.MsgsPerConf(), 0);
  EXPECT_EQ(r.MsgsPerPacket(), 500);
  EXPECT_EQ(r.PacketSizeLimit(), 65535);

  // The other fields of f are stored a second time here; just the letter is looked at.
  f.protocol = "X";
  StoreFixedView(f, r);
  EXPECT_EQ(r.DefaultProtocol(), 'X');
}

TEST(FixedViewTest, TheLastPacketsDateHasATwoDigitYear) {
  FakeClock clock;
  // A zero time shows as N/A, padded to the nine characters of a date with its trailing blank.
  EXPECT_EQ(LastQwkDateText(0, clock), " N/A     ");
  EXPECT_EQ(LastQwkTimeText(0, clock), " N/A     ");
  const auto at = static_cast<uint32_t>(clock.FromLocal({2026, 12, 23, 9, 5, 30}));
  EXPECT_EQ(LastQwkDateText(at, clock), "12/23/26 ");  // not 12/23/126
  EXPECT_EQ(LastQwkTimeText(at, clock), "09:05 ");
  // The two sides of the century: 1999 shows as 99 and 2000 as 00, with its leading zero.
  EXPECT_EQ(LastQwkDateText(static_cast<uint32_t>(clock.FromLocal({1999, 12, 31, 23, 59, 0})), clock), "12/31/99 ");
  EXPECT_EQ(LastQwkDateText(static_cast<uint32_t>(clock.FromLocal({2000, 1, 1, 0, 0, 0})), clock), "01/01/00 ");
}

TEST(ConferencePageTest, LettersGoBackIntoTheConferenceByte) {
  // View 0 is no conference page. The pages follow it, so the page is the view less 1, or less 2
  // when the second argument is true and one more view stands before them.
  EXPECT_EQ(ConferencePageOf(0, false), std::nullopt);
  EXPECT_EQ(ConferencePageOf(1, false), 0);
  EXPECT_EQ(ConferencePageOf(3, false), 2);
  EXPECT_EQ(ConferencePageOf(1, true), std::nullopt);  // a net-mail caller's view 1 has no page
  EXPECT_EQ(ConferencePageOf(2, true), 0);

  struct Case {
    const char* label;
    uint8_t stored;
    const char* typed;
    uint8_t want;
  };
  // S is 0x01, Y 0x02, A 0x04 and P 0x08. Letters equal to what the stored byte already shows
  // leave it alone, so Y over 0x02 stays 0x02, while Y over 0x00 brings S along and gives 0x03. P
  // needs S in the same way, but does not bring it: over 0x00 it gives 0x00. Bits without a letter
  // are carried over: 0x81 with Y becomes 0x80 + 0x03 = 0x83.
  const Case cases[] = {
      {"P alone shows and stays", 0x08, "P   ", 0x08},
      {"adding S keeps the P", 0x08, "SP  ", 0x09},
      {"removing P while S stays clears it", 0x09, "S   ", 0x01},
      {"A alone is S, Y and A", 0x00, "A   ", 0x07},
      {"Y alone is S and Y", 0x00, "Y", 0x03},
      {"P needs a selected conference", 0x00, "P   ", 0x00},
      {"letters in any order", 0x00, "PS  ", 0x09},
      {"blanks clear the letters", 0x0F, "    ", 0x00},
      {"other bits stay", 0x81, "Y   ", 0x83},
      {"an untouched odd byte stays as it is", 0x02, "Y   ", 0x02},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(StoreConferenceLetters(c.typed, c.stored), c.want);
  }
  EXPECT_EQ(ConferenceFlagLetters(0x07), "SYA");
  EXPECT_EQ(ConferenceFlagLetters(0x08), "P");
}

// A built board with its user file and information file open. The host configuration is read
// before them because it names both paths. The constructor uses EXPECT because the fatal ASSERT
// macros return from the function, which a constructor does not allow; after a failure here the
// test still goes on.
struct EditorBoard {
  BuiltBoard board;
  HostConfig host;
  HostUserFile users;
  UserInfoFile info;
  FakeClock clock;
  EditorBoard() {
    EXPECT_TRUE(board.layout.ok()) << board.layout.error;
    EXPECT_TRUE(ReadHostConfig(board.fs, host).ok());
    EXPECT_TRUE(users.Open(board.fs, host.homePath));
    EXPECT_TRUE(UserInfoFile::Open(board.fs, host.userInfoFile, info).ok());
  }
  // The host's user file with a record's USERS.INF number changed.
  void SetInfoRecord(uint64_t index, uint32_t infoRecord) const {
    // Written through a descriptor of its own while users is already open; the tests count on the
    // next load seeing the new number.
    int fd = ::open(board.layout.hostUsers.c_str(), O_WRONLY);
    uint8_t bytes[4];
    le::PutU32(bytes, infoRecord);
    EXPECT_EQ(::pwrite(fd, bytes, 4, static_cast<off_t>(index * kHostUserRecordSize + host_user_field::kInfoRecord)),
              4);
    ::close(fd);
  }
};

TEST(UserRecordTest, LoadsEditsAndSavesACallersDoorRecord) {
  EditorBoard b;
  // callerRecord counts from 1, the loader from 0.
  const uint64_t caller = static_cast<uint64_t>(b.board.layout.callerRecord) - 1;
  std::optional<UserRecordView> v = LoadUserRecord(b.users, b.info, caller);
  ASSERT_TRUE(v);
  EXPECT_EQ(TrimTrailingBlanks(v->name), b.board.layout.callerName);
  EXPECT_EQ(v->securityLevel, 20);
  ASSERT_TRUE(v->hasDoorData);
  EXPECT_FALSE(v->Changed());
  EXPECT_EQ(SaveUserRecord(b.info, *v, b.clock, 0).message, "");  // nothing to save

  FixedViewFields f = FixedViewFieldsFrom(v->working.fixed);
  f.msgsPerConf = "7";
  StoreFixedView(f, v->working.fixed);
  // The typed letters are merged with the present flags of conference 4, so bits without a letter
  // survive the edit.
  v->working.SetConferenceFlags(4, StoreConferenceLetters("SP", v->working.ConferenceFlags(4)));
  ASSERT_TRUE(v->Changed());
  UserRecordSave s = SaveUserRecord(b.info, *v, b.clock, 0);
  EXPECT_TRUE(s.saved) << s.message;
  // A successful save brings asRead up to the saved state; a second save would find nothing to do.
  EXPECT_FALSE(v->Changed());

  // Loaded afresh, to prove that the edits reached the disk and not just the view.
  std::optional<UserRecordView> again = LoadUserRecord(b.users, b.info, caller);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->asRead.fixed.MsgsPerConf(), 7);
  EXPECT_EQ(again->asRead.ConferenceFlags(4), 0x09);
  EXPECT_EQ(again->asRead, v->asRead);
}

TEST(UserRecordTest, ARecordOutsideTheInformationFileHasNoDoorData) {
  EditorBoard b;
  const uint64_t records = b.info.RecordCount();
  // Information records count from 1 to RecordCount(), so 0 and one past the end are the nearest
  // numbers outside.
  b.SetInfoRecord(1, 0);
  b.SetInfoRecord(2, static_cast<uint32_t>(records + 1));
  for (uint64_t index : {uint64_t{1}, uint64_t{2}}) {
    SCOPED_TRACE(index);
    std::optional<UserRecordView> v = LoadUserRecord(b.users, b.info, index);
    ASSERT_TRUE(v);
    EXPECT_FALSE(v->hasDoorData);
    EXPECT_NE(TrimTrailingBlanks(v->name), "");  // the name from USERS
    // Even a fully overwritten working copy does not count as a change when there is no
    // information record to put it in.
    v->working.fixed.bytes.assign(kUserTpaRecordSize, 0xFF);
    EXPECT_FALSE(v->Changed());
    EXPECT_FALSE(SaveUserRecord(b.info, *v, b.clock, 0).saved);
  }
  EXPECT_FALSE(LoadUserRecord(b.users, b.info, b.users.RecordCount()));
}

TEST(UserRecordTest, AChangeOnDiskMeanwhileIsShownAndNotOverwritten) {
  EditorBoard b;
  const uint64_t caller = static_cast<uint64_t>(b.board.layout.callerRecord) - 1;
  UserRecordView v = *LoadUserRecord(b.users, b.info, caller);
  // Edited but not yet saved. The other writer below changes the same field, so the two edits
  // truly conflict.
  v.working.fixed.SetMsgsPerPacket(77);
  // The host folds a call back with another packet limit.
  UserInfoFile host;
  ASSERT_TRUE(UserInfoFile::Open(b.board.fs, b.host.userInfoFile, host).ok());
  DoorArea hostEdit = v.asRead;
  hostEdit.fixed.SetMsgsPerPacket(300);
  // The second handle passes v.asRead as the state it expects on disk. That still holds, so its
  // save goes through, and from here on v.asRead is out of date.
  ASSERT_EQ(host.SaveDoorArea(v.infoRecord, v.asRead, hostEdit, b.clock, 0).outcome, DoorAreaSave::kSaved);

  UserRecordSave s = SaveUserRecord(b.info, v, b.clock, 0);
  EXPECT_FALSE(s.saved);
  EXPECT_THAT(s.message, HasSubstr("Changed on Disk"));
  // The refused save loads the disk's state into the view: the 77 typed before is gone and has to
  // be entered again.
  EXPECT_EQ(v.working.fixed.MsgsPerPacket(), 300);  // shown as it now is
  EXPECT_EQ(LoadUserRecord(b.users, b.info, caller)->asRead.fixed.MsgsPerPacket(), 300);
}

TEST(UserSearchTest, FindsByLevelTextAndName) {
  EditorBoard b;
  EXPECT_EQ(FindSecurityLevel(b.users, 0, 110), 0u);
  // A search includes the record it starts at: from 0 it finds 2, from 3 it finds 3 itself.
  EXPECT_EQ(FindSecurityLevel(b.users, 0, 20), 2u);
  EXPECT_EQ(FindSecurityLevel(b.users, 3, 20), 3u);
  EXPECT_EQ(FindSecurityLevel(b.users, 0, 256 + 110), 0u);  // the low byte is compared
  EXPECT_EQ(FindSecurityLevel(b.users, 0, 99), std::nullopt);
  EXPECT_EQ(FindSecurityLevel(b.users, b.users.RecordCount(), 20), std::nullopt);

  // Trailing blanks of the typed text are dropped, and the text may stand anywhere in the name,
  // here at the start of MARTINEZ.
  EXPECT_EQ(FindNameText(b.users, 0, "MART     "), 6u);
  EXPECT_EQ(FindNameText(b.users, 7, "MART"), std::nullopt);  // Alt-R goes on after the current record
  EXPECT_EQ(FindNameText(b.users, 0, "mart"), std::nullopt);

  const std::vector<NameIndexEntry> index = NameIndexFor(b.board.fs, b.host.userIndexDir, "ROSA MARTINEZ");
  ASSERT_FALSE(index.empty());
  // The entry holds record 7, counted from 1, which comes back as index 6. With six records in the
  // file the last index is 5, so the same entry is refused below.
  EXPECT_EQ(FindIndexedName(index, "ROSA MARTINEZ", b.users.RecordCount()), 6u);
  EXPECT_EQ(FindIndexedName(index, "ROSA", b.users.RecordCount()), std::nullopt);  // compared in full
  EXPECT_EQ(FindIndexedName(index, "ROSA MARTINEZ", 6), std::nullopt);             // a record past the last is none
  // MARTINES and MARTINEZ differ after the third coded sound, so both full names have the code
  // 256.
  const std::vector<NameIndexEntry> like = SoundAlikeNames(index, "ROSA MARTINES", b.users.RecordCount());
  ASSERT_EQ(like.size(), 1u);
  EXPECT_EQ(like[0].userRecord, 7);
  EXPECT_TRUE(NameIndexFor(b.board.fs, b.host.userIndexDir, "QUENTIN").empty());  // no index for Q
}

// The record number typed to jump to: blanks around it, digits only, from 1
// to the last record + 1; the index is one less.
TEST(UserRecordMoveTest, JumpTargetReadsOnlyPlainDigits) {
  struct Case {
    const char* typed;
    std::optional<uint64_t> index;
  } cases[] = {
      {"42", 41},
      {" 42", 41},
      {"42 ", 41},
      {"+42", std::nullopt},
      {"-42", std::nullopt},
      {"42abc", std::nullopt},
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"0", std::nullopt},
      {"100", 99},
      {"101", std::nullopt},  // past the last record
      {"99999999999", std::nullopt},
      {"99999999999999999999999", std::nullopt},  // no wrap however long
      {"4 2", std::nullopt},
      {"\t42", std::nullopt},  // only spaces are blanks
  };
  for (const Case& c : cases) {
    // The quotes make blanks visible in the message of a failing case.
    SCOPED_TRACE(std::string("\"") + c.typed + "\"");
    EXPECT_EQ(JumpTarget(c.typed, 99), c.index);
  }
}

// A 16-bit field of the fixed view: spaces around, digits only, up to 65535.
// The check gives the column of the first wrong character (1 for a number too
// large); an empty field passes and stores 0.
TEST(FixedViewTest, U16FieldsReadEveryShapeOfText) {
  // Columns count from the start of the field, leading blanks included. In " 4 2 " the blank at
  // column 3 is the wrong character, because a digit follows it; the one at the end is allowed.
  struct Case {
    const char* text;
    int column;
    std::optional<uint16_t> read;
  } cases[] = {
      {"42", 0, 42},
      {" 42", 0, 42},
      {"42 ", 0, 42},
      {"+42", 1, std::nullopt},
      {"-42", 1, std::nullopt},
      {"42abc", 3, std::nullopt},
      {"abc", 1, std::nullopt},
      {"", 0, 0},
      {"     ", 0, 0},
      {"65535", 0, 65535},
      {"65536", 1, std::nullopt},
      {"99999999999", 1, std::nullopt},
      {"4 2", 2, std::nullopt},
      {" 4 2 ", 3, std::nullopt},
      {"\t42", 1, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("\"") + c.text + "\"");
    EXPECT_EQ(ValidateU16Field(c.text), c.column);
    EXPECT_EQ(ParseU16Field(c.text), c.read);
  }
}

}  // namespace
}  // namespace tw
