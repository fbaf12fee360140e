#include "door/external/file_copy.h"

#include <sys/stat.h>

#include <cctype>
#include <vector>

#include "platform/dos_file.h"

namespace tw {

namespace {

constexpr size_t kCopyChunk = 32 * 1024;

bool SameFile(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace

int DriveOfPath(const DosFileSystem& fs, std::string_view dosPath) {
  if (!dosPath.empty() && dosPath[0] == '/') return DosFileSystem::kHostDrive;
  if (dosPath.size() >= 2 && dosPath[1] == ':' && std::isalpha(static_cast<unsigned char>(dosPath[0]))) {
    return std::toupper(static_cast<unsigned char>(dosPath[0])) - 'A' + 1;
  }
  return fs.CurrentDrive();
}

bool IsMappedDirectory(const DosFileSystem& fs, std::string_view dosDir) {
  int drive = DriveOfPath(fs, dosDir);
  if (drive == DosFileSystem::kHostDrive || !fs.IsMapped(drive)) return false;
  auto entry = fs.Stat(dosDir);
  return entry && entry->isDirectory;
}

bool CopyDosFile(const DosFileSystem& fs, std::string_view from, std::string_view to) {
  auto source = fs.Stat(from);
  if (!source || !source->isRegular) return false;
  if (auto target = fs.Resolve(to); target && SameFile(source->hostPath, *target)) return false;

  // Through the DOS layer, so that either end in the work directory is
  // opened by its handle, without following links.
  DosFile in = DosFile::Open(fs, from, kOpenRead | kOpenRegularOnly);
  if (!in) return false;
  DosFile out = DosFile::Open(fs, to, kOpenWrite | kOpenCreate | kOpenTruncate);
  if (!out) return false;

  std::vector<char> buffer(kCopyChunk);
  bool ok = true;
  for (;;) {
    int64_t n = in.Read(buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0 || out.Write(buffer.data(), static_cast<size_t>(n)) != n) {
      ok = false;
      break;
    }
  }
  // A failed close can be the first news of a full disk or quota (NFS).
  if (!out.Close()) ok = false;
  in.Close();
  if (!ok) fs.Delete(to);
  return ok;
}

}  // namespace tw
