/*
 * Resolves the path to the real file, fills a temporary file in that file's directory, and renames
 * it over the target once owner, mode and contents are in place. Each step that fails returns its
 * name and errno, and up to the rename the temporary file is unlinked first. The directory flush
 * comes last because it makes the rename itself durable, so its failure is reported with the new
 * file already in place.
 */
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <vector>

namespace tw {

namespace {

ReplaceResult Failed(const char* step, int e) { return {false, {step, e}}; }

// The file that is really replaced: a symbolic link's target, followed as
// far as it leads (a dangling link names the file to create).
std::string RealTarget(const std::string& path) {
  std::string p = path;
  // The bound ends the walk when links form a cycle.
  for (int depth = 0; depth < 40; ++depth) {
    struct stat st;
    if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::vector<char> buf(PATH_MAX);
    ssize_t n = readlink(p.c_str(), buf.data(), buf.size() - 1);
    if (n < 0) return p;
    std::string link(buf.data(), static_cast<size_t>(n));
    if (link.empty() || link[0] != '/') {
      const size_t slash = p.find_last_of('/');
      // A relative target counts from the link's own directory: /a/b pointing to c gives /a/c.
      link = (slash == std::string::npos ? std::string() : p.substr(0, slash + 1)) + link;
    }
    p = link;
  }
  return p;
}

// Gives "." for "f", "/" for "/f" and "/a" for "/a/f", so the result can always be opened as a
// directory.
std::string DirectoryOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* p, size_t n, DosWriteObserver* observer) {
  if (observer != nullptr) {
    if (std::optional<WriteFault> fault = observer->OnWrite(fd, p, n, -1)) {
      // An injected fault may first store part of the data, at most n bytes, to act like a write
      // that broke off midway.
      if (fault->stored > 0) (void)!::write(fd, p, fault->stored < n ? fault->stored : n);
      errno = fault->systemErrno;
      return false;
    }
  }
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      // A write of 0 bytes sets no errno, so one is supplied for the caller to report.
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace

ReplaceResult ReplaceFile(const std::string& hostPath, std::span<const uint8_t> bytes, const ReplaceOptions& options) {
  const std::string target = RealTarget(hostPath);
  const std::string dir = DirectoryOf(target);
  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);

  struct stat old {};
  const bool hadOld = ::stat(target.c_str(), &old) == 0;
  // Being in the target's directory keeps both names on one file system, which rename needs: /d/x
  // becomes /d/.x. plus six random characters.
  std::string temp = dir + "/." + base + ".XXXXXX";
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Failed("create", errno);

  auto fail = [&](const char* step) {
    // Saved first, since close and unlink may overwrite errno.
    const int e = errno;
    ::close(fd);
    ::unlink(temp.c_str());
    return Failed(step, e);
  };
  mode_t mode;
  if (hadOld) {
    mode = old.st_mode & 07777;
    // Owner and group as before where allowed; a group of one's own still works when the owner cannot.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
  } else if (options.newFile != nullptr) {
    mode = options.newFile->mode & 0666;
    if (options.newFile->group >= 0) {
      (void)!::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(options.newFile->group));
    }
  } else {
    // The umask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  // After fchown, which may clear the set-user-ID and set-group-ID bits; mkostemp made the file
  // 0600.
  if (::fchmod(fd, mode) != 0) return fail("create");
  if (!WriteAll(fd, bytes.data(), bytes.size(), options.observer)) return fail("write");
  if (::fsync(fd) != 0) return fail("flush");
  if (::close(fd) != 0) {
    // The descriptor is already given up here, so the fail lambda, which closes it, is not used.
    const int e = errno;
    ::unlink(temp.c_str());
    return Failed("flush", e);
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) {
    const int e = errno;
    ::unlink(temp.c_str());
    return Failed("rename", e);
  }
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dfd >= 0 && ::fsync(dfd) == 0;
  // Taken before close can change it; it matters only when the open or fsync failed.
  const int e = errno;
  if (dfd >= 0) ::close(dfd);
  if (!synced) return {false, {"flush the directory", e, true}};
  return {true, {}};
}

}  // namespace tw
