/*
 * Checks the command that sets the last-read pointers back by a number the caller types. Each case
 * builds a board of four conferences that differ in selection and message base, marks all four as
 * delivered, leaves an old packet in the work directory and runs ResetPointers. A reset must agree
 * in four places: the pointers in memory, the user file, the delivered marks with the old packet,
 * and the lines shown to the caller.
 */
#include "door/commands/pointer_reset.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "test_support/door_fixture.h"
#include "test_support/scan_board.h"

namespace tw {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Builds consecutive messages with both ends included; a last below first gives an empty list.
std::vector<NewMessage> Numbered(int first, int last) {
  std::vector<NewMessage> out;
  for (int n = first; n <= last; ++n) out.push_back(TestMessage(n));
  return out;
}

// Conferences 0 (high 60, selected), 1 (high 60, not selected), 2 (no base,
// selected), 3 (high 8, selected); every pointer at 40 to start with.
TEST(ResetPointers, SetsSelectedConferencesBackFromTheirHighNumber) {
  struct Case {
    // The new pointer is the high number less the count, but not below 0: 5 gives 60 - 5 = 55 and
    // 8 - 5 = 3. Digits before a letter count, so 8x is taken as 8, while a letter or a minus sign
    // in front aborts like a bare Enter.
    const char* typed;
    std::vector<int32_t> pointers;
    bool reset;
  } cases[] = {
      {"5\r", {55, 40, 40, 3}, true},    {"100\r", {0, 40, 40, 0}, true},    // a count above the high number gives 0
      {"0\r", {60, 40, 40, 8}, true},    {"70000\r", {0, 40, 40, 0}, true},  // taken as 65535
      {"8x\r", {52, 40, 40, 0}, true},   {"\r", {40, 40, 40, 40}, false},
      {"x5\r", {40, 40, 40, 40}, false}, {"-5\r", {40, 40, 40, 40}, false},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    ScanBoard board(f);
    board.WriteBase(0, Numbered(1, 60));
    board.WriteBase(1, Numbered(1, 60));
    board.WriteBase(3, Numbered(1, 8));
    HostUserData& u = f.call.user;
    for (int n = 0; n < 4; ++n) {
      u.SetPointer(n, 40);
      // Set for all four, so that a cleared mark can only come from the reset.
      u.SetWorkBit(WorkField::kDelivered, n);
    }
    u.SetConferenceFlags(0, kConfSelected);
    // The extra flags on conferences 2 and 3 must not matter; being selected is what counts.
    u.SetConferenceFlags(2, kConfSelected | kConfOnlyToYou);
    u.SetConferenceFlags(3, kConfSelected | kConfPriority);
    FakeCallerLine& line = f.UseRemoteLine();
    f.WriteUserFile();
    const std::string packet = "c/TWORK/" + f.call.packets.qwkPacketName;
    f.tmp.WriteFile(packet, "a packet of an earlier D");
    line.QueueInput(c.typed);

    ResetPointers(f.call);

    for (int n = 0; n < 4; ++n) EXPECT_EQ(u.Pointer(n), c.pointers[n]) << c.typed << " conference " << n;
    HostUserData stored = u;
    ASSERT_TRUE(ReadUserFile(f.fs, "C:\\PCB\\NODE1", stored).ok());
    EXPECT_EQ(stored.pointers, u.pointers) << c.typed;  // saved, also after Enter
    // The next D takes the reset conferences again and makes a new packet.
    EXPECT_EQ(!u.WorkBit(WorkField::kDelivered, 0), c.reset) << c.typed;
    EXPECT_TRUE(u.WorkBit(WorkField::kDelivered, 1)) << c.typed;
    // Conference 2 is selected but has no base, so its pointer does not move and it stays marked
    // as delivered.
    EXPECT_TRUE(u.WorkBit(WorkField::kDelivered, 2)) << c.typed;
    EXPECT_EQ(!f.tmp.Exists(packet), c.reset) << c.typed;
    const std::string& out = line.output();
    EXPECT_TRUE(
        out.starts_with("\r\n\r\nThis Function will Reset your\r\nLast Message Read Pointers in\r\n"
                        "All your Selected Conferences.\r\n\r\nEnter a number to set Pointers back by,\r\n"
                        "or [Enter] to Abort: "))
        << c.typed;
    if (c.reset) {
      char line0[80];
      std::snprintf(line0, sizeof line0, "    0 CONF0            Pointer Reset to %d\r\n", c.pointers[0]);
      EXPECT_THAT(out, HasSubstr(line0)) << out;
      EXPECT_THAT(out, HasSubstr("    2 CONF2            Pointer Not Changed, No Message Base\r\n")) << out;
      EXPECT_THAT(out, Not(HasSubstr("    1 CONF1"))) << out;
    } else {
      // The blank after the word matters: the heading itself contains Pointers, which this text
      // does not match.
      EXPECT_THAT(out, Not(HasSubstr("Pointer "))) << out;
    }
  }
}

}  // namespace
}  // namespace tw
