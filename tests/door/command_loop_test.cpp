/*
 * Checks that RunCommand picks the command for a letter and tells through its result whether there
 * was one. Each case gets a fresh fixture with a fake remote line, so the text sent to the caller
 * shows which command ran.
 */
#include "door/command_loop.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

TEST(RunCommand, EachSettingsLetterRunsItsOwnCommand) {
  struct Case {
    char letter;
    const char* typed;  // enough to leave the command
    const char* shows;
  } cases[] = {
      {'B', "", "Bulletins are not available!"},
      {'F', "", "Files are not available!"},
      {'V', "", "Number of Qwk's: "},
      {'W', "\r", "Write Tarnwick Options"},
      {'S', "q\r", "Conference Select Screen"},
      {'R', "\r", "Last Message Read Pointers in"},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    line.QueueInput(c.typed);
    EXPECT_TRUE(RunCommand(f.call, c.letter, ' ')) << c.letter;
    EXPECT_THAT(line.output(), HasSubstr(c.shows)) << c.letter << ": " << line.output();
  }
}

TEST(RunCommand, ALetterWithNoCommandSendsNothing) {
  // The loop upper-cases what was typed: a lower-case letter here is no command.
  for (char letter : {'\0', 'Z', 'A', 'd', '1', ' '}) {
    DoorFixture f;
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    EXPECT_FALSE(RunCommand(f.call, letter, ' ')) << int{letter};
    EXPECT_EQ(line.output(), "") << int{letter};
  }
}

}  // namespace
}  // namespace tw
