#include "shared/zip_packer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "shared/zip_archive.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

// A ZIP of more than 65,535 members needs ZIP64, which DOS readers do not
// read: the packet fails as a failing archiver's does, naming the count.
TEST(ZipPacker, RefusesWhatWouldNeedZip64) {
  TempDir tmp;
  tmp.MakeDir("TWORK");
  const std::string dir = tmp.Path("TWORK");
  for (size_t i = 0; i <= kZipMaxMembers; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%05zu.%03zu", i / 1000, i % 1000);
    close(open((dir + "/" + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
  }
  std::string why;
  auto work = WorkDirectory::Open(tmp.Path(""), "TWORK", why);
  ASSERT_TRUE(work) << why;
  ZipPackResult r = PackDirectory(*work, "TWK.QWK", ZipPackOptions{});
  EXPECT_EQ(r.error, "Packet Too Large for ZIP: 65536 Files");
  EXPECT_FALSE(std::filesystem::exists(dir + "/TWK.QWK"));
  EXPECT_FALSE(std::filesystem::exists(dir + "/" + kZipTemporaryName));
}

TEST(InternalMethod, IsTheWholeWordInUpperCase) {
  EXPECT_TRUE(IsInternalMethod("INTERNAL"));
  EXPECT_TRUE(IsInternalMethod("  INTERNAL   "));
  EXPECT_FALSE(IsInternalMethod("internal"));
  EXPECT_FALSE(IsInternalMethod("INTERNAL -9"));
  EXPECT_FALSE(IsInternalMethod("/usr/bin/INTERNAL"));
  EXPECT_FALSE(IsInternalMethod(""));
}

}  // namespace
}  // namespace tw
