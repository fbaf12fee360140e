/*
 * Asks the system who this process is and what it may do, anew on each call; nothing is kept
 * between calls. Both access questions meet in Allowed, which judges by the effective ids, so its
 * answer matches what an open would meet.
 */
#include "platform/account.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tw {
namespace {

// A directory is of use only when it can be entered as well.
bool Allowed(const std::string& hostPath, int mode) {
  // When stat fails the mode stays as asked, and faccessat gives the refusal.
  struct stat st {};
  if (stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) mode |= X_OK;
  return faccessat(AT_FDCWD, hostPath.c_str(), mode, AT_EACCESS) == 0;
}

}  // namespace

bool Account::InGroup(gid_t group) const { return std::find(groups.begin(), groups.end(), group) != groups.end(); }

Account CurrentAccount() {
  Account a;
  a.uid = geteuid();
  const passwd* pw = getpwuid(a.uid);
  a.name = pw != nullptr ? pw->pw_name : std::to_string(a.uid);
  a.groups.push_back(getegid());
  int count = getgroups(0, nullptr);
  std::vector<gid_t> more(count > 0 ? static_cast<size_t>(count) : 0);
  // The second call must fill exactly the number the first one counted, or the effective group
  // stands alone. InGroup keeps a repeated group out.
  if (count > 0 && getgroups(count, more.data()) == count) {
    for (gid_t g : more) {
      if (!a.InGroup(g)) a.groups.push_back(g);
    }
  }
  // Read by setting it; put straight back.
  a.umask = ::umask(0);
  ::umask(a.umask);
  return a;
}

std::string GroupName(gid_t group) {
  const struct group* gr = getgrgid(group);
  return gr != nullptr ? gr->gr_name : std::to_string(group);
}

std::optional<HostFileMode> StatHostFile(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  // The mask drops the file type bits: 0100644 becomes 0644.
  return HostFileMode{S_ISDIR(st.st_mode), static_cast<mode_t>(st.st_mode & 07777), st.st_gid};
}

bool MayRead(const std::string& hostPath) { return Allowed(hostPath, R_OK); }
bool MayWrite(const std::string& hostPath) { return Allowed(hostPath, W_OK); }

}  // namespace tw
