/*
 * Exercises the door's private work directory: its name, the refusal of a directory that is not
 * the door's, making, clearing and leaving it, and the guard on archiver runs and packet builds.
 * The fixture maps drive C: onto a temporary tree under "c/", so a test plants files and links
 * with host calls and checks the outcome by DOS names. EnterWorkDir comes first and keeps its
 * result in f.call, which the other work directory calls then use. RunToEnd reports how a start-up
 * ended: 255 for a refusal, -1 when the body returns.
 */
#include "door/call/work_dir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "door/download/packet_scan.h"
#include "door/download/packet_send.h"
#include "door/external/external_command.h"
#include "door/screen/child_output_window.h"
#include "platform/dos_file.h"
#include "platform/work_directory.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

using ::testing::HasSubstr;

namespace fs = std::filesystem;

// The node number joins the name only when the flag is true, and then with at least two digits:
// node 3 gives TWORK03 and node 12 gives TWORK12, while with the flag false the 3 is ignored.
TEST(WorkDirName, PerNodeOnAMultiNodeBoard) {
  EXPECT_EQ(WorkDirName('C', false, 3), "C:\\TWORK");
  EXPECT_EQ(WorkDirName('D', true, 3), "D:\\TWORK03");
  EXPECT_EQ(WorkDirName('C', true, 12), "C:\\TWORK12");
}

// What stands at C:\TWORK before the call: each ends the start-up with 255,
// and nothing of the host's is touched or packed.
TEST(EnterWorkDir, RefusesAWorkDirectoryThatIsNotTheDoorsOwn) {
  struct Case {
    const char* name;
    // Returns false when the situation cannot be set up by this user; the loop then skips the row.
    std::function<bool(DoorFixture&)> make;
    const char* logText;
    // The host file that must still read "record" afterwards. The last two rows point it inside
    // TWORK, because there the node directory itself would be emptied.
    const char* hostFile = "c/PCB/NODE1/USERS.SYS";
  };
  const Case cases[] = {
      {"a file in the way",
       [](DoorFixture& f) {
         f.tmp.WriteFile("c/TWORK", "x");
         return true;
       },
       "Work Directory C:\\TWORK is Not a Directory"},
      {"a link to the node directory",
       [](DoorFixture& f) { return symlink(f.HostPath("PCB/NODE1").c_str(), f.HostPath("TWORK").c_str()) == 0; },
       "Work Directory C:\\TWORK is a Symbolic Link"},
      {"another user's directory",
       [](DoorFixture& f) {
         f.tmp.MakeDir("c/TWORK");
         // Giving a directory away needs root, so the user is checked before chown is tried.
         return geteuid() == 0 && chown(f.HostPath("TWORK").c_str(), 4242, 4242) == 0;
       },
       "Work Directory C:\\TWORK Belongs to Another User"},
      {"the node directory itself",
       [](DoorFixture& f) {
         f.tmp.WriteFile("c/TWORK/USERS.SYS", "record");
         f.call.state.startDir = "C:\\TWORK";
         return true;
       },
       "Work Directory C:\\TWORK Holds the Node Directory", "c/TWORK/USERS.SYS"},
      {"a directory the node directory lies in",
       [](DoorFixture& f) {
         f.tmp.WriteFile("c/TWORK/NODE1/USERS.SYS", "record");
         // The node directory lies one level down here, so comparing the two paths for equality is
         // not enough: clearing TWORK would take NODE1 with it.
         f.call.state.startDir = "C:\\TWORK\\NODE1";
         return true;
       },
       "Work Directory C:\\TWORK Holds the Node Directory", "c/TWORK/NODE1/USERS.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DoorFixture f;
    f.tmp.WriteFile("c/PCB/NODE1/USERS.SYS", "record");
    if (!c.make(f)) continue;  // not root: no other user to give it to
    // Both calls share one body because the test fixes how the start-up ends, not which of the two
    // steps ends it.
    EXPECT_EQ(f.RunToEnd([&] {
      EnterWorkDir(f.call);
      ClearWorkDirOrExit(f.call);
    }),
              255);
    // The expected screen text is the same for each row; the reason that tells the rows apart is
    // looked for in the caller log.
    EXPECT_THAT(f.ScreenText(), HasSubstr("Error Changing to Work Drive...\nTarnwick Cannot Continue"))
        << f.ScreenText();
    EXPECT_THAT(f.CallerLog(), HasSubstr(c.logText)) << f.CallerLog();
    EXPECT_FALSE(InWorkDir(f.call));
    EXPECT_EQ(f.tmp.ReadFile(c.hostFile), "record");
  }
}

TEST(EnterWorkDir, MakesItPrivateAndStartUpEmptiesItWithoutFollowingLinks) {
  DoorFixture f;
  f.tmp.WriteFile("c/PCB/NODE1/USERS.SYS", "record");
  f.tmp.WriteFile("c/TWORK/OLD.QWK", "left from a crash");
  ASSERT_EQ(symlink(f.HostPath("PCB/NODE1").c_str(), f.HostPath("TWORK/NODE").c_str()), 0);
  // Loosens the mode, so the 0700 checked below must come from the start-up tightening a directory
  // that already stood there.
  chmod(f.HostPath("TWORK").c_str(), 0755);

  EXPECT_EQ(f.RunToEnd([&] {
    EnterWorkDir(f.call);
    ClearWorkDirOrExit(f.call);
  }),
            -1);
  EXPECT_TRUE(InWorkDir(f.call));
  EXPECT_EQ(f.call.state.workDir, "C:\\TWORK");
  struct stat st;
  ASSERT_EQ(stat(f.HostPath("TWORK").c_str(), &st), 0);
  // The mask keeps the set-id and sticky bits as well as the permissions, so a stray one of those
  // fails the test too.
  EXPECT_EQ(st.st_mode & 07777, 0700u);
  // The planted link is gone as well, while the record behind it is intact: clearing removes the
  // link itself and does not go through it.
  EXPECT_TRUE(fs::is_empty(f.HostPath("TWORK")));
  EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS"), "record");

  // Logoff's leaving removes it.
  LeaveWorkDir(f.call);
  EXPECT_FALSE(fs::exists(f.HostPath("TWORK")));
  EXPECT_EQ(OpenedWorkDir(f.call), nullptr);
}

// Entering again is allowed at any point. While the directory stands, the same object is kept and
// pointers to it stay good; after a removal behind the door's back, `first` is not used again, as
// its object may have been replaced.
TEST(EnterWorkDir, AfterTheShellRemovedItItIsMadeAgain) {
  DoorFixture f;
  EnterWorkDir(f.call);
  const WorkDirectory* first = OpenedWorkDir(f.call);
  EnterWorkDir(f.call);  // nothing changed: the same handle
  EXPECT_EQ(OpenedWorkDir(f.call), first);
  fs::remove_all(f.HostPath("TWORK"));
  EnterWorkDir(f.call);
  EXPECT_TRUE(InWorkDir(f.call));
  EXPECT_TRUE(fs::is_directory(f.HostPath("TWORK")));
}

// Outside the work directory nothing runs and nothing is built.
TEST(WorkDirGuard, NoArchiverAndNoPacketOutsideTheWorkDirectory) {
  DoorFixture f;
  f.WriteUserFile();
  EnterWorkDir(f.call);
  // The work directory still exists and has been entered; only the current directory moves. The
  // guard therefore has to look at where the door stands now.
  ASSERT_TRUE(f.fs.ChangeDirectory("C:\\PCB\\NODE1"));
  EXPECT_FALSE(InWorkDir(f.call));

  EXPECT_EQ(RunExternal(f.call, "7zz a -tzip DEMO.QWK *.*", FrameTitle(" x ")), kChildNotStarted);
  EXPECT_TRUE(f.children.runs().empty());
  EXPECT_FALSE(ScanIntoPacket(f.call, AfterDownload::kStay));
  EXPECT_FALSE(fs::exists(f.HostPath("PCB/NODE1/MESSAGES.DAT")));
  EXPECT_THAT(f.ScreenText(), HasSubstr("Error with Work Directory..."));
  EXPECT_THAT(f.CallerLog(), HasSubstr("Error with Work Directory..."));
  EXPECT_TRUE(f.tmp.Exists("c/PCB/NODE1/USERS.SYS"));
}

TEST(WorkDirGuard, ChildrenGetTheHandleAndFilesGoThroughIt) {
  DoorFixture f;
  f.tmp.WriteFile("c/PCB/NODE1/USERS.SYS", "record");
  EnterWorkDir(f.call);
  EXPECT_EQ(RunExternal(f.call, "7zz a DEMO.QWK *.*", FrameTitle(" x ")), 0);
  ASSERT_EQ(f.children.runs().size(), 1u);
  // The child must be handed the very descriptor the door holds open, so that both work on the
  // same directory.
  EXPECT_EQ(f.children.runs()[0].workDirFd, OpenedWorkDir(f.call)->fd());

  // A name planted as a link to a host file is replaced by the door's own
  // file, never written through; a link is invisible as a file.
  ASSERT_EQ(symlink(f.HostPath("PCB/NODE1/USERS.SYS").c_str(), f.HostPath("TWORK/CONTROL.DAT").c_str()), 0);
  EXPECT_FALSE(f.fs.Exists("CONTROL.DAT"));
  EXPECT_TRUE(f.fs.FindFiles("*.*").empty());
  // Text mode writes a line feed as a carriage return and line feed, so the 6 characters of
  // "board\n" are read back as 7 bytes.
  DosFile control = DosFile::Open(f.fs, "CONTROL.DAT", kOpenWrite | kOpenCreate | kOpenTruncate | kOpenText);
  ASSERT_TRUE(control);
  control.Write("board\n");
  control.Close();
  EXPECT_EQ(f.tmp.ReadFile("c/TWORK/CONTROL.DAT"), "board\r\n");
  EXPECT_EQ(f.tmp.ReadFile("c/PCB/NODE1/USERS.SYS"), "record");
  // Through a DOS path that names it from elsewhere too.
  ASSERT_TRUE(f.fs.ChangeDirectory("C:\\PCB"));
  // The path is matched without regard to case, but the entry comes back in the case it was given.
  EXPECT_EQ(f.fs.WorkDirEntry("C:\\twork\\control.dat"), "control.dat");
  // A planted link is no file by any of the names that lead to the work
  // directory, whatever their letter case.
  ASSERT_EQ(symlink(f.HostPath("PCB/NODE1/USERS.SYS").c_str(), f.HostPath("TWORK/LINKED").c_str()), 0);
  // Covers full, root-relative and parent-relative paths. The last one depends on the change to
  // C:\PCB above, from which ..\TWORK is C:\TWORK.
  for (const char* path : {"C:\\TWORK\\LINKED", "C:\\twork\\linked", "\\TwOrK\\Linked", "..\\TWORK\\LINKED"}) {
    EXPECT_FALSE(DosFile::Open(f.fs, path, kOpenReadWrite)) << path;
    EXPECT_FALSE(f.fs.Exists(path)) << path;
  }
  // A real file in the same directory can be deleted by such a path, so the refusals above are due
  // to the link and not to the spelling.
  EXPECT_TRUE(f.fs.Delete("\\TWORK\\CONTROL.DAT"));
}

}  // namespace
}  // namespace tw
