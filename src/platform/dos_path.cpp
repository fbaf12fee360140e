/*
 * Turns DOS paths into host paths and runs file and directory operations on them. Parse splits a
 * path into a drive and a list of components, starting a relative one from that drive's entry in
 * cwd_; Walk then matches the list against the disk and builds the host path. Resolve and
 * ResolveForCreate wrap this pair, and the operations build on them. Once a work directory is set,
 * Exists, Stat and Delete ask WorkDirEntry first and hand names lying directly in it to that
 * object. Drives must be mapped before SetCurrentFromHost runs, because it picks among the mapped
 * ones.
 */
#include "platform/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "platform/text.h"
#include "platform/work_directory.h"

namespace tw {

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Empty parts are dropped, so "/a//b/" gives a and b, and "/" gives an empty list.
std::vector<std::string> SplitHostPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '/') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Resolves links and dots; a path that cannot be resolved comes back unchanged, so callers still
// have something to compare.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  if (realpath(p.c_str(), buf) == nullptr) return p;
  return buf;
}

// Looks at the entry itself and does not follow a link, so a link whose target is gone still
// counts as existing.
bool LStatExists(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0;
}

// Finds the entry of dir that names `name`: the exact name if it exists, else
// the first entry (in sorted order, so the choice is stable) equal without regard to case.
std::optional<std::string> MatchComponent(const std::string& dir, const std::string& name) {
  // An empty dir stands for the host root, which makes this "/name"; opendir below needs the "/"
  // spelled out.
  std::string exact = dir + "/" + name;
  if (LStatExists(exact)) return name;
  DIR* d = opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::vector<std::string> hits;
  while (dirent* e = readdir(d)) {
    if (EqualsIgnoreCase(e->d_name, name)) hits.emplace_back(e->d_name);
  }
  closedir(d);
  if (hits.empty()) return std::nullopt;
  std::sort(hits.begin(), hits.end());
  return hits.front();
}

// Uses stat, so a link is described by its target's size and type under the link's own name. A
// link with no target gives nullopt.
std::optional<DirEntry> StatHost(const std::string& hostPath) {
  struct stat st;
  if (stat(hostPath.c_str(), &st) != 0) return std::nullopt;
  DirEntry e;
  auto slash = hostPath.find_last_of('/');
  e.name = slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
  e.hostPath = hostPath;
  e.size = st.st_size;
  e.modified = st.st_mtime;
  e.isDirectory = S_ISDIR(st.st_mode);
  e.isRegular = S_ISREG(st.st_mode);
  return e;
}

}  // namespace

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  // "*.*" and "*" match every name, as in DOS, dot or not.
  if (pattern == "*.*" || pattern == "*") return true;
  // starP is the last star seen and starN the name position its match currently reaches. On a
  // mismatch the star takes one more character and matching resumes just after it. With "A*C"
  // against "ABAC" the star first takes nothing, then "B", then "BA", and C matches at the end.
  // Only the latest star is ever retried.
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || UpperAscii(pattern[p]) == UpperAscii(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && (pattern[p] == '*' || pattern[p] == '.')) ++p;
  // Leftover stars and dots were skipped above, so "README.*" matches "README". A leftover '?' or
  // letter still fails: '?' needs a character to match.
  return p == pattern.size();
}

DosFileSystem::DosFileSystem() = default;

DosFileSystem DosFileSystem::FromEnvironment() {
  DosFileSystem fs;
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    // A variable that is unset or empty leaves its letter unmapped.
    std::string var = std::string("TARNWICK_DRIVE_") + letter;
    if (const char* v = std::getenv(var.c_str()); v != nullptr && *v != '\0') fs.MapDrive(letter, v);
  }
  char buf[PATH_MAX];
  // Has to follow the loop: the current drive is chosen among the drives mapped so far.
  if (getcwd(buf, sizeof buf) != nullptr) fs.SetCurrentFromHost(buf);
  return fs;
}

void DosFileSystem::MapDrive(char letter, std::string hostDir) {
  // A is 1 and Z is 26, so 'c' gives 3. Anything outside that range is ignored, which also keeps 0
  // free for the host drive.
  int drive = std::toupper(static_cast<unsigned char>(letter)) - 'A' + 1;
  if (drive < 1 || drive > 26) return;
  while (hostDir.size() > 1 && hostDir.back() == '/') hostDir.pop_back();
  // Trailing slashes are gone by now because components are appended as "/" plus name; a root of
  // just "/" is kept.
  drives_[drive] = hostDir;
  // try_emplace leaves a current directory already recorded for this drive as it is.
  cwd_.try_emplace(drive);
}

// Being in the map is not enough: the root must be a directory on the host at this moment. The
// host drive passes through its empty root, tested as "/".
bool DosFileSystem::IsMapped(int drive) const {
  auto root = HostRootOf(drive);
  if (!root) return false;
  struct stat st;
  return stat(root->empty() ? "/" : root->c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::string> DosFileSystem::DriveRoot(int drive) const { return HostRootOf(drive); }

std::optional<std::string> DosFileSystem::HostRootOf(int drive) const {
  // The empty root lets "/" plus a component form a proper absolute path; code that needs the root
  // itself turns the empty string into "/".
  if (drive == kHostDrive) return std::string();
  auto it = drives_.find(drive);
  if (it == drives_.end()) return std::nullopt;
  return it->second;
}

bool DosFileSystem::SetCurrentFromHost(const std::string& hostDir) {
  std::string real = RealPath(hostDir);
  int bestDrive = kHostDrive;
  size_t bestLen = 0;
  for (const auto& [drive, root] : drives_) {
    std::string r = RealPath(root);
    // The character after the root must be a slash, so a root of /srv/pcb contains /srv/pcb/NODE1
    // but not /srv/pcb2.
    if (real == r || (real.size() > r.size() && real.compare(0, r.size(), r) == 0 && real[r.size()] == '/') ||
        r == "/") {
      // The longest root wins, so a drive mapped inside another one is preferred. On equal lengths
      // the later letter wins, since the map runs in drive order.
      if (r.size() >= bestLen) {
        bestDrive = drive;
        bestLen = r.size();
      }
    }
  }
  std::vector<std::string> comps;
  if (bestDrive == kHostDrive) {
    comps = SplitHostPath(real);
  } else {
    std::string r = RealPath(drives_[bestDrive]);
    // Cuts the root off the real path: /srv/pcb/NODE1 under /srv/pcb leaves NODE1.
    comps = SplitHostPath(real.substr(r == "/" ? 0 : r.size()));
  }
  currentDrive_ = bestDrive;
  cwd_[bestDrive] = comps;
  return true;
}

void DosFileSystem::SelectDrive(int drive) {
  if (IsMapped(drive)) {
    currentDrive_ = drive;
    cwd_.try_emplace(drive);
  }
}

std::string DosFileSystem::DosForm(const Location& loc) const {
  // The host form starts with '/', which Parse reads back as a host path, so the result can be
  // resolved again.
  if (loc.drive == kHostDrive) {
    std::string s;
    for (const auto& c : loc.components) s += "/" + c;
    return s.empty() ? "/" : s;
  }
  std::string s(1, static_cast<char>('A' + loc.drive - 1));
  s += ":\\";
  for (size_t i = 0; i < loc.components.size(); ++i) {
    if (i) s += '\\';
    s += loc.components[i];
  }
  return s;
}

std::string DosFileSystem::CurrentDirectory() const {
  Location loc;
  loc.drive = currentDrive_;
  if (auto it = cwd_.find(currentDrive_); it != cwd_.end()) loc.components = it->second;
  return DosForm(loc);
}

// Goes through the DOS form and back to the disk, so a current directory that no longer exists
// yields ".".
std::string DosFileSystem::CurrentHostDirectory() const { return Resolve(CurrentDirectory()).value_or("."); }

std::optional<DosFileSystem::Location> DosFileSystem::Parse(std::string_view path) const {
  Location loc;
  std::string_view rest = path;
  bool absolute = false;
  // A leading '/' means the host drive, so below only a backslash can make a path without a letter
  // absolute.
  if (!rest.empty() && rest[0] == '/') {
    loc.drive = kHostDrive;
    absolute = true;
  } else if (rest.size() >= 2 && rest[1] == ':' && std::isalpha(static_cast<unsigned char>(rest[0]))) {
    loc.drive = std::toupper(static_cast<unsigned char>(rest[0])) - 'A' + 1;
    rest.remove_prefix(2);
    // "C:FOO" is not absolute: it starts from the current directory kept for C, even when another
    // drive is current.
    absolute = !rest.empty() && IsSeparator(rest[0]);
  } else {
    loc.drive = currentDrive_;
    absolute = !rest.empty() && IsSeparator(rest[0]);
  }
  if (!HostRootOf(loc.drive)) return std::nullopt;
  if (!absolute) {
    if (auto it = cwd_.find(loc.drive); it != cwd_.end()) loc.components = it->second;
  }
  size_t i = 0;
  // The <= is harmless for an empty rest, which gives one empty component that is dropped. For
  // "A\B" i goes 0, 2, 4: A, then B, then the end.
  while (i <= rest.size()) {
    size_t j = i;
    while (j < rest.size() && !IsSeparator(rest[j])) ++j;
    std::string comp = TrimTrailingBlanks(rest.substr(i, j - i));
    if (comp == "..") {
      if (loc.components.empty()) return std::nullopt;  // would climb out of the drive
      // Works on the names alone, before the disk is looked at, so ".." after a link goes back to
      // the directory that holds the link.
      loc.components.pop_back();
    } else if (!comp.empty() && comp != ".") {
      loc.components.push_back(comp);
    }
    i = j + 1;
  }
  return loc;
}

// Tries the path as written, then falls back to matching one component at a time. With forCreate
// only the last component may be missing: if the disk has PCB but no such file, "C:\pcb\new.txt"
// ends in PCB/NEW.TXT. *exists is only ever set to true, so the caller initialises it. A path
// without components returns the root unchecked.
std::optional<std::string> DosFileSystem::Walk(const Location& loc, bool forCreate, bool* exists) const {
  auto root = HostRootOf(loc.drive);
  if (!root) return std::nullopt;
  // The exact names are what each step would pick where they exist, so a
  // path that exists as written takes one lstat, and a new file in an
  // existing directory two and a look at that directory.
  const size_t n = loc.components.size();
  std::string exact = *root;
  for (size_t i = 0; i + 1 < n; ++i) exact += "/" + loc.components[i];
  size_t start = 0;
  if (n > 0) {
    std::string whole = exact + "/" + loc.components[n - 1];
    if (LStatExists(whole)) {
      if (exists != nullptr) *exists = true;
      return whole;
    }
    // When the parent exists as written, only the last component still needs a search; otherwise
    // matching restarts at the drive root.
    if (n == 1 || LStatExists(exact)) start = n - 1;
  }
  std::string cur = start == 0 ? *root : exact;
  for (size_t i = start; i < n; ++i) {
    auto match = MatchComponent(cur, loc.components[i]);
    if (!match) {
      if (forCreate && i + 1 == loc.components.size()) {
        match = UpperAscii(loc.components[i]);
      } else {
        return std::nullopt;
      }
    }
    cur += "/" + *match;
  }
  return cur.empty() ? std::string("/") : cur;
}

std::optional<std::string> DosFileSystem::Resolve(std::string_view dosPath) const {
  auto loc = Parse(dosPath);
  if (!loc) return std::nullopt;
  bool exists = false;
  auto host = Walk(*loc, false, &exists);
  // The check is still needed when Walk did not report existence, for instance for a bare drive
  // root.
  if (!host || (!exists && !LStatExists(*host))) return std::nullopt;
  return host;
}

std::optional<std::string> DosFileSystem::ExactHostPath(std::string_view dosPath) const {
  auto loc = Parse(dosPath);
  if (!loc) return std::nullopt;
  // Parse has already refused a drive without a root, so there is a value here. Nothing on disk is
  // consulted.
  std::string exact = *HostRootOf(loc->drive);
  for (const std::string& c : loc->components) exact += "/" + c;
  return exact.empty() ? std::string("/") : exact;
}

std::optional<std::string> DosFileSystem::ResolveForCreate(std::string_view dosPath) const {
  auto loc = Parse(dosPath);
  // A drive root has no last component to create and is refused.
  if (!loc || loc->components.empty()) return std::nullopt;
  return Walk(*loc, true);
}

bool DosFileSystem::ChangeDirectory(std::string_view dosPath) {
  auto loc = Parse(dosPath);
  if (!loc) return false;
  auto host = Walk(*loc, false);
  if (!host) return false;
  struct stat st;
  if (stat(host->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // Keep the names as they are on disk.
  auto root = HostRootOf(loc->drive);
  // Walk builds its result on the root string, so cutting that many characters leaves the
  // components in their on-disk spelling.
  std::vector<std::string> comps = SplitHostPath(host->substr(root->size()));
  cwd_[loc->drive] = comps;
  return true;
}

std::optional<std::string> DosFileSystem::WorkDirEntry(std::string_view dosPath) const {
  struct stat seen;
  return WorkDirEntry(dosPath, &seen);
}

std::optional<std::string> DosFileSystem::WorkDirEntry(std::string_view dosPath, struct stat* parentSeen) const {
  // Inode 0 tells the caller that no usable stat was made; each path that does not end in a
  // confirmed parent must leave it so.
  parentSeen->st_ino = 0;
  if (!workDir_) return std::nullopt;
  auto loc = Parse(dosPath);
  if (!loc || loc->components.empty()) return std::nullopt;
  std::string name = loc->components.back();
  // From here loc names the parent directory, which is what gets compared with the work directory.
  loc->components.pop_back();
  if (auto root = HostRootOf(loc->drive)) {
    std::string exact = *root;
    for (const std::string& c : loc->components) exact += "/" + c;
    // A directory of another name than the work directory's is not it: only
    // a link or a mount the host's own files hold could make it so (what a
    // caller sends lands in the work directory), and the host's bases and
    // lists are opened by the hundred in a D.
    const size_t slash = exact.find_last_of('/');
    const std::string_view last = slash == std::string::npos ? std::string_view(exact)
                                                             : std::string_view(exact).substr(slash + 1);
    if (!EqualsIgnoreCase(last, workDir_->name())) return std::nullopt;
    // A parent that exists as written is what the walk would find: one stat
    // then says whether it is the work directory.
    if (stat(exact.empty() ? "/" : exact.c_str(), parentSeen) == 0) {
      // Device and inode decide, not the name, so another directory that happens to be called the
      // same is turned down.
      if (!S_ISDIR(parentSeen->st_mode) || !workDir_->Is(parentSeen->st_dev, parentSeen->st_ino)) {
        parentSeen->st_ino = 0;
        return std::nullopt;
      }
      return name;
    }
    // A failed stat leaves nothing to rely on, so the mark is reset before the case-insensitive
    // walk below takes over.
    parentSeen->st_ino = 0;
  }
  auto parent = Walk(*loc, false);
  if (!parent || !workDir_->IsAt(*parent)) return std::nullopt;
  return name;
}

bool DosFileSystem::InWorkDirectory() const {
  if (!workDir_) return false;
  auto host = Resolve(CurrentDirectory());
  return host && workDir_->IsAt(*host);
}

bool DosFileSystem::Exists(std::string_view dosPath) const {
  if (auto name = WorkDirEntry(dosPath)) return workDir_->Stat(*name).has_value();
  return Resolve(dosPath).has_value();
}

bool DosFileSystem::IsFile(std::string_view dosPath) const {
  auto e = Stat(dosPath);
  return e && e->isRegular;
}

std::optional<DirEntry> DosFileSystem::Stat(std::string_view dosPath) const {
  if (auto name = WorkDirEntry(dosPath)) return workDir_->Stat(*name);
  auto host = Resolve(dosPath);
  if (!host) return std::nullopt;
  return StatHost(*host);
}

bool DosFileSystem::MakeDirectory(std::string_view dosPath) const {
  if (workDir_) workDir_->ForgetListing();  // it may be made in the work directory
  auto host = ResolveForCreate(dosPath);
  return host && mkdir(host->c_str(), 0777) == 0;
}

bool DosFileSystem::RemoveDirectory(std::string_view dosPath) const {
  if (workDir_) workDir_->ForgetListing();
  auto host = Resolve(dosPath);
  return host && rmdir(host->c_str()) == 0;
}

bool DosFileSystem::Delete(std::string_view dosPath) const {
  if (auto name = WorkDirEntry(dosPath)) return workDir_->Delete(*name);
  auto e = Stat(dosPath);
  // Stat follows a link but unlink removes the link itself; a link to a directory is refused like
  // a directory.
  return e && !e->isDirectory && unlink(e->hostPath.c_str()) == 0;
}

bool DosFileSystem::Rename(std::string_view from, std::string_view to) const {
  if (workDir_) workDir_->ForgetListing();
  auto src = Resolve(from);
  auto dst = ResolveForCreate(to);
  return src && dst && rename(src->c_str(), dst->c_str()) == 0;
}

std::vector<DirEntry> DosFileSystem::FindFiles(std::string_view dosPattern) const {
  std::vector<DirEntry> out;
  size_t cut = dosPattern.find_last_of("\\/");
  std::string_view dirPart, namePart = dosPattern;
  if (cut != std::string_view::npos) {
    dirPart = dosPattern.substr(0, cut + 1);
    namePart = dosPattern.substr(cut + 1);
  } else if (dosPattern.size() >= 2 && dosPattern[1] == ':') {
    // "C:*.TXT" has no separator: "C:" becomes the directory part, which Parse takes as the
    // current directory of C.
    dirPart = dosPattern.substr(0, 2);
    namePart = dosPattern.substr(2);
  }
  std::string dirDos(dirPart);
  if (dirDos.empty()) dirDos = CurrentDirectory();
  auto dir = Resolve(dirDos);
  if (!dir) return out;
  if (workDir_ && workDir_->IsAt(*dir)) return workDir_->FindFiles(namePart);
  DIR* d = opendir(dir->c_str());
  if (d == nullptr) return out;
  std::string pattern = TrimTrailingBlanks(namePart);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == ".." || !DosWildcardMatch(pattern, name)) continue;
    auto st = StatHost(*dir + "/" + name);
    // Links to regular files are listed under the link's name; entries that cannot be examined are
    // left out.
    if (st && st->isRegular) out.push_back(*st);
  }
  closedir(d);
  // readdir promises no order. This one compares bytes, so upper-case names come before lower-case
  // ones.
  std::sort(out.begin(), out.end(), [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return out;
}

}  // namespace tw
