/*
 * Fills a temporary work directory, packs it into TWK.QWK with PackInternally, and judges the
 * archive from outside: unzip and 7zz test it, and the extracted members are compared with what
 * went in. The fixture enters the call's work directory before each test, so the files Put writes
 * there are what the packer finds. The tests with a bad file name, a write limit and a dropped
 * carrier check that no archive is left behind.
 */
#include "door/download/internal_packer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <utime.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>

#include "door/call/work_dir.h"
#include "test_support/door_fixture.h"

namespace tw {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// Joins stderr to the captured text and adds a marker when the command's status is not zero, so
// one string carries both output and failure. Without a pipe from popen the result is empty.
std::string Shell(const std::string& command) {
  std::string out;
  if (FILE* p = popen((command + " 2>&1").c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (pclose(p) != 0) out += "\n(exit not 0)";
  }
  return out;
}

// The seed is fixed, so a given size yields the same bytes in each run. Deflate finds nothing to
// shorten in them, which keeps the packed size close to the input size.
std::string Noise(size_t size) {
  std::mt19937 rng(11);
  std::string s(size, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

class InternalPacker : public ::testing::Test {
 protected:
  void SetUp() override {
    EnterWorkDir(f.call);
    work = f.HostPath("TWORK");
  }
  void Put(const std::string& name, const std::string& bytes) {
    f.tmp.WriteFile("c/TWORK/" + name, bytes);
    // A fixed time, so the archive's dates can be checked.
    const utimbuf stamp{1798027201, 1798027201};
    // The stamp is 12:00:01 UTC on 23 December 2026. DOS times count seconds in steps of two, so
    // the odd second is lost and the listing shows 12:00:00.
    utime((work + "/" + name).c_str(), &stamp);
  }
  int Pack(int threads = 3) { return PackInternally(f.call, "TWK.QWK", " Pack ", threads); }

  DoorFixture f;
  std::string work;
};

// The members of a packet: a large text file over many blocks, small ones,
// an empty one, and one deflate cannot shrink (stored).
TEST_F(InternalPacker, WritesTheZipDosReadersExpect) {
  std::string text;
  for (int i = 0; text.size() < 3'000'000; ++i) text += "Message " + std::to_string(i) + " of the packet\xE3";
  Put("MESSAGES.DAT", text);
  Put("CONTROL.DAT", "Tarnwick Demo BBS\r\nAnytown, USA\r\n");
  Put("000.NDX", std::string(5 * 5, '\x01'));
  Put("NEWFILES.DAT", "");
  Put("NOISE.BIN", Noise(300'000));
  // DOS times in an archive are local times, so the zone has to be set before Pack runs for the
  // expected hour to hold.
  setenv("TZ", "UTC", 1);
  tzset();
  ASSERT_EQ(Pack(), 0);
  const std::string zip = work + "/TWK.QWK";
  ASSERT_TRUE(fs::exists(zip));
  EXPECT_FALSE(fs::exists(work + "/TWPACK.$$$"));

  EXPECT_THAT(Shell("unzip -t '" + zip + "'"), HasSubstr("No errors detected"));
  EXPECT_THAT(Shell("7zz t '" + zip + "'"), HasSubstr("Everything is Ok"));
  const std::string listing = Shell("unzip -Z -v '" + zip + "'");
  // Checked first because the searches for text that must be absent would also succeed on an error
  // message.
  EXPECT_THAT(listing, ::testing::Not(HasSubstr("exit not 0")));
  // Every member made by MS-DOS, needing version 2.0, no data descriptor, no
  // extra field, no comment, the archive attribute, DOS time 12:00:00.
  EXPECT_EQ(std::string::npos, listing.find("extended local header: yes")) << listing;
  EXPECT_THAT(listing, HasSubstr("file system or operating system of origin:      MS-DOS, OS/2 or NT FAT"));
  EXPECT_THAT(listing, HasSubstr("minimum software version required to extract:   2.0"));
  EXPECT_THAT(listing, HasSubstr("compression method:                             none (stored)"));
  EXPECT_THAT(listing, HasSubstr("compression method:                             deflated"));
  EXPECT_THAT(listing, HasSubstr("file last modified on (DOS date/time):          2026 Dec 23 12:00:00"));
  EXPECT_THAT(listing, HasSubstr("There is no zipfile comment."));
  EXPECT_EQ(std::string::npos, listing.find("UTF-8")) << listing;
  for (const char* field : {"length of extra field:", "length of file comment:"}) {
    for (size_t at = listing.find(field); at != std::string::npos; at = listing.find(field, at + 1)) {
      // One " 0 " in the window makes find and rfind agree, but so does none at all, since both
      // then give npos; the next check rules that out.
      EXPECT_EQ(listing.substr(at, 50).find(" 0 "), listing.substr(at, 50).rfind(" 0 ")) << field;
      EXPECT_NE(listing.substr(at, 50).find(" 0 "), std::string::npos) << listing.substr(at, 60);
    }
  }

  // The members are the files, byte for byte.
  const std::string out = f.tmp.Path("out");
  // Extraction goes to a directory apart from TWORK, so the originals stay there for the
  // comparison. The -y switch keeps 7zz from waiting for an answer.
  fs::create_directories(out);
  ASSERT_THAT(Shell("cd '" + out + "' && 7zz x -y '" + zip + "'"), HasSubstr("Everything is Ok"));
  for (const char* name : {"MESSAGES.DAT", "CONTROL.DAT", "000.NDX", "NEWFILES.DAT", "NOISE.BIN"}) {
    EXPECT_EQ(f.tmp.ReadFile("out/" + std::string(name)), f.tmp.ReadFile("c/TWORK/" + std::string(name))) << name;
  }
  EXPECT_FALSE(fs::exists(out + "/TWK.QWK"));  // never itself
  unsetenv("TZ");
  tzset();
}

// The conferences' indexes a scan kept in memory go in among the files in one
// name order, byte for byte, as if they had been files; a held name that is
// also a file is refused rather than packed twice.
TEST_F(InternalPacker, HeldIndexesJoinTheFilesInNameOrder) {
  Put("MESSAGES.DAT", std::string(3000, 'm'));
  Put("PERSONAL.NDX", std::string(5, '\x02'));
  f.call.packet.heldIndexes = {{"001.NDX", std::string(10, '\x01')}, {"010.NDX", Noise(5)}};
  // Copied before packing, because Pack empties the map and the bytes are needed again for the
  // comparison.
  const std::map<std::string, std::string> held = f.call.packet.heldIndexes;
  ASSERT_EQ(Pack(), 0);
  EXPECT_TRUE(f.call.packet.heldIndexes.empty());  // handed over, not kept for the next packet
  EXPECT_FALSE(fs::exists(work + "/001.NDX"));
  const std::string zip = work + "/TWK.QWK";
  EXPECT_THAT(Shell("unzip -t '" + zip + "'"), HasSubstr("No errors detected"));
  // With -Z1 unzip prints bare names in archive order, so the exact match proves the order as well
  // as the absence of further members.
  EXPECT_EQ(Shell("unzip -Z1 '" + zip + "'"), "001.NDX\n010.NDX\nMESSAGES.DAT\nPERSONAL.NDX\n");
  const std::string out = f.tmp.Path("out");
  fs::create_directories(out);
  ASSERT_THAT(Shell("cd '" + out + "' && 7zz x -y '" + zip + "'"), HasSubstr("Everything is Ok"));
  for (const auto& [name, bytes] : held) EXPECT_EQ(f.tmp.ReadFile("out/" + name), bytes) << name;
  EXPECT_EQ(f.tmp.ReadFile("out/MESSAGES.DAT"), std::string(3000, 'm'));

  // TWK.QWK from the first run is still in the directory, so this half looks at the return code
  // and the log, not at whether an archive exists.
  Put("001.NDX", "a file");
  f.call.packet.heldIndexes = {{"001.NDX", "held"}};
  EXPECT_EQ(Pack(), 1);
  EXPECT_THAT(f.CallerLog(), HasSubstr("Cannot Pack 001.NDX: named twice"));
}

TEST_F(InternalPacker, WhatItRefusesIsNeverOffered) {
  struct Case {
    const char* what;
    const char* name;
    const char* logged;
  } cases[] = {
      {"a lower-case name", "messages.dat", "Cannot Pack messages.dat: not a DOS name"},
      {"a long name", "MESSAGES.DATA", "Cannot Pack MESSAGES.DATA: not a DOS name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DoorFixture g;
    EnterWorkDir(g.call);
    g.WriteUserFile();
    // A well-named file lies beside the bad one, so the case shows that a single bad name refuses
    // the whole packet. The fresh fixture keeps one case's log from satisfying the next.
    g.tmp.WriteFile("c/TWORK/CONTROL.DAT", "x");
    g.tmp.WriteFile(std::string("c/TWORK/") + c.name, "x");
    EXPECT_NE(PackInternally(g.call, "TWK.QWK", " Pack ", 2), 0);
    EXPECT_FALSE(fs::exists(g.HostPath("TWORK/TWK.QWK")));
    EXPECT_FALSE(fs::exists(g.HostPath("TWORK/TWPACK.$$$")));
    EXPECT_THAT(g.CallerLog(), HasSubstr(c.logged));
  }
}

// A full disk (here a file-size limit): no archive, and no half of one.
TEST_F(InternalPacker, AFailedWriteLeavesNoArchive) {
  Put("MESSAGES.DAT", Noise(400'000));
  pid_t pid = fork();
  if (pid == 0) {
    // Passing the file-size limit raises SIGXFSZ, which would kill the process; ignored, it lets
    // the write fail with an error the packer can handle. The limit is set in a child so that the
    // test runner keeps its own.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{200'000, 200'000};
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool failed = Pack() != 0;
    const bool clean = !fs::exists(work + "/TWK.QWK") && !fs::exists(work + "/TWPACK.$$$");
    // Leaves at once, so the child neither runs the remaining tests nor flushes output buffers it
    // inherited from the parent.
    _exit(failed && clean ? 0 : 1);
  }
  // On Linux -1 does not read as a normal exit, so a failed fork or wait fails the test.
  int status = -1;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_THAT(f.CallerLog(), HasSubstr("Error Writing Packet"));
}

TEST_F(InternalPacker, ALostCallEndsThePackingWithNoPacket) {
  FakeCallerLine& line = f.UseRemoteLine();
  Put("MESSAGES.DAT", Noise(4'000'000));
  line.DropCarrier();
  // The carrier is already gone when packing begins. Pack's own result is dropped; what counts is
  // how the run ends and that no packet exists.
  EXPECT_NE(f.RunToEnd([&] { Pack(); }), -1);
  EXPECT_FALSE(fs::exists(work + "/TWK.QWK"));
}

}  // namespace
}  // namespace tw
