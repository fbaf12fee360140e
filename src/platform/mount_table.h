// The machine's mount table (/proc/self/mountinfo, or /proc/mounts' older
// form), and which mounts keep record locks from reaching the other
// machines of a board that spans several.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tw {

inline constexpr char kMountInfoPath[] = "/proc/self/mountinfo";

struct MountEntry {
  std::string mountPoint;  // octal escapes (\040) undone
  std::string fsType;      // "nfs4", "cifs", "fuse.sshfs"
  std::string source;      // "//server/share", "server:/export"
  std::string options;     // the mount's and the file system's options, comma-separated
};

// Every line of either form that can be read; the rest are skipped.
std::vector<MountEntry> ParseMountTable(std::string_view text);

// The mount a host path (absolute, links resolved) lies on: the last
// mounted of the longest mount points that contain it. Null when none does.
const MountEntry* MountOf(const std::vector<MountEntry>& mounts, std::string_view hostPath);

// What keeps record locks on this mount from the other machines of a
// board: the option ("nobrl", "local_lock=all") or the kind of file system
// ("FUSE (fuse.sshfs)", "9p", "vboxsf"), why that matters, and the fix. CIFS
// and SMB: nobrl or nolock; NFS: nolock or a local_lock= other than none;
// FUSE, 9p and vboxsf whatever their options.
struct LockConcern {
  std::string what;
  std::string why;
  std::string fix;
};
std::optional<LockConcern> LockConcernOf(const MountEntry& mount);

}  // namespace tw
