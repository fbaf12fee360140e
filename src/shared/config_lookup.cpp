/*
 * Builds the ordered paths to try for a settings file by joining text, asking the file system only
 * for the current directory and whether both directories are the same.
 */
#include "shared/config_lookup.h"

namespace tw {

std::string JoinDosPath(std::string_view dir, std::string_view name) {
  std::string out(dir);
  if (out.empty()) return std::string(name);
  char last = out.back();
  // A bare "C:" gets no separator, because adding one would turn the drive's current directory
  // into its root.
  if (last != '\\' && last != '/' && last != ':') out += out.front() == '/' ? '/' : '\\';
  out += name;
  return out;
}

std::string HomeDirectoryOf(std::string_view homePath) {
  size_t cut = homePath.find_last_of("\\/");
  if (cut != std::string_view::npos) return std::string(homePath.substr(0, cut + 1));
  if (homePath.size() >= 2 && homePath[1] == ':') return std::string(homePath.substr(0, 2));
  return std::string();
}

std::vector<std::string> SettingsFileCandidates(const DosFileSystem& fs, std::string_view homePath,
                                                std::string_view fileName) {
  std::vector<std::string> out;
  out.push_back(JoinDosPath(fs.CurrentDirectory(), fileName));
  std::string home = HomeDirectoryOf(homePath);
  if (!home.empty()) {
    std::string second = home + std::string(fileName);
    // A home directory that is the current directory is tried once.
    auto current = fs.Resolve(fs.CurrentDirectory());
    auto homeDir = fs.Resolve(home);
    // When either directory does not resolve, they count as different and the second path stays
    // listed.
    if (!(current && homeDir && *current == *homeDir)) out.push_back(second);
  }
  return out;
}

}  // namespace tw
