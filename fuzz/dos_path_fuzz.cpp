// DOS paths however they are spelt (drive letters, either separator, "." and
// "..", blanks, case, host paths) never lead outside their drive: every host
// path the layer hands out for a path on a mapped drive lies under that
// drive's root, and the current directory stays on a mapped drive.
//
// Input: a series of steps, each a u8 operation and a NUL-ended path. Drives:
// C is the scratch root, D a directory beside it, E a directory inside C.
#include <cctype>
#include <cstdint>
#include <string>

#include "fuzz_support.h"

namespace {

struct Drives {
  Drives() {
    root = tw::fuzz::ScratchBoard::Get().root();
    for (const char* dir : {"/PCB", "/PCB/NODE1", "/PCB/MAIN", "/Mixed Case"}) mkdir((root + dir).c_str(), 0700);
    for (const char* file : {"/PCB/USERS.SYS", "/PCB/main/CNAMES", "/Mixed Case/file.txt"}) {
      tw::DosFile::OpenHost(root + file, tw::kOpenWrite | tw::kOpenCreate);
    }
    other = root + "-d";
    mkdir(other.c_str(), 0700);
  }
  std::string root;
  std::string other;
};

// The drive a DOS path names: its letter, or the current drive; 0 for a host path.
int DriveOf(const tw::DosFileSystem& fs, const std::string& path) {
  if (!path.empty() && path[0] == '/') return tw::DosFileSystem::kHostDrive;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    return std::toupper(static_cast<unsigned char>(path[0])) - 'A' + 1;
  }
  return fs.CurrentDrive();
}

void CheckUnder(const tw::DosFileSystem& fs, int drive, const std::string& host) {
  if (drive == tw::DosFileSystem::kHostDrive) return;
  auto root = fs.DriveRoot(drive);
  TW_FUZZ_CHECK(root.has_value());
  TW_FUZZ_CHECK(host == *root || host.compare(0, root->size() + 1, *root + "/") == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Drives drives;
  tw::DosFileSystem fs;
  fs.MapDrive('C', drives.root);
  fs.MapDrive('D', drives.other);
  fs.MapDrive('E', drives.root + "/PCB");
  fs.SetCurrentFromHost(drives.root + "/PCB/NODE1");
  tw::fuzz::Input in(data, size);
  for (int step = 0; step < 64 && in.Remaining() > 0; ++step) {
    const uint8_t op = in.U8();
    std::string path;
    for (uint8_t b; in.Remaining() > 0 && (b = in.U8()) != 0;) path.push_back(static_cast<char>(b));
    const int drive = DriveOf(fs, path);
    switch (op % 7) {
      case 0:
        if (auto host = fs.Resolve(path)) CheckUnder(fs, drive, *host);
        break;
      case 1:
        if (auto host = fs.ResolveForCreate(path)) CheckUnder(fs, drive, *host);
        break;
      case 2:
        if (auto e = fs.Stat(path)) CheckUnder(fs, drive, e->hostPath);
        break;
      case 3:
        for (const tw::DirEntry& e : fs.FindFiles(path)) CheckUnder(fs, drive, e.hostPath);
        break;
      case 4:
        fs.ChangeDirectory(path);
        break;
      case 5:
        fs.SelectDrive(op / 7 % 27);
        break;
      default:
        (void)fs.IsFile(path);
        break;
    }
    // Wherever the steps went, the current directory is on a drive.
    const int current = fs.CurrentDrive();
    if (current != tw::DosFileSystem::kHostDrive) {
      TW_FUZZ_CHECK(fs.IsMapped(current));
      if (auto host = fs.Resolve(fs.CurrentDirectory())) CheckUnder(fs, current, *host);
    }
  }
  return 0;
}
