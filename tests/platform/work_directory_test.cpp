#include "platform/work_directory.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <string>

#include "platform/child_process.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

mode_t ModeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

class WorkDirectoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmp.MakeDir("c");
    tmp.WriteFile("host/USERS.SYS", "the caller's record");
  }
  std::unique_ptr<WorkDirectory> Open() {
    why.clear();
    return WorkDirectory::Open(tmp.Path("c"), "TWORK", why);
  }
  std::string Work(const std::string& name = "") const {
    return tmp.Path("c/TWORK" + (name.empty() ? "" : "/" + name));
  }
  // The opened directory is renamed away and its name made a link to the
  // host's files, as a hostile program could do.
  void SwapNameForALink() const {
    fs::rename(Work(), tmp.Path("c/MOVED"));
    ASSERT_EQ(symlink(tmp.Path("host").c_str(), Work().c_str()), 0);
  }
  TempDir tmp;
  std::string why;
};

TEST_F(WorkDirectoryTest, MadeOrTakenWithMode0700) {
  auto made = Open();
  ASSERT_NE(made, nullptr) << why;
  EXPECT_EQ(ModeOf(Work()), 0700u);
  EXPECT_TRUE(made->IsAt(Work()));
  EXPECT_FALSE(made->IsAt(tmp.Path("c")));
  made.reset();

  chmod(Work().c_str(), 0777);
  auto again = Open();
  ASSERT_NE(again, nullptr) << why;
  EXPECT_EQ(ModeOf(Work()), 0700u);
}

TEST_F(WorkDirectoryTest, RefusesWhatIsNotItsOwnRealDirectory) {
  struct Case {
    const char* name;
    std::function<bool(TempDir&)> make;  // false: the case cannot be set up here
    const char* why;
  };
  const Case cases[] = {
      {"a file in the way",
       [](TempDir& t) {
         t.WriteFile("c/TWORK", "x");
         return true;
       },
       "is Not a Directory"},
      {"a link to a directory",
       [](TempDir& t) { return symlink(t.Path("host").c_str(), t.Path("c/TWORK").c_str()) == 0; },
       "is a Symbolic Link"},
      {"a dangling link", [](TempDir& t) { return symlink(t.Path("nowhere").c_str(), t.Path("c/TWORK").c_str()) == 0; },
       "is a Symbolic Link"},
      {"another user's directory",
       [](TempDir& t) {
         t.MakeDir("c/TWORK");
         return geteuid() == 0 && chown(t.Path("c/TWORK").c_str(), 4242, 4242) == 0;
       },
       "Belongs to Another User"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir t;
    t.MakeDir("c");
    t.WriteFile("host/USERS.SYS", "kept");
    if (!c.make(t)) {
      std::cout << "skipped: " << c.name << "\n";
      continue;
    }
    std::string reason;
    EXPECT_EQ(WorkDirectory::Open(t.Path("c"), "TWORK", reason), nullptr);
    EXPECT_EQ(reason, c.why);
    EXPECT_EQ(t.ReadFile("host/USERS.SYS"), "kept");
  }
  std::string reason;
  EXPECT_EQ(WorkDirectory::Open(tmp.Path("missing"), "TWORK", reason), nullptr);
  EXPECT_EQ(reason, "Drive Cannot be Opened");
}

TEST_F(WorkDirectoryTest, ClearingRemovesLinksNotTheirTargets) {
  auto dir = Open();
  ASSERT_NE(dir, nullptr) << why;
  tmp.WriteFile("c/TWORK/MESSAGES.DAT", "old packet");
  ASSERT_EQ(symlink(tmp.Path("host/USERS.SYS").c_str(), Work("USERS.SYS").c_str()), 0);
  ASSERT_EQ(symlink(tmp.Path("host").c_str(), Work("HOSTDIR").c_str()), 0);
  tmp.WriteFile("c/TWORK/SUB/DEEPER/FILE", "x");
  ASSERT_EQ(symlink(tmp.Path("host").c_str(), Work("SUB/DEEPER/UP").c_str()), 0);
  chmod(Work("SUB/DEEPER").c_str(), 0);  // left without rights by an archive
  ASSERT_EQ(mkfifo(Work("PIPE").c_str(), 0600), 0);

  EXPECT_TRUE(dir->Clear());
  EXPECT_TRUE(dir->Entries().empty());
  EXPECT_EQ(tmp.ReadFile("host/USERS.SYS"), "the caller's record");
  EXPECT_TRUE(fs::is_directory(Work()));
}

TEST_F(WorkDirectoryTest, ClearsAndRemovesItselfThroughItsHandle) {
  auto dir = Open();
  ASSERT_NE(dir, nullptr) << why;
  tmp.WriteFile("c/TWORK/CONTROL.DAT", "x");
  // The handle still clears the real one, and the link's target is left alone.
  SwapNameForALink();
  EXPECT_FALSE(dir->IsAt(Work()));
  EXPECT_FALSE(dir->Remove());  // the name is no longer its own
  EXPECT_TRUE(fs::exists(tmp.Path("host/USERS.SYS")));
  EXPECT_FALSE(fs::exists(tmp.Path("c/MOVED/CONTROL.DAT")));

  fs::remove(Work());
  fs::rename(tmp.Path("c/MOVED"), Work());
  EXPECT_TRUE(dir->Remove());
  EXPECT_FALSE(fs::exists(Work()));
}

TEST_F(WorkDirectoryTest, OpensOnlyItsOwnPlainFiles) {
  auto dir = Open();
  ASSERT_NE(dir, nullptr) << why;
  tmp.WriteFile("c/TWORK/Reply.Msg", "reply");
  ASSERT_EQ(symlink(tmp.Path("host/USERS.SYS").c_str(), Work("LINKED").c_str()), 0);
  ASSERT_EQ(link(tmp.Path("host/USERS.SYS").c_str(), Work("HARD").c_str()), 0);
  ASSERT_EQ(mkfifo(Work("PIPE").c_str(), 0600), 0);
  tmp.MakeDir("c/TWORK/DIR");

  DosFile f = dir->OpenFile("REPLY.MSG", kOpenRead);  // found without regard to case
  ASSERT_TRUE(f);
  char buf[8] = {};
  EXPECT_EQ(f.Read(buf, sizeof buf), 5);
  for (const char* name : {"LINKED", "HARD", "PIPE", "DIR", "..", "../c", ""}) {
    EXPECT_FALSE(dir->OpenFile(name, kOpenRead)) << name;  // the FIFO without blocking
    EXPECT_FALSE(dir->OpenFile(name, kOpenReadWrite | kOpenCreate | kOpenAppend)) << name;
  }
  // What Stat, Exists and the file search see: plain files and directories only.
  EXPECT_TRUE(dir->Stat("reply.msg"));
  EXPECT_TRUE(dir->Stat("DIR"));
  for (const char* name : {"LINKED", "HARD", "PIPE"}) EXPECT_FALSE(dir->Stat(name)) << name;
  ASSERT_EQ(dir->FindFiles("*.*").size(), 1u);
  EXPECT_EQ(dir->FindFiles("*.*")[0].name, "Reply.Msg");
  EXPECT_EQ(dir->Find("linked")->type, WorkDirectory::EntryType::kLink);
  EXPECT_EQ(dir->Find("hard")->links, 2u);

  // Deleting a link removes the link.
  EXPECT_TRUE(dir->Delete("LINKED"));
  EXPECT_FALSE(dir->Delete("DIR"));
  EXPECT_EQ(tmp.ReadFile("host/USERS.SYS"), "the caller's record");
}

TEST_F(WorkDirectoryTest, LookupsOfMissingNamesKeepTheirListingTrue) {
  auto dir = Open();
  ASSERT_NE(dir, nullptr) << why;
  EXPECT_FALSE(dir->Find("001.ndx"));  // listed once here, then kept
  for (int i = 1; i <= 40; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.ndx", i);
    ASSERT_TRUE(dir->OpenFile(name, kOpenReadWrite | kOpenCreate)) << name;
  }
  EXPECT_EQ(dir->FindFiles("*.NDX").size(), 40u);
  EXPECT_EQ(dir->Find("025.ndx")->name, "025.NDX");  // the door's own create is in the listing
  EXPECT_TRUE(dir->Delete("025.ndx"));
  EXPECT_FALSE(dir->Find("025.ndx"));
  // Made by someone else, as a child program does: found once the listing is dropped.
  tmp.WriteFile("c/TWORK/Child.Rep", "x");
  dir->ForgetListing();
  EXPECT_EQ(dir->Find("CHILD.REP")->name, "Child.Rep");
  // Of names that differ only in case, the lowest in name order is the one found, before and after a delete.
  for (const char* name : {"reply.msg", "Reply.Msg", "REPLY.msG"}) tmp.WriteFile("c/TWORK/" + std::string(name), name);
  dir->ForgetListing();
  EXPECT_EQ(dir->Find("REPLY.MSG")->name, "REPLY.msG");
  EXPECT_TRUE(dir->Delete("REPLY.MSG"));
  EXPECT_EQ(dir->Find("REPLY.MSG")->name, "Reply.Msg");
  EXPECT_TRUE(dir->Clear());
  EXPECT_FALSE(dir->Find("child.rep"));
}

// Where time stamps are coarse another's change can leave the directory's
// times as they were noted: the listing then stays until it is dropped.
TEST_F(WorkDirectoryTest, TheTimesGivenAtOpenAreThoseTheListingIsCheckedAgainst) {
  auto dir = WorkDirectory::Open(tmp.Path("c"), "TWORK", why, [](struct stat& st) {
    st.st_mtim = st.st_ctim = timespec{1798027200, 0};
  });
  ASSERT_NE(dir, nullptr) << why;
  EXPECT_FALSE(dir->Find("child.rep"));  // listed here, then kept
  tmp.WriteFile("c/TWORK/Child.Rep", "x");
  EXPECT_FALSE(dir->Find("CHILD.REP"));
  dir->ForgetListing();
  EXPECT_EQ(dir->Find("CHILD.REP")->name, "Child.Rep");
}

// A create takes a kept listing's word for what is there; where coarse
// times let another's entry slip past it, the exclusive create meets the
// name and it is looked up afresh: the entry is opened as any existing one
// is (a link refused, a DOS create replacing it), never a second file.
TEST_F(WorkDirectoryTest, ACreateMeetsWhatTheListingMissed) {
  struct Case {
    const char* name;
    bool link;        // a link to the host's file, else a file holding "kept"
    unsigned flags;
    bool opens;
    const char* after;  // what the entry then holds (for a file)
  };
  const Case cases[] = {
      {"001.NDX", false, kOpenReadWrite | kOpenCreate, true, "kept!"},
      {"002.NDX", false, kOpenWrite | kOpenCreate | kOpenTruncate, true, "!"},
      {"003.NDX", true, kOpenReadWrite | kOpenCreate, false, nullptr},
      {"004.NDX", true, kOpenWrite | kOpenCreate | kOpenTruncate, true, "!"},
  };
  auto dir = WorkDirectory::Open(tmp.Path("c"), "TWORK", why, [](struct stat& st) {
    st.st_mtim = st.st_ctim = timespec{1798027200, 0};
  });
  ASSERT_NE(dir, nullptr) << why;
  EXPECT_FALSE(dir->Find("000.NDX"));  // listed here, then kept
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.link) {
      ASSERT_EQ(symlink(tmp.Path("host/USERS.SYS").c_str(), Work(c.name).c_str()), 0);
    } else {
      tmp.WriteFile("c/TWORK/" + std::string(c.name), "kept");
    }
    DosFile f = dir->OpenFile(c.name, c.flags);
    EXPECT_EQ(static_cast<bool>(f), c.opens);
    if (f) {
      f.SeekEnd();
      EXPECT_EQ(f.Write("!"), 1);
      f.Close();
      EXPECT_EQ(tmp.ReadFile("c/TWORK/" + std::string(c.name)), c.after);
    }
    EXPECT_EQ(tmp.ReadFile("host/USERS.SYS"), "the caller's record");
  }
  EXPECT_EQ(dir->FindFiles("*.NDX").size(), 3u);  // one name each, no second file beside one
}

TEST_F(WorkDirectoryTest, CreatesExclusivelyAndNeverWritesThroughAPlantedName) {
  auto dir = Open();
  ASSERT_NE(dir, nullptr) << why;
  DosFile made = dir->OpenFile("Messages.Dat", kOpenReadWrite | kOpenCreate);
  ASSERT_TRUE(made);
  EXPECT_TRUE(fs::exists(Work("MESSAGES.DAT")));
  made.Close();

  // A link planted under the name a DOS create uses: replaced, not written through.
  ASSERT_EQ(symlink(tmp.Path("host/USERS.SYS").c_str(), Work("CONTROL.DAT").c_str()), 0);
  DosFile control = dir->OpenFile("CONTROL.DAT", kOpenWrite | kOpenCreate | kOpenTruncate);
  ASSERT_TRUE(control);
  EXPECT_EQ(control.Write("board"), 5);
  control.Close();
  EXPECT_EQ(tmp.ReadFile("c/TWORK/CONTROL.DAT"), "board");
  EXPECT_EQ(tmp.ReadFile("host/USERS.SYS"), "the caller's record");

  // A hard link is replaced the same way.
  ASSERT_EQ(link(tmp.Path("host/USERS.SYS").c_str(), Work("DOOR.ID").c_str()), 0);
  EXPECT_TRUE(dir->OpenFile("DOOR.ID", kOpenWrite | kOpenCreate | kOpenTruncate));
  EXPECT_EQ(tmp.ReadFile("host/USERS.SYS"), "the caller's record");
  // Appending to a planted link is refused.
  ASSERT_EQ(symlink(tmp.Path("host/USERS.SYS").c_str(), Work("NEWFILES.DAT").c_str()), 0);
  EXPECT_FALSE(dir->OpenFile("NEWFILES.DAT", kOpenWrite | kOpenCreate | kOpenAppend));
}

TEST_F(WorkDirectoryTest, ChildrenStartInTheOpenedDirectoryNotByItsName) {
  auto dir = Open();
  ASSERT_NE(dir, nullptr) << why;
  tmp.WriteFile("c/TWORK/PACKET", "x");
  // The name now leads elsewhere; the child still starts in the one opened.
  SwapNameForALink();
  SystemChildRunner runner("/usr/bin:/bin", "/bin/sh");
  std::string out;
  ChildHooks hooks;
  hooks.onOutput = [&](std::string_view b) { out += b; };
  ChildLaunch launch{{"ls"}, Work()};
  launch.workDirFd = dir->fd();
  EXPECT_EQ(runner.Run(launch, hooks), 0);
  EXPECT_EQ(out, "PACKET\n");
}

}  // namespace
}  // namespace tw
