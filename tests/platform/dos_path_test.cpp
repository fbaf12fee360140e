/*
 * Checks how DOS paths become host paths and how the current drive and directory shape the result.
 * The fixture maps the c and d directories of a fresh temporary tree as drives C and D, with C
 * current. Tests compare what Resolve returns with host paths in that tree, spelling included; a
 * refused path gives a result that tests false.
 */
#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include "platform/dos_file.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

class DosPathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp_.MakeDir("c/Pcb/Main");
    tmp_.WriteFile("c/Pcb/Main/Msgs", "x");
    tmp_.WriteFile("c/Pcb/PCBOARD.DAT", "y");
    tmp_.MakeDir("d");
    fs_.MapDrive('C', tmp_.Path("c"));
    fs_.MapDrive('d', tmp_.Path("d"));
    // Drives are numbered from A = 1: 3 is C here, and 4 in later tests is D.
    fs_.SelectDrive(3);
  }
  TempDir tmp_;
  DosFileSystem fs_;
};

TEST_F(DosPathTest, ResolvesComponentsWithoutRegardToCase) {
  EXPECT_EQ(fs_.Resolve("C:\\PCB\\MAIN\\MSGS"), tmp_.Path("c/Pcb/Main/Msgs"));
  EXPECT_EQ(fs_.Resolve("c:\\pcb\\pcboard.dat"), tmp_.Path("c/Pcb/PCBOARD.DAT"));
  // Fixed fields are blank-padded: trailing blanks of a component do not count.
  EXPECT_EQ(fs_.Resolve("C:\\PCB   \\MAIN\\MSGS      "), tmp_.Path("c/Pcb/Main/Msgs"));
}

TEST_F(DosPathTest, ExactMatchWins) {
  // Both spellings now exist side by side, which needs a host file system that tells case apart.
  tmp_.WriteFile("c/Pcb/pcboard.dat", "lower");
  EXPECT_EQ(fs_.Resolve("C:\\PCB\\pcboard.dat"), tmp_.Path("c/Pcb/pcboard.dat"));
  EXPECT_EQ(fs_.Resolve("C:\\PCB\\PCBOARD.DAT"), tmp_.Path("c/Pcb/PCBOARD.DAT"));
}

TEST_F(DosPathTest, RefusesUnmappedDrivesAndClimbingOut) {
  EXPECT_FALSE(fs_.Resolve("E:\\ANY"));
  // The host tree does hold a sibling d, so only the drive's root stops this path; the next one
  // would even climb back into c and is refused all the same.
  EXPECT_FALSE(fs_.Resolve("C:\\..\\d"));
  EXPECT_FALSE(fs_.Resolve("C:\\PCB\\..\\..\\c"));
  EXPECT_EQ(fs_.Resolve("C:\\PCB\\MAIN\\..\\PCBOARD.DAT"), tmp_.Path("c/Pcb/PCBOARD.DAT"));
}

TEST_F(DosPathTest, RelativePathsFollowTheCurrentDirectory) {
  ASSERT_TRUE(fs_.ChangeDirectory("\\pcb"));
  // The name comes back as the host spells it, not as it was asked for.
  EXPECT_EQ(fs_.CurrentDirectory(), "C:\\Pcb");
  EXPECT_EQ(fs_.Resolve("PCBOARD.DAT"), tmp_.Path("c/Pcb/PCBOARD.DAT"));
  EXPECT_EQ(fs_.Resolve("main\\msgs"), tmp_.Path("c/Pcb/Main/Msgs"));
  EXPECT_EQ(fs_.Resolve("\\PCB\\MAIN\\MSGS"), tmp_.Path("c/Pcb/Main/Msgs"));
}

TEST_F(DosPathTest, ChangeDirectoryOnAnotherDriveKeepsTheCurrentDrive) {
  ASSERT_TRUE(fs_.MakeDirectory("D:\\twork03"));
  ASSERT_TRUE(fs_.ChangeDirectory("D:\\TWORK03"));
  EXPECT_EQ(fs_.CurrentDrive(), 3);
  fs_.SelectDrive(4);
  EXPECT_EQ(fs_.CurrentDrive(), 4);
  EXPECT_EQ(fs_.CurrentDirectory(), "D:\\TWORK03");
  fs_.SelectDrive(5);  // unmapped: nothing changes
  EXPECT_EQ(fs_.CurrentDrive(), 4);
}

TEST_F(DosPathTest, CreatedNamesAreUpperCase) {
  // Existing components keep their host spelling; only the component being created turns to upper
  // case.
  DosFile f = DosFile::Open(fs_, "C:\\pcb\\main\\new.ndx", kOpenReadWrite | kOpenCreate);
  ASSERT_TRUE(f);
  EXPECT_EQ(fs_.Resolve("C:\\PCB\\MAIN\\NEW.NDX"), tmp_.Path("c/Pcb/Main/NEW.NDX"));
  ASSERT_TRUE(fs_.MakeDirectory("C:\\work"));
  EXPECT_EQ(fs_.Resolve("C:\\WORK"), tmp_.Path("c/WORK"));
}

TEST_F(DosPathTest, HostPathsAreAccepted) {
  EXPECT_EQ(fs_.Resolve(tmp_.Path("c/pcb") + "\\PCBOARD.DAT"), tmp_.Path("c/Pcb/PCBOARD.DAT"));
}

TEST_F(DosPathTest, StartsInTheDriveThatHoldsTheHostDirectory) {
  fs_.SetCurrentFromHost(tmp_.Path("c/Pcb/Main"));
  EXPECT_EQ(fs_.CurrentDrive(), 3);
  EXPECT_EQ(fs_.CurrentDirectory(), "C:\\Pcb\\Main");
  // The tree's root lies above both mapped directories, so no drive letter covers it.
  fs_.SetCurrentFromHost(tmp_.Path(""));
  EXPECT_EQ(fs_.CurrentDrive(), DosFileSystem::kHostDrive);
}

TEST_F(DosPathTest, FindFilesListsNormalFilesOnly) {
  tmp_.WriteFile("d/B.TXT", "1");
  tmp_.WriteFile("d/a.dat", "22");
  tmp_.MakeDir("d/SUB");
  fs_.SelectDrive(4);
  auto all = fs_.FindFiles("*.*");
  ASSERT_EQ(all.size(), 2u);
  EXPECT_EQ(all[0].name, "B.TXT");
  EXPECT_EQ(all[1].name, "a.dat");
  EXPECT_EQ(all[1].size, 2);
  EXPECT_EQ(fs_.FindFiles("D:\\*.TXT").size(), 1u);
}

// A name without a dot still matches *.*, and ? takes exactly one character: in BLT-12.1 it takes
// the 1, then the pattern wants a dot and finds 2.
TEST(DosWildcard, Patterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.*", "README", true},
      {"*.*", "A.B", true},
      {"*.NDX", "007.ndx", true},
      {"*.NDX", "007.DAT", false},
      {"BLT-?.*", "BLT-3.1", true},
      {"BLT-?.*", "BLT-12.1", false},
      {"*", "X", true},
      // Case is ASCII's only: CP437's accented letters never fold, whatever the locale.
      {"\x82*", "\x90X", false},
      {"\x82*", "\x82X", true},
  };
  for (const auto& c : cases) EXPECT_EQ(DosWildcardMatch(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

}  // namespace
}  // namespace tw
