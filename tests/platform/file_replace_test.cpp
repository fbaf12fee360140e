#include "platform/file_replace.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

std::span<const uint8_t> Bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

size_t Entries(const std::string& dir) {
  return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir), {}));
}

TEST(ReplaceFileContents, NewContentsWholeWithTheOldModeAndGroup) {
  TempDir tmp;
  tmp.WriteFile("board/TARNWICK.DAT", "an older and longer configuration");
  const std::string path = tmp.Path("board/TARNWICK.DAT");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  // Root can give it a group of its own; others keep theirs.
  gid_t group = geteuid() == 0 ? 4242 : getgid();
  ASSERT_EQ(chown(path.c_str(), static_cast<uid_t>(-1), group), 0);
  EXPECT_EQ(ReplaceFileContents(path, Bytes("new")), std::nullopt);
  EXPECT_EQ(Read(path), "new");  // ends where the new contents end
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(Entries(tmp.Path("board")), 1u);  // nothing left beside it
}

TEST(ReplaceFileContents, ASymbolicLinkStaysALinkAndItsTargetIsReplaced) {
  TempDir tmp;
  tmp.WriteFile("home/TARNWICK.DAT", "old");
  tmp.MakeDir("node1");
  const std::string link = tmp.Path("node1/TARNWICK.DAT");
  ASSERT_EQ(symlink("../home/TARNWICK.DAT", link.c_str()), 0);
  EXPECT_EQ(ReplaceFileContents(link, Bytes("shared by every node")), std::nullopt);
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(Read(tmp.Path("home/TARNWICK.DAT")), "shared by every node");
  EXPECT_EQ(Entries(tmp.Path("node1")), 1u);
  EXPECT_EQ(Entries(tmp.Path("home")), 1u);
}

TEST(ReplaceFileContents, FailuresLeaveTheOldFile) {
  TempDir tmp;
  tmp.WriteFile("a/TARNWICK.DAT", "old");
  const std::string path = tmp.Path("a/TARNWICK.DAT");
  const std::string second = tmp.Path("a/OTHER.DAT");
  ASSERT_EQ(link(path.c_str(), second.c_str()), 0);
  std::optional<std::string> linked = ReplaceFileContents(path, Bytes("new"));
  ASSERT_TRUE(linked);
  EXPECT_NE(linked->find("hard links"), std::string::npos);
  EXPECT_EQ(Read(path), "old");
  unlink(second.c_str());

  std::optional<std::string> missing = ReplaceFileContents(tmp.Path("a/NONE.DAT"), Bytes("new"));
  ASSERT_TRUE(missing);
  EXPECT_NE(missing->find("cannot find"), std::string::npos);

  // A directory nobody may write in, not even root: /proc.
  const std::string proc = "/proc/self/comm";
  const std::string before = Read(proc);
  std::optional<std::string> readOnly = ReplaceFileContents(proc, Bytes("x"));
  ASSERT_TRUE(readOnly);
  EXPECT_NE(readOnly->find("cannot write in"), std::string::npos) << *readOnly;
  EXPECT_EQ(Read(proc), before);
}

// A reader that looks at any moment sees one of the two files, whole.
TEST(ReplaceFileContents, AReaderNeverSeesHalfAFile) {
  TempDir tmp;
  const std::string small(900, 's'), large(70000, 'L');
  tmp.WriteFile("TARNWICK.DAT", small);
  const std::string path = tmp.Path("TARNWICK.DAT");
  std::atomic<bool> done{false};
  std::atomic<int> torn{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      std::string seen = Read(path);
      ++reads;
      if (seen != small && seen != large) ++torn;
    }
  });
  for (int i = 0; i < 100; ++i) ASSERT_EQ(ReplaceFileContents(path, Bytes(i % 2 ? small : large)), std::nullopt);
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0);
}

}  // namespace
}  // namespace tw
