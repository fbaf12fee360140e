// The user editor's screen driven by keys on a demo board: moving, jumping,
// searching, editing both views, and what the save question writes.
#include "sysman/user_maintenance.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "shared/host_users.h"
#include "shared/le.h"
#include "shared/user_info_file.h"
#include "test_support/manager_fixture.h"

namespace tw {
namespace {

struct UserEditor {
  ManagerFixture f;

  // Runs the screen with the keys; true when it returned by itself.
  bool Run(std::string_view keys) { return f.RunScreen(UserMaintenance, keys); }
  bool Shows(const std::string& text) const {
    for (int r = 0; r < kScreenRows; ++r) {
      if (f.Row(r).find(text) != std::string::npos) return true;
    }
    return false;
  }
  std::string RecordLine() const { return f.Row(1).substr(58, 21); }  // "Record %5ld of %5ld"
  // The door area of user file record index (from 0), as on disk now.
  DoorArea Area(uint64_t index) const {
    HostUserFile users;
    EXPECT_TRUE(users.Open(f.board.fs, f.session.host.homePath));
    UserInfoFile info;
    EXPECT_TRUE(UserInfoFile::Open(f.board.fs, f.session.host.userInfoFile, info).ok());
    std::optional<DoorArea> area = info.ReadDoorArea(users.Read(index)->infoRecord);
    EXPECT_TRUE(area);
    return area.value_or(DoorArea{});
  }
  std::string InfoFile() const { return f.board.tmp.ReadFile("board/c/PCB/USERS.INF"); }
};

TEST(UserMaintenanceTest, MovesJumpsAndSearches) {
  struct Case {
    const char* keys;
    const char* record;
  };
  const Case cases[] = {
      {"", "Record     1 of    14"},
      {"{PgUp}", "Record    14 of    14"},  // from the first to the last
      {"{AltB}{PgDn}", "Record     1 of    14"},
      {"{PgDn}{PgDn}", "Record     3 of    14"},
      {"{CtrlPgDn}", "Record    14 of    14"},  // stops at the last
      {"{AltB}{CtrlPgUp}", "Record     1 of    14"},
      {"{AltB}{AltT}", "Record     1 of    14"},
      {"{AltJ}{Bs}5{Enter}", "Record     5 of    14"},
      {"{AltJ}{Bs}15{Enter}", "Record     1 of    14"},  // past the last: nothing moves
      {"{AltJ}{Bs}0{Enter}", "Record     1 of    14"},
      {"{AltF}ROSA MARTINEZ{Enter}", "Record     7 of    14"},
      {"{AltF}rosa martinez{Enter}", "Record     7 of    14"},                // typed in upper case
      {"{AltF}ROSA MARTINES{Enter}{Enter}{Enter}", "Record     7 of    14"},  // the sound-alike taken
      {"{AltF}ROSA MARTINES{Enter}n{Enter}", "Record     1 of    14"},        // no sound-alike search
      {"{AltS}SMITH{Enter}", "Record     2 of    14"},
      {"{AltS}AN{Enter}{AltR}", "Record     9 of    14"},  // MORGAN PIKE, then SUSAN BAKER
      {"{AltL}{Bs}{Bs}{Bs}40{Enter}", "Record    11 of    14"},
      {"{AltL}{Bs}{Bs}{Bs}20{Enter}{AltR}{AltR}", "Record     6 of    14"},
      {"{AltR}", "Record     1 of    14"},  // no search yet
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    UserEditor e;
    EXPECT_FALSE(e.Run(c.keys));
    EXPECT_EQ(e.RecordLine(), c.record);
  }
}

TEST(UserMaintenanceTest, TheLastSearchIsRepeatedAfterLeavingTheScreen) {
  UserEditor e;
  EXPECT_TRUE(e.Run("{AltS}MART{Enter}{Esc}"));
  EXPECT_FALSE(e.Run("{AltT}{AltR}"));
  EXPECT_EQ(e.RecordLine(), "Record     7 of    14");
}

// Each run starts the screen afresh, so a case types all its keys at once.
TEST(UserMaintenanceTest, SavesWhatWasTypedWhenTheSysopSaysYes) {
  UserEditor e;
  // Record 2 (JOHN SMITH): messages per conference 250 and Expert Mode on;
  // F2 to the conference page (no question there), conference 3 selected
  // with priority; PgDn asks, Enter takes the preset Y.
  EXPECT_FALSE(e.Run("{PgDn}{Down}{Down}{Down}y{Down}{Down}250{F2}{Down}{Down}{Down}SP{PgDn}{Enter}"));
  EXPECT_EQ(e.RecordLine(), "Record     3 of    14");
  DoorArea saved = e.Area(1);
  EXPECT_EQ(saved.fixed.MsgsPerConf(), 250);
  EXPECT_TRUE(saved.fixed.Expert());
  EXPECT_EQ(saved.ConferenceFlags(3), kConfSelected | kConfPriority);
}

TEST(UserMaintenanceTest, NothingIsWrittenWithoutAYes) {
  struct Case {
    const char* label;
    const char* keys;
    bool askedAgain;
  };
  const Case cases[] = {
      {"Esc at the question", "{PgDn}{Esc}", false},
      {"N, and the question again while the record stays", "{AltP}n{Enter}{AltP}", true},
      {"N before a move asks again, a second N moves on", "{AltP}n{Enter}{PgDn}n{Enter}", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    UserEditor e;
    const std::string before = e.InfoFile();
    EXPECT_FALSE(e.Run(std::string("{Down}{Down}{Down}{Down}{Down}{Down}7") + c.keys));
    EXPECT_EQ(e.InfoFile(), before);
    EXPECT_EQ(e.Shows("Save Record to Disk ?"), c.askedAgain);
  }
}

TEST(UserMaintenanceTest, ANumberTooLargeForItsFieldIsRefusedAndNeverStored) {
  UserEditor e;
  const std::string before = e.InfoFile();
  const uint16_t stored = e.Area(0).fixed.MsgsPerPacket();
  // 70000 in Max Messages/Total: leaving the field is refused, the cursor stays.
  EXPECT_FALSE(e.Run("{Down}{Down}{Down}{Down}{Down}{Down}70000{Down}"));
  EXPECT_EQ(e.f.kit.kit.screen().Cursor().row, 14);  // Max Messages/Total
  // PgDn ends the form inside the field: the value does not pass, nothing changed, nothing asked.
  EXPECT_FALSE(e.Run("{PgDn}"));
  EXPECT_FALSE(e.Shows("Save Record to Disk ?"));
  EXPECT_EQ(e.RecordLine(), "Record     2 of    14");
  EXPECT_EQ(e.InfoFile(), before);
  EXPECT_EQ(e.Area(0).fixed.MsgsPerPacket(), stored);
}

TEST(UserMaintenanceTest, ARecordWithoutDoorDataShowsNoFieldsAndWritesNothing) {
  UserEditor e;
  int fd = ::open(e.f.board.layout.hostUsers.c_str(), O_WRONLY);
  uint8_t zero[4] = {};
  ASSERT_EQ(::pwrite(fd, zero, 4, kHostUserRecordSize + host_user_field::kInfoRecord), 4);  // record 2 names none
  ::close(fd);
  const std::string before = e.InfoFile();
  EXPECT_FALSE(e.Run("{PgDn}"));
  EXPECT_TRUE(e.Shows("This Caller has no Tarnwick Record."));
  EXPECT_FALSE(e.Shows("Max Messages/Conf"));
  EXPECT_FALSE(e.Run("{PgDn}y250{F2}{PgDn}"));  // keys that type nothing; PgDn still moves
  EXPECT_EQ(e.RecordLine(), "Record     3 of    14");
  EXPECT_EQ(e.InfoFile(), before);
}

TEST(UserMaintenanceTest, WithoutTheDoorsEntryTheScreenReturnsAtOnce) {
  UserEditor e;
  std::string info = e.InfoFile();
  for (size_t at = kUserInfoHeaderSize; at + kUserInfoAppEntrySize <= info.size() && at < 200;
       at += kUserInfoAppEntrySize) {
    if (info.compare(at, 8, "TARNWICK") == 0) info[at] = 'X';
  }
  e.f.board.tmp.WriteFile("board/c/PCB/USERS.INF", info);
  EXPECT_TRUE(e.Run(""));
  EXPECT_FALSE(e.Shows("Edit Tarnwick User Record"));
}

}  // namespace
}  // namespace tw
