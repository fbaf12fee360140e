/*
 * Checks TARNWICK.PTR in both directions: the caller's message pointers written out as raw bytes,
 * and such bytes loaded back. Both tests enter the work directory first, because the file is
 * expected there. Writing is held to an exact image, while loading is run over missing, short and
 * overlong files.
 */
#include "door/download/pointer_file.h"

#include <gtest/gtest.h>

#include <string>

#include "door/call/work_dir.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

TEST(PointerFile, HoldsOneLittleEndianValuePerConferenceArea) {
  DoorFixture f;
  EnterWorkDir(f.call);
  const int32_t values[] = {1, -2, 0x12345678, 0};
  for (int conf = 0; conf < 4; ++conf) f.call.user.SetPointer(conf, values[conf]);
  f.tmp.WriteFile("c/TWORK/TARNWICK.PTR", std::string(40, 'x'));  // an older, longer one is replaced

  ASSERT_TRUE(WritePointerFile(f.call));

  EXPECT_EQ(f.tmp.ReadFile("c/TWORK/TARNWICK.PTR"),
            std::string("\x01\0\0\0\xFE\xFF\xFF\xFF\x78\x56\x34\x12\0\0\0\0", 16));
}

TEST(PointerFile, LoadingChangesOnlyWhatTheFileHoldsWhole) {
  struct Case {
    const char* name;
    bool present;
    std::string bytes;
    int32_t expected[4];
  } cases[] = {
      {"missing", false, "", {5, 6, 7, 8}},
      {"whole", true, std::string("\x0B\0\0\0\x0C\0\0\0\x0D\0\0\0\xFF\xFF\xFF\x7F", 16), {11, 12, 13, 0x7FFFFFFF}},
      {"short", true, std::string("\x0B\0\0\0\x0C\0", 6), {11, 6, 7, 8}},
      {"empty", true, "", {5, 6, 7, 8}},
      {"longer than the areas", true, std::string(20, '\x01'), {0x01010101, 0x01010101, 0x01010101, 0x01010101}},
  };
  for (const auto& c : cases) {
    DoorFixture f;
    EnterWorkDir(f.call);
    // The start values 5 to 8 show which areas a load left alone: 6 bytes hold one whole value and
    // half of the next, so area 0 becomes 11 and the others stay 6, 7, 8.
    for (int conf = 0; conf < 4; ++conf) f.call.user.SetPointer(conf, 5 + conf);
    if (c.present) f.tmp.WriteFile("c/TWORK/TARNWICK.PTR", c.bytes);

    EXPECT_EQ(LoadPointerFile(f.call), c.present) << c.name;

    for (int conf = 0; conf < 4; ++conf) {
      EXPECT_EQ(f.call.user.Pointer(conf), c.expected[conf]) << c.name << " " << conf;
    }
  }
}

}  // namespace
}  // namespace tw
