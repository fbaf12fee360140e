#include "platform/dos_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/work_directory.h"
#include "test_support/temp_dir.h"

namespace tw {
namespace {

TEST(DosFileText, WritingTurnsLineFeedsIntoCrLf) {
  TempDir tmp;
  DosFile f = DosFile::OpenHost(tmp.Path("T.TXT"), kOpenReadWrite | kOpenCreate | kOpenTruncate | kOpenText);
  ASSERT_TRUE(f);
  // The result counts the caller's four characters, not the six bytes stored once each LF has
  // gained its CR.
  EXPECT_EQ(f.Write("a\nb\n"), 4);
  f.Close();
  EXPECT_EQ(tmp.ReadFile("T.TXT"), "a\r\nb\r\n");
}

TEST(DosFileText, ReadingDropsCrOfCrLfAndStopsAtCtrlZ) {
  TempDir tmp;
  tmp.WriteFile("T.TXT", std::string("one\r\ntwo\rx\r\n\x1A"
                                     "after"));
  DosFile f = DosFile::OpenHost(tmp.Path("T.TXT"), kOpenRead | kOpenText);
  std::string all;
  char buf[3];  // small reads cross the CR LF pairs
  for (int64_t n; (n = f.Read(buf, sizeof buf)) > 0;) all.append(buf, static_cast<size_t>(n));
  EXPECT_EQ(all, "one\ntwo\rx\n");
}

// A CR held back at the end of one read comes out in front of the next; the
// bytes behind it must not be pushed out of a full buffer and lost.
TEST(DosFileText, ReadsOfEverySizeGiveTheSameText) {
  struct Case {
    std::string stored;
    std::string text;
  };
  // In x\r\r\ny\rz the second CR belongs to the LF and goes, while the first stays. A CR before
  // Ctrl-Z or at the very end is data and must come out although no text follows it.
  const Case cases[] = {
      {"ab\rcdefgh", "ab\rcdefgh"},
      {"\r\r\r\rab", "\r\r\r\rab"},
      {"x\r\r\ny\rz", "x\r\ny\rz"},
      {"ab\r\x1A"
       "cd",
       "ab\r"},
      {"ab\r", "ab\r"},
  };
  for (const Case& c : cases) {
    // With a chunk of 1, a CR can be judged only by a byte the buffer has no room for; 64 takes
    // each case in one read.
    for (size_t chunk : {1, 2, 3, 4, 7, 64}) {
      TempDir tmp;
      tmp.WriteFile("T.TXT", c.stored);
      DosFile f = DosFile::OpenHost(tmp.Path("T.TXT"), kOpenRead | kOpenText);
      std::string all;
      std::string buf(chunk, '\0');
      for (int64_t n; (n = f.Read(buf.data(), chunk)) > 0;) all.append(buf.data(), static_cast<size_t>(n));
      EXPECT_EQ(all, c.text) << "chunk " << chunk << " of " << testing::PrintToString(c.stored);
    }
  }
}

TEST(DosFileBinary, CtrlZIsData) {
  TempDir tmp;
  tmp.WriteFile("B", std::string("a\x1A\r\nb", 5));
  DosFile f = DosFile::OpenHost(tmp.Path("B"), kOpenRead);
  char buf[16];
  EXPECT_EQ(f.ReadFully(buf, sizeof buf), 5);
}

TEST(DosFileBinary, PositionedTransfersLeaveTheFilePositionAlone) {
  TempDir tmp;
  tmp.WriteFile("B", "0123456789");
  DosFile f = DosFile::OpenHost(tmp.Path("B"), kOpenReadWrite);
  ASSERT_TRUE(f.Seek(2));
  char buf[8];
  EXPECT_EQ(f.ReadFullyAt(buf, 3, 5), 3);
  EXPECT_EQ(std::string(buf, 3), "567");
  EXPECT_EQ(f.ReadFullyAt(buf, sizeof buf, 7), 3);  // short at the end
  EXPECT_EQ(f.ReadFullyAt(buf, sizeof buf, 20), 0);
  EXPECT_EQ(f.WriteAt("ab", 2, 12), 2);  // past the end: the gap reads as zeros
  // Still the 2 set by Seek, so the plain read below gets the character 2.
  EXPECT_EQ(f.Tell(), 2);
  EXPECT_EQ(f.ReadFully(buf, 1), 1);
  EXPECT_EQ(buf[0], '2');
  EXPECT_EQ(f.ReadFullyAt(buf, 1, -1), -1);
  f.Close();
  // The length is given because the string holds NUL bytes: ten digits, two zeros and two letters
  // make 14.
  EXPECT_EQ(tmp.ReadFile("B"), std::string("0123456789\0\0ab", 14));
  EXPECT_EQ(f.WriteAt("x", 1, 0), -1);
}

// The size the open saw ends a read early only where the file still ends
// there: what another node appended since is read.
TEST(DosFileBinary, APositionedReadSeesWhatWasAppendedAfterTheOpen) {
  TempDir tmp;
  tmp.WriteFile("B", "0123");
  DosFile f = DosFile::OpenHost(tmp.Path("B"), kOpenRead);
  EXPECT_EQ(f.SizeAtOpen(), 4);
  DosFile other = DosFile::OpenHost(tmp.Path("B"), kOpenReadWrite | kOpenAppend);
  ASSERT_EQ(other.Write("456789"), 6);
  char buf[16];
  EXPECT_EQ(f.ReadFullyAt(buf, sizeof buf, 2), 8);
  EXPECT_EQ(std::string(buf, 8), "23456789");
  EXPECT_EQ(f.ReadFullyAt(buf, sizeof buf, 10), 0);
  EXPECT_EQ(DosFile::OpenHost("/dev/null", kOpenRead).SizeAtOpen(), -1);
}

TEST(DosFileOpen, AppendWritesGoToTheEnd) {
  TempDir tmp;
  tmp.WriteFile("LOG", "first");
  DosFile f = DosFile::OpenHost(tmp.Path("LOG"), kOpenReadWrite | kOpenAppend);
  // Append mode overrides this seek; otherwise +next would overwrite first.
  f.Seek(0);
  f.Write("+next");
  f.Close();
  EXPECT_EQ(tmp.ReadFile("LOG"), "first+next");
}

TEST(DosFileOpen, MissingFileWithoutCreateFails) {
  TempDir tmp;
  EXPECT_FALSE(DosFile::OpenHost(tmp.Path("NONE"), kOpenRead));
}

// Through a DOS path: the name as written where it exists, else the one
// that matches without regard to case; a directory or a dangling link is no file.
TEST(DosFileOpen, ADosPathOpensTheFileTheWalkFinds) {
  TempDir tmp;
  tmp.WriteFile("c/Msgs/Conf1", "mixed");
  tmp.WriteFile("c/Msgs/CONF2", "upper");
  tmp.WriteFile("c/Msgs/conf2", "lower");
  tmp.MakeDir("c/Msgs/DIR");
  ASSERT_EQ(symlink(tmp.Path("c/nowhere").c_str(), tmp.Path("c/Msgs/GONE").c_str()), 0);
  DosFileSystem fs;
  fs.MapDrive('C', tmp.Path("c"));
  struct Case {
    const char* path;
    const char* contents;  // null: no file
  };
  for (const Case& c : {Case{"C:\\MSGS\\CONF1", "mixed"}, Case{"C:\\Msgs\\Conf1", "mixed"},
                        Case{"C:\\Msgs\\CONF2", "upper"}, Case{"C:\\Msgs\\conf2", "lower"},
                        Case{"C:\\msgs\\Conf2", "upper"}, Case{"C:\\Msgs\\DIR", nullptr},
                        Case{"C:\\Msgs\\GONE", nullptr}, Case{"C:\\Msgs\\NONE", nullptr}}) {
    DosFile f = DosFile::Open(fs, c.path, kOpenRead);
    if (c.contents == nullptr) {
      EXPECT_FALSE(f) << c.path;
      continue;
    }
    char buf[8] = {};
    ASSERT_TRUE(f) << c.path;
    EXPECT_EQ(std::string(buf, static_cast<size_t>(f.Read(buf, sizeof buf))), c.contents) << c.path;
  }
}

struct SeenWrite {
  std::string bytes;
  int64_t offset;
  bool operator==(const SeenWrite&) const = default;
};

struct RecordingObserver : DosWriteObserver {
  std::vector<SeenWrite> seen;
  std::optional<WriteFault> OnWrite(int, const void* data, size_t size, int64_t offset) override {
    seen.push_back({std::string(static_cast<const char*>(data), size), offset});
    return std::nullopt;
  }
};

// The crash tests stop a program at any write through the observer: it must
// see every write of the files the file system opens, with the bytes as they
// go to the file, and nothing of files opened otherwise.
TEST(DosFileObserver, SeesEveryWriteOfTheFilesItsFileSystemOpens) {
  TempDir tmp;
  tmp.MakeDir("c");
  DosFileSystem fs;
  fs.MapDrive('C', tmp.Path("c"));
  std::string why;
  std::shared_ptr<WorkDirectory> work = WorkDirectory::Open(tmp.Path("c"), "TWORK", why);
  ASSERT_NE(work, nullptr) << why;
  fs.SetWorkDirectory(work);
  RecordingObserver observer;
  fs.SetWriteObserver(&observer);

  struct Case {
    const char* path;
    unsigned flags;
    std::vector<SeenWrite> seen;  // after Write("a\nb") and WriteAt("xy", 1)
  } cases[] = {
      {"C:\\BIN", kOpenReadWrite | kOpenCreate, {{"a\nb", -1}, {"xy", 1}}},
      {"C:\\TEXT", kOpenReadWrite | kOpenCreate | kOpenText, {{"a\r\nb", -1}, {"xy", -1}}},  // text: seek, then write
      {"C:\\TWORK\\WORK", kOpenReadWrite | kOpenCreate, {{"a\nb", -1}, {"xy", 1}}},
  };
  for (const Case& c : cases) {
    observer.seen.clear();
    DosFile opened = DosFile::Open(fs, c.path, c.flags);
    ASSERT_TRUE(opened) << c.path;
    DosFile f = std::move(opened);  // the observer goes with the file
    EXPECT_EQ(f.Write("a\nb"), 3) << c.path;
    EXPECT_EQ(f.WriteAt("xy", 2, 1), 2) << c.path;
    EXPECT_EQ(observer.seen, c.seen) << c.path;
  }

  observer.seen.clear();
  DosFile host = DosFile::OpenHost(tmp.Path("c/HOST"), kOpenReadWrite | kOpenCreate);
  EXPECT_EQ(host.Write("unseen"), 6);
  fs.SetWriteObserver(nullptr);
  DosFile after = DosFile::Open(fs, "C:\\AFTER", kOpenReadWrite | kOpenCreate);
  EXPECT_EQ(after.Write("unseen"), 6);
  EXPECT_EQ(observer.seen, std::vector<SeenWrite>{});
}


// A fault stores its part of the write, then the write fails with its errno
// and is counted as a failed write.
TEST(DosFileObserver, AFaultStoresItsPartThenFails) {
  TempDir tmp;
  DosFileSystem fs;
  fs.MapDrive('C', tmp.Path(""));
  struct Fault : DosWriteObserver {
    std::optional<WriteFault> OnWrite(int, const void*, size_t, int64_t) override { return WriteFault{3, EFBIG}; }
  } fault;
  fs.SetWriteObserver(&fault);
  for (bool positioned : {false, true}) {
    SCOPED_TRACE(positioned ? "WriteAt" : "Write");
    DosFile f = DosFile::Open(fs, "C:\\FILE", kOpenReadWrite | kOpenCreate | kOpenTruncate);
    auto failures = std::make_shared<int>(0);
    f.CountFailuresIn(failures);
    errno = 0;
    EXPECT_EQ(positioned ? f.WriteAt("abcdef", 6, 0) : f.Write("abcdef"), -1);
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(*failures, 1);
    f.Close();
    EXPECT_EQ(tmp.ReadFile("FILE"), "abc");
  }
  fs.SetWriteObserver(nullptr);
}

}  // namespace
}  // namespace tw
