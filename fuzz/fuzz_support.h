// What every fuzz target shares: a private scratch directory, created once per
// process and mapped as drive C with C:\NODE current, so that the readers open
// their files exactly as the programs do; and a trap for a broken property.
// The directory is on a memory file system where there is one: on a disk, each
// truncating open of a file with data waits for the journal, and those waits
// were most of a target's time.
#pragma once

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "shared/user_file.h"

// A property the code under test promises did not hold: stop with a crash so
// that libFuzzer keeps the input.
#define TW_FUZZ_CHECK(cond)                                                            \
  do {                                                                                 \
    if (!(cond)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #cond); \
      __builtin_trap();                                                                \
    }                                                                                  \
  } while (0)

namespace tw::fuzz {

// The fuzz input read from the front: little-endian numbers first (0 once the
// input is used up), then the files. A fixed layout keeps the seed files easy
// to build from valid host files.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  uint8_t U8() { return at_ < size_ ? data_[at_++] : 0; }
  uint16_t U16() {
    uint16_t low = U8();
    return static_cast<uint16_t>(low | U8() << 8);
  }
  uint32_t U32() {
    uint32_t low = U16();
    return low | static_cast<uint32_t>(U16()) << 16;
  }
  int32_t I32() { return static_cast<int32_t>(U32()); }
  bool Bool() { return U8() & 1; }
  // Up to n bytes, fewer at the end.
  std::string Bytes(size_t n) {
    n = n < Remaining() ? n : Remaining();
    std::string out(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return out;
  }
  std::string Rest() { return Bytes(Remaining()); }
  size_t Remaining() const { return size_ - at_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Files by host path: the scratch board's own, and those of harnesses that
// build boards of their own.
inline void WriteHost(const std::string& path, const uint8_t* data, size_t size) {
  DosFile f = DosFile::OpenHost(path, kOpenReadWrite | kOpenCreate | kOpenTruncate);
  if (!f || (size > 0 && f.Write(data, size) != static_cast<int64_t>(size))) __builtin_trap();
}
inline void WriteHost(const std::string& path, std::string_view bytes) {
  WriteHost(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}
inline std::string ReadHost(const std::string& path) {
  std::string out;
  DosFile f = DosFile::OpenHost(path, kOpenRead);
  char buf[8192];
  for (int64_t n; f && (n = f.Read(buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  return out;
}
inline void RemoveTree(const std::string& dir) {
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = dir + "/" + name;
      if (e->d_type == DT_DIR) {
        RemoveTree(path);
      } else {
        ::unlink(path.c_str());
      }
    }
    closedir(d);
  }
  ::rmdir(dir.c_str());
}

// The caller's data in memory as a USERS.SYS of n conferences shapes it:
// one-byte bit fields, one TPA flag byte per conference.
inline void ShapeCallerData(HostUserData& user, int conferences) {
  user.header.userRecordSize = 218;
  user.header.conferenceAreas = static_cast<uint16_t>(conferences);
  user.header.bitFieldCount = 4;
  user.header.bitFieldSize = 1;
  user.header.applicationRecordSize = 20;
  user.header.applicationConfRecordSize = 1;
  user.ShapeFromHeader();
}

class ScratchBoard {
 public:
  static constexpr char kNodeDir[] = "C:\\NODE";

  // The one instance of the process; removed at exit.
  static ScratchBoard& Get() {
    static ScratchBoard board;
    return board;
  }

  const DosFileSystem& fs() const { return fs_; }
  DosFileSystem& fs() { return fs_; }
  const std::string& root() const { return root_; }
  std::string NodeHostPath(std::string_view name) const { return root_ + "/NODE/" + std::string(name); }

  // Replaces a file of the node directory with bytes.
  void Write(std::string_view name, const uint8_t* data, size_t size) const {
    WriteHost(NodeHostPath(name), data, size);
  }
  void Write(std::string_view name, std::string_view bytes) const { WriteHost(NodeHostPath(name), bytes); }
  void Remove(std::string_view name) const { ::unlink(NodeHostPath(name).c_str()); }
  // Every file of the node directory gone, so that no input sees what an
  // earlier one left (a report must reproduce from its input alone).
  void ClearNode() const {
    const std::string node = root_ + "/NODE";
    if (DIR* d = opendir(node.c_str())) {
      while (dirent* e = readdir(d)) {
        if (e->d_type != DT_DIR) ::unlink((node + "/" + e->d_name).c_str());
      }
      closedir(d);
    }
  }
  std::string Read(std::string_view name) const { return ReadHost(NodeHostPath(name)); }

  ScratchBoard(const ScratchBoard&) = delete;
  ScratchBoard& operator=(const ScratchBoard&) = delete;

 private:
  ScratchBoard() {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/twfuzz-XXXXXX" : "/tmp/twfuzz-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) __builtin_trap();
    root_ = dir;
    if (mkdir((root_ + "/NODE").c_str(), 0700) != 0) __builtin_trap();
    fs_.MapDrive('C', root_);
    if (!fs_.ChangeDirectory(kNodeDir)) __builtin_trap();
    fs_.SelectDrive(3);
  }
  ~ScratchBoard() { RemoveTree(root_); }

  std::string root_;
  DosFileSystem fs_;
};

}  // namespace tw::fuzz
