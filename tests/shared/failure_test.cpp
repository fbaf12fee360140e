/*
 * Pins down Status, which is either ok or carries a Failure with a message and an exit code.
 * Success is the default, and a Failure converts to a failed Status implicitly.
 */
#include "shared/failure.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace tw {
namespace {

// No truth value: whether "if (status)" meant ok or failed would be a guess,
// so a site asks ok().
static_assert(!std::is_constructible_v<bool, Status>);

TEST(Status, OkOrTheFailureItWasMadeFrom) {
  struct Case {
    const char* what;
    Status status;
    bool ok;
    std::string text;
    int exitCode;
  };
  const Case cases[] = {
      {"default", Status(), true, "", 0},
      {"named ok", Status::Ok(), true, "", 0},
      {"from a failure", Failure{"Error Opening X!\n", kExitFatal}, false, "Error Opening X!\n", kExitFatal},
      {"the failure's exit code", Failure{"No PCBOARD.DAT\n", kExitNoHostConfig}, false, "No PCBOARD.DAT\n",
       kExitNoHostConfig},
      {"an empty text still fails", Failure{}, false, "", kExitFatal},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.status.ok(), c.ok) << c.what;
    // failure() is only asked for once ok() has returned false.
    if (c.ok) continue;
    EXPECT_EQ(c.status.failure().text, c.text) << c.what;
    EXPECT_EQ(c.status.failure().exitCode, c.exitCode) << c.what;
  }
}

TEST(Status, CopiesKeepTheFailure) {
  Status failed = Failure{"Disk full\n", kExitFatal};
  Status copy = failed;
  ASSERT_FALSE(copy.ok());
  EXPECT_EQ(copy.failure().text, "Disk full\n");
  // Overwriting the copy must leave the source failed.
  copy = Status::Ok();
  EXPECT_TRUE(copy.ok());
  EXPECT_FALSE(failed.ok());
}

}  // namespace
}  // namespace tw
