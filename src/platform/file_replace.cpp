#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tw {
namespace {

std::string Why(const std::string& what) { return what + ": " + std::strerror(errno); }

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    ssize_t done = write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      if (done == 0) errno = ENOSPC;
      return false;
    }
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

}  // namespace

std::optional<std::string> ReplaceFileContents(const std::string& hostPath, std::span<const uint8_t> bytes) {
  char resolved[PATH_MAX];
  if (realpath(hostPath.c_str(), resolved) == nullptr) return Why("cannot find " + hostPath);
  const std::string target = resolved;
  struct stat old {};
  if (stat(target.c_str(), &old) != 0) return Why("cannot read " + target);
  if (!S_ISREG(old.st_mode)) return target + " is not a plain file";
  if (old.st_nlink > 1) {
    return target + " has " + std::to_string(old.st_nlink) +
           " hard links; replace the others with symbolic links to it";
  }
  const size_t slash = target.rfind('/');
  const std::string dir = slash == 0 ? "/" : target.substr(0, slash);
  std::string temp = target.substr(0, slash + 1) + "." + target.substr(slash + 1) + ".XXXXXX";
  std::vector<char> name(temp.begin(), temp.end());
  name.push_back('\0');
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return Why("cannot write in " + dir);
  temp = name.data();

  std::optional<std::string> failure;
  if (!WriteAll(fd, bytes.data(), bytes.size())) failure = Why("cannot write " + temp);
  if (!failure) {
    // The owner can only be kept by a privileged user; the group by a member of it.
    if (fchown(fd, old.st_uid, old.st_gid) != 0 && fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0) {
      // the new file keeps the saver's own group
    }
    if (fchmod(fd, old.st_mode & 07777) != 0) failure = Why("cannot set the mode of " + temp);
  }
  if (!failure && fsync(fd) != 0) failure = Why("cannot flush " + temp);
  if (close(fd) != 0 && !failure) failure = Why("cannot close " + temp);
  if (!failure && rename(temp.c_str(), target.c_str()) != 0) failure = Why("cannot rename over " + target);
  if (failure) {
    unlink(temp.c_str());
    return failure;
  }
  // The rename itself reaches the disk with the directory.
  int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
  return std::nullopt;
}

}  // namespace tw
