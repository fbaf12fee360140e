// Files opened through DOS paths: shared (deny-none) opens in binary or DOS
// text mode. Text mode turns a written line feed into CR LF, drops the CR of
// CR LF on reading, and ends the file at a Ctrl-Z.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_path.h"

namespace tw {

enum OpenFlag : unsigned {
  kOpenRead = 1u << 0,
  kOpenWrite = 1u << 1,
  kOpenReadWrite = kOpenRead | kOpenWrite,
  kOpenCreate = 1u << 2,    // create when missing (with an upper-case name)
  kOpenTruncate = 1u << 3,  // with kOpenCreate: DOS's create, an existing file is emptied
  kOpenAppend = 1u << 4,    // every write goes to the end, in one piece
  kOpenText = 1u << 5,
  // For files the program only reads: when read-write is refused, open read-only.
  kOpenReadOnlyFallback = 1u << 6,
  // For files a host file names (display files, file and bulletin lists): the
  // open never waits (a FIFO), and anything but a regular file (a FIFO, a
  // device, which would never end) is refused as if it were missing.
  kOpenRegularOnly = 1u << 7,
};

// The open(2) flags for the DosFile flags (close-on-exec always).
int PosixOpenFlags(unsigned flags);

// A write the observer makes fail as a full disk does: its first `stored`
// bytes reach the file, then it fails with systemErrno (ENOSPC, EFBIG).
struct WriteFault {
  size_t stored = 0;
  int systemErrno = 0;
};

// Told of every write of the files a DosFileSystem opens, before it is made,
// with the bytes that go to the file (offset -1: at the file position), so
// that a test can end its process at any write, or half way through one, or
// make the write fail part way. The programs set none: their writes pay one
// test of a null pointer.
class DosWriteObserver {
 public:
  virtual ~DosWriteObserver() = default;
  virtual std::optional<WriteFault> OnWrite(int fd, const void* data, size_t size, int64_t offset) = 0;
};

// The permission bits and group that a file a program creates beside
// another (a base's duplicate index) takes from it, instead of the umask's.
struct FileModel {
  unsigned mode = 0;  // read and write bits only
  int64_t group = -1;
};

// Gives a freshly created file the model's group (where this process may)
// and mode. False when the mode could not be set.
bool ApplyFileModel(int fd, const FileModel& model);

class DosFile {
 public:
  DosFile() = default;
  ~DosFile();
  DosFile(DosFile&& other) noexcept;
  DosFile& operator=(DosFile&& other) noexcept;
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;

  // The file reports its writes to the file system's write observer, if any.
  // With kOpenCreate and a model, a file this open creates gets the model's
  // group and mode; an existing file's are left alone.
  static DosFile Open(const DosFileSystem& fs, std::string_view dosPath, unsigned flags,
                      const FileModel* newFile = nullptr);
  // Opens a host path directly (used by tools and tests); no observer.
  static DosFile OpenHost(const std::string& hostPath, unsigned flags, const FileModel* newFile = nullptr);
  // Takes over a descriptor opened elsewhere (the work directory's), in the
  // mode of the flags' kOpenText; knownSize is the regular file's size as
  // the opener saw it (-1: not known).
  static DosFile Adopt(int fd, unsigned flags, int64_t knownSize = -1);

  // Counts, in *failures, every write of this file that does not store all
  // its bytes and a close that fails, so that the owner of a set of files
  // (the work directory) learns of a full disk whatever wrote the file.
  void CountFailuresIn(std::shared_ptr<int> failures) { failures_ = std::move(failures); }

  bool IsOpen() const { return fd_ >= 0; }
  explicit operator bool() const { return IsOpen(); }
  int fd() const { return fd_; }

  // Bytes read (0 at the end of the file), or -1 on error. Text mode stops at Ctrl-Z.
  int64_t Read(void* buffer, size_t size);
  // Reads until size bytes or the end; returns the count.
  int64_t ReadFully(void* buffer, size_t size);
  // Bytes written, or -1. Text mode counts the bytes given, not those stored.
  int64_t Write(const void* buffer, size_t size);
  int64_t Write(std::string_view text) { return Write(text.data(), text.size()); }
  // As Seek(offset) then ReadFully or Write, but in binary mode one system
  // call that leaves the file position alone (the record files move by record
  // number and seek before every transfer anyway). Text mode seeks first.
  int64_t ReadFullyAt(void* buffer, size_t size, int64_t offset);
  int64_t WriteAt(const void* buffer, size_t size, int64_t offset);
  // Cuts (or extends with zeros) the file to size bytes. False on failure.
  bool Truncate(int64_t size);
  bool Seek(int64_t offset);  // from the start
  bool SeekEnd();
  int64_t Tell() const;
  int64_t Size() const;
  // A regular file's size when it was opened (the open looks at it anyway),
  // -1 for anything else: a lower bound for files that only grow.
  int64_t SizeAtOpen() const { return sizeAtOpen_; }
  int64_t Modified() const;  // seconds since 1970
  // The file's read and write bits and group, for files made beside it.
  std::optional<FileModel> Model() const;
  // fdatasync: what was written is on the disk. False when that failed.
  bool SyncData() const;
  // False when the system reports that the close failed (on some file
  // systems the first news of a full disk or quota).
  bool Close();

 private:
  int fd_ = -1;
  bool text_ = false;
  bool sawCtrlZ_ = false;
  bool pendingCr_ = false;  // a CR at the end of the last text read, not yet given out
  int64_t sizeAtOpen_ = -1;
  std::shared_ptr<int> failures_;
  DosWriteObserver* observer_ = nullptr;

  int64_t Failed();  // counts a failed write; -1
  // Stores what a fault lets through, then fails as it says.
  int64_t Faulted(const WriteFault& fault, const unsigned char* p, size_t size, int64_t offset);
};

}  // namespace tw
