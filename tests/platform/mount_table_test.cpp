/*
 * Feeds mount tables as text to ParseMountTable, then checks which entry a path belongs to and
 * which entries raise a concern about file locks. MountOf searches the parsed list, where the
 * order of lines can decide, while LockConcernOf judges a single entry by its type and options.
 * The tables are literals, so the machine's own mounts play no part.
 */
#include "platform/mount_table.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

// Both forms of the table, escapes undone, the file system's own options
// joined to the mount's, and lines of neither form skipped.
TEST(MountTable, BothFormsAreRead) {
  // The first two lines carry type, source and a second option list after a lone dash; shared:7
  // shows that the number of fields before the dash varies. The last line starts with the source
  // instead. \040 is octal for a blank.
  const std::vector<MountEntry> mounts = ParseMountTable(
      "28 1 254:0 / / rw,relatime - ext4 /dev/vda rw,discard\n"
      "40 28 0:50 / /srv/my\\040board rw,relatime shared:7 - cifs //nas/bbs rw,vers=3.0,nobrl\n"
      "not a mount line\n"
      "nas:/export /mnt/nfs nfs rw,nolock,vers=3 0 0\n");
  ASSERT_EQ(mounts.size(), 3u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  // The two lists are joined with a comma and nothing is merged, so rw appears twice.
  EXPECT_EQ(mounts[0].options, "rw,relatime,rw,discard");
  EXPECT_EQ(mounts[1].mountPoint, "/srv/my board");
  EXPECT_EQ(mounts[1].fsType, "cifs");
  EXPECT_EQ(mounts[1].source, "//nas/bbs");
  EXPECT_EQ(mounts[1].options, "rw,relatime,rw,vers=3.0,nobrl");
  EXPECT_EQ(mounts[2].mountPoint, "/mnt/nfs");
  EXPECT_EQ(mounts[2].fsType, "nfs");
  EXPECT_EQ(mounts[2].options, "rw,nolock,vers=3");
}

TEST(MountTable, APathLiesOnItsLongestMountAndTheLastOnThatPoint) {
  // /srv/bb is listed last and is a text prefix of /srv/bbs, yet must not win there.
  const std::vector<MountEntry> mounts = ParseMountTable(
      "1 0 0:1 / / rw - ext4 /dev/a rw\n"
      "2 1 0:2 / /srv/bbs rw - nfs first:/x rw\n"
      "3 1 0:3 / /srv/bbs rw - nfs second:/x rw\n"
      "4 1 0:4 / /srv/bb rw - tmpfs tmpfs rw\n");
  struct Case {
    const char* path;
    const char* source;
  };
  const Case cases[] = {
      {"/srv/bbs/c/PCB/MSGS", "second:/x"},  // a mount over a mount hides it
      {"/srv/bbs", "second:/x"},
      {"/srv/bbsx/MSGS", "/dev/a"},  // a prefix that is not a whole component
      {"/srv/bb/MSGS", "tmpfs"},
      {"/home", "/dev/a"},
  };
  for (const Case& c : cases) {
    const MountEntry* m = MountOf(mounts, c.path);
    ASSERT_NE(m, nullptr) << c.path;
    EXPECT_EQ(m->source, c.source) << c.path;
  }
  EXPECT_EQ(MountOf({}, "/srv"), nullptr);
}

TEST(MountTable, MountsThatKeepLocksFromOtherMachines) {
  struct Case {
    const char* type;
    const char* options;
    const char* concern;  // "" for none
  };
  // Type and option count together: nolock matters for cifs and nfs but not for ext4, while the
  // FUSE types raise a concern with rw alone.
  const Case cases[] = {
      {"cifs", "rw,vers=3.0,nobrl", "nobrl"},
      {"cifs", "rw,nolock", "nolock"},
      {"smb3", "rw,nobrl", "nobrl"},
      {"cifs", "rw,vers=3.0,brl", ""},
      {"nfs", "rw,nolock,vers=3", "nolock"},
      {"nfs4", "rw,local_lock=all", "local_lock=all"},
      {"nfs4", "rw,local_lock=posix", "local_lock=posix"},
      {"nfs4", "rw,local_lock=none", ""},
      {"nfs4", "rw,vers=4.2", ""},
      {"fuse.sshfs", "rw", "FUSE (fuse.sshfs)"},
      {"fuseblk", "rw", "FUSE (fuseblk)"},
      {"9p", "rw,trans=virtio", "9p"},
      {"vboxsf", "rw", "vboxsf"},
      {"ext4", "rw,nolock", ""},  // the option means nothing to a local disk
  };
  for (const Case& c : cases) {
    MountEntry m{"/srv", c.type, "server", c.options};
    std::optional<LockConcern> concern = LockConcernOf(m);
    EXPECT_EQ(concern ? concern->what : "", c.concern) << c.type << " " << c.options;
    if (concern) {
      EXPECT_FALSE(concern->fix.empty());
    }
  }
}

}  // namespace
}  // namespace tw
