/*
 * Pins down where a settings file is searched for. HomeDirectoryOf cuts the directory out of a
 * configured file path, JoinDosPath appends the file name, and SettingsFileCandidates combines
 * both into an ordered list: the current directory first, then the home directory unless it is the
 * same place.
 */
#include "shared/config_lookup.h"

#include <gtest/gtest.h>

#include "test_support/temp_dir.h"

namespace tw {
namespace {

TEST(ConfigLookup, HomeDirectoryIsEverythingUpToTheLastSeparator) {
  struct Case {
    const char* homePath;
    const char* dir;
  };
  const Case cases[] = {
      {"C:\\PCB\\MAIN\\USERS", "C:\\PCB\\MAIN\\"},
      {"C:\\PCB\\USERS   ", "C:\\PCB\\"},  // blank-padded field
      {"C:USERS", "C:"},                   // current directory of drive C
      {"USERS", ""},                       // no directory: only the current one is tried
      {"", ""},
      {"/srv/bbs/USERS", "/srv/bbs/"},
  };
  for (const Case& k : cases) EXPECT_EQ(HomeDirectoryOf(k.homePath), k.dir) << k.homePath;
}

TEST(ConfigLookup, JoinUsesTheSeparatorOfThePath) {
  EXPECT_EQ(JoinDosPath("C:\\PCB", "X.DAT"), "C:\\PCB\\X.DAT");
  // A path that already ends in a separator gets no second one, and an empty path adds none, so
  // the name stays relative.
  EXPECT_EQ(JoinDosPath("C:\\", "X.DAT"), "C:\\X.DAT");
  EXPECT_EQ(JoinDosPath("/srv/node1", "X.DAT"), "/srv/node1/X.DAT");
  EXPECT_EQ(JoinDosPath("", "X.DAT"), "X.DAT");
}

TEST(ConfigLookup, CandidatesAreCurrentThenHomeWithoutRepeats) {
  TempDir tmp;
  tmp.MakeDir("c/PCB/NODE1");
  DosFileSystem fs;
  // Host folder c becomes the root of drive C, so the host's c/PCB/NODE1 reads back as
  // C:\PCB\NODE1.
  fs.MapDrive('C', tmp.Path("c"));
  fs.SetCurrentFromHost(tmp.Path("c/PCB/NODE1"));
  EXPECT_EQ(SettingsFileCandidates(fs, "C:\\PCB\\USERS", "X.DAT"),
            (std::vector<std::string>{"C:\\PCB\\NODE1\\X.DAT", "C:\\PCB\\X.DAT"}));
  EXPECT_EQ(SettingsFileCandidates(fs, "USERS", "X.DAT"), (std::vector<std::string>{"C:\\PCB\\NODE1\\X.DAT"}));
  // The home directory is the node directory: one place, tried once.
  EXPECT_EQ(SettingsFileCandidates(fs, "c:\\pcb\\node1\\USERS", "X.DAT").size(), 1u);
  EXPECT_EQ(SettingsFileCandidates(fs, "C:\\PCB\\NODE1\\USERS", "X.DAT").size(), 1u);
}

}  // namespace
}  // namespace tw
