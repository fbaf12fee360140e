// The board's archiver is the 7-Zip found on PATH: 7zz, else p7zip's 7z.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "board/board_plan.h"
#include "test_support/temp_dir.h"

namespace tw::board {
namespace {

// Stub scripts in a directory of their own stand for the archivers, so the result does not depend
// on what the machine has installed.
TEST(ZipCommands, TheBoardPacksWithThe7ZipOnPath) {
  struct Case {
    const char* name;
    std::vector<const char*> programs;
    const char* expected;
  };
  const Case cases[] = {
      {"7-Zip", {"7zz"}, "7zz"},
      {"both", {"7zz", "7z"}, "7zz"},
      {"only p7zip", {"7z"}, "7z"},
      {"none: the usual name, reported when used", {}, "7zz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir bin;
    for (const char* program : c.programs) {
      bin.WriteFile(program, "#!/bin/sh\n");
      // Sets the execute bits, so the stubs count as programs in a PATH lookup.
      chmod(bin.Path(program).c_str(), 0755);
    }
    // The search path starts with a directory that does not exist, which the lookup has to pass
    // over to reach the stubs.
    ZipCommands zip = ZipCommandsFor("/nonexistent:" + bin.root());
    EXPECT_EQ(zip.compress, std::string(c.expected) + " a -tzip -mx=1 -bso0 -bsp0");
    EXPECT_EQ(zip.uncompress, std::string(c.expected) + " e -y -bso0 -bsp0");
  }
}

}  // namespace
}  // namespace tw::board
