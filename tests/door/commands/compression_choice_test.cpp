/*
 * Puts the compression question to a caller on a fake remote line and follows the answer to the
 * text sent, the record in memory and USERS.SYS on disk. Slots count from 1 on the screen and from
 * 0 in the record, so the answer 2 stores method 1.
 */
#include "door/commands/compression_choice.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "door/command_loop.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Slots 1, 2 and 4 named, slot 3 empty; the caller has method 1.
void SetUpArchivers(DoorFixture& f) {
  auto& a = f.call.config.general.archivers;
  a[0] = {"ZIP  ", "pkzip -a", "pkunzip -o"};
  a[1] = {"ARJ", "arj a", "arj e"};
  // The commands are filled in but the name is blank, so it is the name that decides whether a
  // slot counts as empty.
  a[2] = {"   ", "lost a", "lost e"};
  a[3] = {"LHA", "lha a", "lha e"};
  f.call.user.tpa.SetCompressionMethod(0);
}

TEST(ChooseCompression, ListsNamedSlotsAndKeepsWhatIsNotAnArchiver) {
  struct Case {
    const char* typed;
    int method;    // stored afterwards
    bool written;  // the record was saved
  } cases[] = {
      {"2\r", 1, true}, {"4\r", 3, true}, {"9\r", 0, true},
      {"0\r", 0, true}, {"x\r", 0, true}, {"3\r", 0, true},  // an empty slot cannot be chosen
      {"\r", 0, false},                                      // Enter: no change, nothing written
  };
  for (const auto& c : cases) {
    DoorFixture f;
    SetUpArchivers(f);
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    const std::string stored = f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS");
    line.QueueInput(c.typed);

    ChooseCompression(f.call);

    std::string echo = std::string(c.typed).substr(0, std::string(c.typed).size() - 1);
    // The arrow marks the current method. Slot 3 is left out without renumbering, so LHA is still
    // chosen with 4, and the blanks after ZIP are trimmed.
    EXPECT_EQ(line.output(),
              "\r\n\r\n=> 1. ZIP\r\n   2. ARJ\r\n   4. LHA\r\n\r\n\r\n"
              "Compression Method Desired (Enter)=no change? " +
                  echo + "\r\n")
        << c.typed;
    EXPECT_EQ(f.call.user.tpa.CompressionMethod(), c.method) << c.typed;
    // A save is seen as a change in the file's bytes. With 9, 0, x and 3 the method stays 0, yet
    // the file must still differ.
    EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS") != stored, c.written) << c.typed;
    HostUserData reread = f.call.user;
    ASSERT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", reread).ok());
    EXPECT_EQ(reread.tpa.CompressionMethod(), c.method) << c.typed;
  }
}

TEST(ChooseCompression, IsTheCCommand) {
  DoorFixture f;
  SetUpArchivers(f);
  FakeCallerLine& line = f.UseRemoteLine();
  f.WriteUserFile();
  line.QueueInput("2\r");
  EXPECT_TRUE(RunCommand(f.call, 'C', ' '));
  EXPECT_EQ(f.call.user.tpa.CompressionMethod(), 1);
  EXPECT_THAT(line.output(), Not(HasSubstr("not available")));
}

}  // namespace
}  // namespace tw
