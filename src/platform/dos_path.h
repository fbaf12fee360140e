// DOS drives and paths on a Linux file system.
//
// Host files name things with DOS paths ("C:\PCB\MAIN\MSGS"). Drive letter L is
// the directory named by TARNWICK_DRIVE_L. Components are matched against what
// exists without regard to case (an exact match wins) and with their trailing
// blanks ignored, since boards copied from DOS have mixed-case names and fixed
// fields are blank-padded. What the programs create gets an upper-case name.
//
// The current drive and the current directory of each drive are kept here,
// not in the process: the door moves between its node directory and its work
// directory, and children are started in whatever is current here.
//
// A path that starts with '/' is a host path, taken as it is apart from the
// same case-insensitive matching; it is how a node directory outside every
// mapped drive is still reachable.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace tw {

class DosWriteObserver;
class WorkDirectory;

// One entry of a directory search.
struct DirEntry {
  std::string name;      // as stored on disk
  std::string hostPath;  // full host path
  int64_t size = 0;
  int64_t modified = 0;  // seconds since 1970
  bool isDirectory = false;
  bool isRegular = false;  // a regular file (not a directory, FIFO, device or socket)
};

class DosFileSystem {
 public:
  // Drive 0 stands for the host file system itself ("/"), used when the
  // current directory lies outside every mapped drive.
  static constexpr int kHostDrive = 0;

  DosFileSystem();

  // Drive map from TARNWICK_DRIVE_A .. TARNWICK_DRIVE_Z, and the current
  // drive and directory from the process's working directory.
  static DosFileSystem FromEnvironment();

  // letter 'A'..'Z' (any case); hostDir must be an absolute directory path.
  void MapDrive(char letter, std::string hostDir);
  bool IsMapped(int drive) const;  // drive 1 = A
  std::optional<std::string> DriveRoot(int drive) const;

  // Makes the drive and directory that contain hostDir current (used at start-up).
  bool SetCurrentFromHost(const std::string& hostDir);

  int CurrentDrive() const { return currentDrive_; }  // 1 = A, 0 = host
  // DOS's select-disk: an unmapped drive leaves the current drive unchanged.
  void SelectDrive(int drive);
  // "C:\PCB\NODE1", or a host path for the host drive.
  std::string CurrentDirectory() const;
  // Host path of the current directory (for child programs).
  std::string CurrentHostDirectory() const;
  // DOS chdir: changes the current directory of the path's drive (the current
  // drive stays the same). False if the directory does not exist.
  bool ChangeDirectory(std::string_view dosPath);

  // Host path of an existing file or directory.
  std::optional<std::string> Resolve(std::string_view dosPath) const;
  // Host path to create: every directory above must exist; the last component
  // is matched like the others, or else upper-cased.
  std::optional<std::string> ResolveForCreate(std::string_view dosPath) const;
  // The host path with every component as written: what Resolve gives
  // whenever that path exists.
  std::optional<std::string> ExactHostPath(std::string_view dosPath) const;

  bool Exists(std::string_view dosPath) const;
  bool IsFile(std::string_view dosPath) const;  // a regular file
  std::optional<DirEntry> Stat(std::string_view dosPath) const;
  bool MakeDirectory(std::string_view dosPath) const;  // an existing one is an error, as in DOS
  bool RemoveDirectory(std::string_view dosPath) const;
  bool Delete(std::string_view dosPath) const;
  bool Rename(std::string_view from, std::string_view to) const;
  // Find-first/next: the normal files (not directories) of a directory whose
  // names match the DOS wildcard pattern ("*.*", "BLT-?.*"), sorted by name.
  std::vector<DirEntry> FindFiles(std::string_view dosPattern) const;

  // Told of every write of the files opened through this object (see
  // DosWriteObserver); null, as in the programs, for none. Not owned.
  void SetWriteObserver(DosWriteObserver* observer) { writeObserver_ = observer; }
  DosWriteObserver* writeObserver() const { return writeObserver_; }

  // The door's work directory once it is open. What lies directly in it is
  // then looked up, opened, listed and deleted through its descriptor, never
  // following a link: Stat, Exists and FindFiles see only its regular files
  // and directories, DosFile::Open opens only a regular file.
  void SetWorkDirectory(std::shared_ptr<const WorkDirectory> workDir) { workDir_ = std::move(workDir); }
  const WorkDirectory* workDirectory() const { return workDir_.get(); }
  // The entry name, when dosPath names something directly in the work directory.
  std::optional<std::string> WorkDirEntry(std::string_view dosPath) const;
  // The same; when the answer came from a stat of the parent, *parentSeen
  // holds it (st_ino 0 otherwise), so the work directory need not look again.
  std::optional<std::string> WorkDirEntry(std::string_view dosPath, struct stat* parentSeen) const;
  // The current directory is the work directory (the one opened, not a
  // directory that has since taken its name).
  bool InWorkDirectory() const;

 private:
  struct Location {
    int drive = 0;
    std::vector<std::string> components;  // below the drive root, as matched on disk
  };
  std::optional<Location> Parse(std::string_view dosPath) const;
  std::optional<std::string> HostRootOf(int drive) const;
  // exists is set when the whole path was seen to exist on the way.
  std::optional<std::string> Walk(const Location& loc, bool forCreate, bool* exists = nullptr) const;
  std::string DosForm(const Location& loc) const;

  std::map<int, std::string> drives_;            // drive number -> host root
  std::map<int, std::vector<std::string>> cwd_;  // drive number -> components
  int currentDrive_ = kHostDrive;
  std::shared_ptr<const WorkDirectory> workDir_;
  DosWriteObserver* writeObserver_ = nullptr;
};

// DOS wildcard match without regard to case ("*.*" matches names without a dot too).
bool DosWildcardMatch(std::string_view pattern, std::string_view name);

}  // namespace tw
