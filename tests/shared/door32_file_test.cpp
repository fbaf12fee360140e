/*
 * Checks the reading of DOOR32.SYS, of which the line type and the socket or port handle on the
 * first two lines are compared. DecodeDoor32File is tested on plain text, then ReadDoor32File on a
 * mapped drive, where lookup and file size matter too. A failure must say which line is at fault.
 */
#include "shared/door32_file.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

// The type must be the single digit 0, 1 or 2, so "02" is refused although its value is 2. The
// handle is plain digits without a sign, and eight digits are already too many. Blanks around
// either value are ignored, blanks inside are not.
TEST(Door32File, LineTypeAndHandleFromTheFirstTwoLines) {
  struct Case {
    const char* name;
    std::string text;
    bool ok;
    Door32LineType type;
    int handle;
    const char* mentions;
  } cases[] = {
      {"telnet, CR LF", "2\r\n5\r\n38400\r\nSome BBS 1.0\r\n1\r\nJohn\r\nJohn\r\n20\r\n60\r\n1\r\n1\r\n", true,
       Door32LineType::kTelnet, 5, ""},
      {"LF only, blanks around", " 2 \n\t17\n", true, Door32LineType::kTelnet, 17, ""},
      {"local", "0\n0\n", true, Door32LineType::kLocal, 0, ""},
      {"serial", "1\r\n1\r\n", true, Door32LineType::kSerial, 1, ""},
      {"no line end after the handle", "2\n9", true, Door32LineType::kTelnet, 9, ""},
      {"empty", "", false, {}, 0, "fewer than two lines"},
      {"one line", "2\r\n", false, {}, 0, "fewer than two lines"},
      {"type 3", "3\n5\n", false, {}, 0, "line 1"},
      {"type two digits", "02\n5\n", false, {}, 0, "line 1"},
      {"type a word", "telnet\n5\n", false, {}, 0, "line 1"},
      {"empty type", "\n5\n", false, {}, 0, "line 1"},
      {"negative handle", "2\n-1\n", false, {}, 0, "line 2"},
      {"handle a word", "2\nCOM1\n", false, {}, 0, "line 2"},
      {"empty handle", "2\n\n", false, {}, 0, "line 2"},
      {"handle of eight digits", "2\n12345678\n", false, {}, 0, "line 2"},
      {"handle with a blank inside", "2\n1 2\n", false, {}, 0, "line 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Door32File file;
    Status s = DecodeDoor32File(c.text, file);
    ASSERT_EQ(s.ok(), c.ok);
    if (c.ok) {
      EXPECT_EQ(file.lineType, c.type);
      EXPECT_EQ(file.handle, c.handle);
    } else {
      // The type and handle columns mean nothing for a refused text, so only the message is
      // compared.
      EXPECT_NE(s.failure().text.find(c.mentions), std::string::npos) << s.failure().text;
      EXPECT_EQ(s.failure().text.find('\n'), std::string::npos);  // one caller-log line
    }
  }
}

TEST(Door32File, ReadFromTheNodeDirectoryInAnyCase) {
  TempDir tmp;
  DosFileSystem fs;
  fs.MapDrive('C', tmp.Path(""));
  fs.SetCurrentFromHost(tmp.Path(""));
  Door32File file;
  // Nothing has been written yet, so a missing file must be reported as a failure.
  EXPECT_FALSE(ReadDoor32File(fs, file).ok());
  tmp.WriteFile("door32.sys", "2\r\n6\r\n");
  ASSERT_TRUE(ReadDoor32File(fs, file).ok());
  EXPECT_EQ(file.handle, 6);
  // The first two lines stay valid and only blanks follow, so the size is the sole reason for
  // refusing the file.
  tmp.WriteFile("door32.sys", "2\r\n6\r\n" + std::string(kDoor32FileMax, ' '));
  Status big = ReadDoor32File(fs, file);
  ASSERT_FALSE(big.ok());
  EXPECT_NE(big.failure().text.find("larger"), std::string::npos);
}

}  // namespace
}  // namespace tw
