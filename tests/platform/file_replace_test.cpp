#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

std::vector<uint8_t> Bytes(std::string_view s) { return std::vector<uint8_t>(s.begin(), s.end()); }

mode_t ModeOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  // Drops the file type bits and keeps the permission, set-id and sticky bits.
  return st.st_mode & 07777;
}

size_t EntriesIn(const std::string& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
  return n;
}

TEST(ReplaceFileTest, KeepsTheOldFilesModeAndLeavesNothingBeside) {
  TempDir tmp;
  tmp.WriteFile("INDEX", "old contents");
  ASSERT_EQ(::chmod(tmp.Path("INDEX").c_str(), 0640), 0);
  ASSERT_TRUE(ReplaceFile(tmp.Path("INDEX"), Bytes("new")).ok());
  EXPECT_EQ(tmp.ReadFile("INDEX"), "new");
  EXPECT_EQ(ModeOf(tmp.Path("INDEX")), 0640u);
  EXPECT_EQ(EntriesIn(tmp.root()), 1u);  // no temporary file left

  ASSERT_TRUE(ReplaceFile(tmp.Path("INDEX"), {}).ok());  // an empty file is a file too
  EXPECT_EQ(tmp.ReadFile("INDEX"), "");
}

TEST(ReplaceFileTest, ANewFileGetsTheUsualMode) {
  TempDir tmp;
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(ReplaceFile(tmp.Path("NEW"), Bytes("x")).ok());
  ::umask(mask);
  EXPECT_EQ(ModeOf(tmp.Path("NEW")), 0644u);
}

// A file the node directories share through a link: the target changes, the link stays.
TEST(ReplaceFileTest, ReplacesTheTargetOfASymbolicLink) {
  TempDir tmp;
  tmp.MakeDir("common");
  tmp.MakeDir("node1");
  tmp.WriteFile("common/FILE", "old");
  std::filesystem::create_symlink("../common/FILE", tmp.Path("node1/FILE"));
  ASSERT_TRUE(ReplaceFile(tmp.Path("node1/FILE"), Bytes("new")).ok());
  EXPECT_TRUE(std::filesystem::is_symlink(tmp.Path("node1/FILE")));
  EXPECT_EQ(tmp.ReadFile("common/FILE"), "new");
  EXPECT_EQ(EntriesIn(tmp.Path("node1")), 1u);
  EXPECT_EQ(EntriesIn(tmp.Path("common")), 1u);
}

TEST(ReplaceFileTest, AFailureSaysWhichStepAndKeepsTheOldFile) {
  TempDir tmp;
  ReplaceResult r = ReplaceFile(tmp.Path("missing-dir/FILE"), Bytes("x"));
  EXPECT_FALSE(r.ok());
  EXPECT_STREQ(r.failure.step, "create");
  EXPECT_EQ(r.failure.systemErrno, ENOENT);

  tmp.MakeDir("DIR");  // renaming a file over a directory fails
  tmp.WriteFile("DIR/inside", "kept");
  r = ReplaceFile(tmp.Path("DIR"), Bytes("x"));
  EXPECT_FALSE(r.ok());
  EXPECT_STREQ(r.failure.step, "rename");
  EXPECT_EQ(tmp.ReadFile("DIR/inside"), "kept");
  EXPECT_EQ(EntriesIn(tmp.root()), 1u);
}


// A new file takes the model's mode whatever the umask; a failed write of
// the new contents (a full disk part way) leaves the old file and nothing beside.
TEST(ReplaceFileTest, ANewFileTakesTheModelAndAFailedWriteLeavesTheOldFile) {
  TempDir tmp;
  const mode_t saved = ::umask(077);
  FileModel model{0660, -1};
  ASSERT_TRUE(ReplaceFile(tmp.Path("NEW"), Bytes("x"), {&model, nullptr}).ok());
  EXPECT_EQ(ModeOf(tmp.Path("NEW")), 0660u);
  ::umask(saved);

  struct HalfThenFull : DosWriteObserver {
    std::optional<WriteFault> OnWrite(int, const void*, size_t size, int64_t) override {
      return WriteFault{size / 2, ENOSPC};
    }
  } full;
  tmp.WriteFile("INDEX", "old contents");
  ReplaceResult r = ReplaceFile(tmp.Path("INDEX"), Bytes("new contents, longer"), {nullptr, &full});
  EXPECT_FALSE(r.ok());
  EXPECT_STREQ(r.failure.step, "write");
  EXPECT_EQ(r.failure.systemErrno, ENOSPC);
  EXPECT_EQ(tmp.ReadFile("INDEX"), "old contents");
  EXPECT_EQ(EntriesIn(tmp.Path("")), 2u);
}

}  // namespace
}  // namespace tw
