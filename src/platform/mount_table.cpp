/*
 * Finds out whether record locks on a host path reach other machines. The text of a mount table is
 * parsed into entries, the entry that holds the path is picked, and that entry's type and options
 * are checked for settings that keep locks local. The steps share no state beyond the entries
 * passed between them, and entries must stay in table order because the choice between mounts on
 * one point depends on it.
 */
#include "platform/mount_table.h"

#include <limits>
#include <vector>

#include "platform/child_process.h"

namespace tw {
namespace {

// The kernel writes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(std::string_view field) {
  std::string out;
  for (size_t i = 0; i < field.size(); ++i) {
    auto octal = [&](size_t at) { return at < field.size() && field[at] >= '0' && field[at] <= '7'; };
    // Only a backslash with three octal digits is decoded: \040 is 0*64 + 4*8 + 0 = 32, a blank.
    // Anything else is copied as it stands, and a decoded backslash is not read again, so \134040
    // gives the text \040.
    if (field[i] == '\\' && octal(i + 1) && octal(i + 2) && octal(i + 3)) {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// The root keeps its slash, so a point of "/" never becomes empty.
std::string_view WithoutTrailingSlash(std::string_view point) {
  while (point.size() > 1 && point.back() == '/') point.remove_suffix(1);
  return point;
}

// Compares whole items between commas, so "nolock" is not found inside a longer option name.
bool HasOption(std::string_view options, std::string_view name) {
  for (std::string_view rest = options; !rest.empty();) {
    size_t comma = rest.find(',');
    if (rest.substr(0, comma) == name) return true;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return false;
}

// The first name=value item wins: local_lock in "rw,local_lock=all" gives "all". An item without
// "=" does not count, while "name=" gives an empty string rather than nullopt.
std::optional<std::string> OptionValue(std::string_view options, std::string_view name) {
  for (std::string_view rest = options; !rest.empty();) {
    size_t comma = rest.find(',');
    std::string_view option = rest.substr(0, comma);
    if (option.size() > name.size() && option.substr(0, name.size()) == name && option[name.size()] == '=') {
      return std::string(option.substr(name.size() + 1));
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return std::nullopt;
}

}  // namespace

std::vector<MountEntry> ParseMountTable(std::string_view text) {
  std::vector<MountEntry> mounts;
  for (std::string_view rest = text; !rest.empty();) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    // The line is cut off before it is looked at, so skipping a bad one still moves on; the last
    // line may lack its newline.
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    // Fields apart at blanks and tabs, as a command line's words.
    const std::vector<std::string> f = SplitCommandLine(line, std::numeric_limits<size_t>::max());
    MountEntry m;
    // The lone "-" tells the two formats apart and, in mountinfo, ends a run of optional fields of
    // varying length. With none of those it is field 6, and the type and source are fields 7 and
    // 8.
    size_t dash = 0;
    while (dash < f.size() && f[dash] != "-") ++dash;
    if (dash < f.size() && dash >= 6 && dash + 2 < f.size()) {
      // mountinfo: id parent dev root point options [optional...] - type source super-options
      m.mountPoint = Unescape(f[4]);
      m.fsType = std::string(f[dash + 1]);
      m.source = Unescape(f[dash + 2]);
      m.options = std::string(f[5]);
      // Options of the mount and of the file system are joined, so a later lookup sees both.
      if (dash + 3 < f.size()) m.options += "," + std::string(f[dash + 3]);
    } else if (dash == f.size() && f.size() >= 4) {
      // mounts: source point type options dump pass
      m.source = Unescape(f[0]);
      m.mountPoint = Unescape(f[1]);
      m.fsType = std::string(f[2]);
      m.options = std::string(f[3]);
    } else {
      // Blank lines and lines with too few fields are passed over; the rest of the table still
      // counts.
      continue;
    }
    if (m.mountPoint.empty() || m.mountPoint.front() != '/') continue;
    mounts.push_back(std::move(m));
  }
  return mounts;
}

// The result points into mounts and holds only while that vector is unchanged; it is null when no
// entry contains the path. Paths are compared as text, with no links resolved.
const MountEntry* MountOf(const std::vector<MountEntry>& mounts, std::string_view hostPath) {
  const MountEntry* found = nullptr;
  size_t foundLength = 0;
  for (const MountEntry& m : mounts) {
    std::string_view point = WithoutTrailingSlash(m.mountPoint);
    // The slash check keeps /mnt from claiming /mntx, while /mnt itself and /mnt/a are inside. The
    // root is a case of its own, as the character after its slash is not another slash.
    bool inside = point == "/" || (hostPath.substr(0, point.size()) == point &&
                                   (hostPath.size() == point.size() || hostPath[point.size()] == '/'));
    // A later mount on the same point hides the earlier one.
    if (inside && (found == nullptr || point.size() >= foundLength)) {
      found = &m;
      foundLength = point.size();
    }
  }
  return found;
}

std::optional<LockConcern> LockConcernOf(const MountEntry& m) {
  static constexpr char kNotSent[] = "record locks are not sent to the server, so nodes on other machines miss them";
  static constexpr char kLocalOnly[] = "record locks stay on this machine, so nodes on other machines miss them";
  static constexpr char kNotPassed[] =
      "record locks are not passed on to where the files are, so other machines miss them";
  // Lowered for comparing only; the message further down shows the type as the table spells it.
  const std::string type = Lower(m.fsType);
  if (type == "cifs" || type == "smb3" || type == "smbfs") {
    for (const char* option : {"nobrl", "nolock"}) {
      // The first option found is the one named, even when both are set.
      if (HasOption(m.options, option)) return LockConcern{option, kNotSent, std::string("remount without ") + option};
    }
  } else if (type == "nfs" || type == "nfs4") {
    if (HasOption(m.options, "nolock")) return LockConcern{"nolock", kLocalOnly, "remount without nolock"};
    std::optional<std::string> local = OptionValue(m.options, "local_lock");
    // A missing local_lock or "none" raises no concern; another value is quoted in the result.
    if (local && *local != "none") {
      return LockConcern{"local_lock=" + *local, kLocalOnly, "remount with local_lock=none"};
    }
  } else if (type == "fuse" || type == "fuseblk" || type.rfind("fuse.", 0) == 0 || type == "9p" || type == "vboxsf") {
    // The rfind at position 0 is a prefix test: fuse.sshfs is shown as "FUSE (fuse.sshfs)", 9p as
    // plain "9p". These types are reported whatever their options.
    return LockConcern{type.rfind("fuse", 0) == 0 ? "FUSE (" + m.fsType + ")" : m.fsType, kNotPassed,
                       "keep the bases on a local disk, or on NFS or SMB with locks"};
  }
  return std::nullopt;
}

}  // namespace tw
