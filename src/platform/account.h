// The Unix account a program runs as, its groups, and what it may do with a
// host file: what a node's account needs on a board shared by several.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace tw {

struct Account {
  uid_t uid = 0;
  std::string name;           // the uid in digits when it has no name
  std::vector<gid_t> groups;  // the effective group first, then the others
  mode_t umask = 0;

  bool InGroup(gid_t group) const;
};

// The effective user, its groups and the umask of this process.
Account CurrentAccount();
// The group's name, or its number in digits.
std::string GroupName(gid_t group);

struct HostFileMode {
  bool isDirectory = false;
  mode_t mode = 0;  // permission bits with set-user-ID, set-group-ID and sticky
  gid_t group = 0;
};
// What stat says of a host path (links followed); nullopt when it does not exist.
std::optional<HostFileMode> StatHostFile(const std::string& hostPath);

// Whether this process may read, write (and for a directory enter) the host
// path with its effective user and groups.
bool MayRead(const std::string& hostPath);
bool MayWrite(const std::string& hostPath);

}  // namespace tw
