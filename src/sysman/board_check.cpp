/*
 * Checks a board's configuration and files against the account that runs it, and reports what
 * would stop a node. RunBoardCheck reads the arguments, the PATH and a mount table, and CheckBoard
 * runs a Checker over them. Run loads the host configuration and then the door's, and goes through
 * directories, work drive, display files, programs and conferences. Those steps return nothing:
 * they add to shared texts and counters through Problem, Warning and Note, and Run builds the
 * report and exit code from these at the end. Each later step relies on the configuration, so a
 * failed load skips them.
 */
#include "sysman/board_check.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "platform/account.h"
#include "platform/child_process.h"
#include "platform/dos_file.h"
#include "platform/mount_table.h"
#include "platform/record_lock.h"
#include "platform/text.h"
#include "shared/board_identity.h"
#include "shared/conference_table.h"
#include "shared/door_config.h"
#include "shared/dupe_index.h"
#include "shared/format.h"
#include "shared/host_config.h"
#include "shared/message_base.h"
#include "shared/zip_packer.h"

namespace tw {
namespace {

// Tried when the first mount table cannot be read and no --mounts was given.
constexpr char kFallbackMounts[] = "/proc/mounts";

std::string Octal(mode_t mode) { return Format("%04o", static_cast<unsigned>(mode)); }

std::string Trim(std::string_view text) { return std::string(TrimSpace(text)); }

// ok tells an unreadable file from an empty one, as both return an empty string.
std::string ReadWholeFile(const std::string& path, bool& ok) {
  std::ifstream in(path, std::ios::binary);
  ok = static_cast<bool>(in);
  return ok ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : std::string();
}

// A protocol's first word may hold a macro ("#P#"): filled in as a call
// would fill it before the program is looked up.
std::string ExpandProtocolMacros(std::string line, int node) {
  const std::pair<const char*, std::string> macros[] = {
      {"#N#", std::to_string(node)}, {"#S#", "38400"}, {"#C#", "38400"}, {"#F#", "PACKET.QWK"}, {"#P#", "1"}};
  for (const auto& [macro, value] : macros) {
    // Replaces the first occurrence of each macro; the 3 is the length that all of them share.
    // "/bin/sz#P# #F#" becomes "/bin/sz1 PACKET.QWK".
    if (size_t at = line.find(macro); at != std::string::npos) line.replace(at, 3, value);
  }
  return line;
}

// Used for the report's last line and for the line on err, so both count alike: 1 and 2 give "1
// problem and 2 lock warnings".
std::string Findings(int problems, int warnings) {
  return Format("%d problem%s and %d lock warning%s", problems, problems == 1 ? "" : "s", warnings,
                warnings == 1 ? "" : "s");
}

// Serves one Run, since the texts and counters only grow. It keeps references to the file system
// and the options, so both must outlive it.
class Checker {
 public:
  Checker(const DosFileSystem& fs, const BoardCheckOptions& options)
      : fs_(fs), options_(options), account_(CurrentAccount()), mounts_(ParseMountTable(options.mountTable)) {}

  BoardCheckResult Run();

 private:
  // A problem or a warning raises a counter, and either counter above 0 makes the exit code 1.
  void Problem(const std::string& file, const std::string& what, const std::string& fix) {
    findings_ += "PROBLEM " + file + ": " + what + "; fix: " + fix + "\n";
    ++problems_;
  }
  void Warning(const std::string& file, const std::string& what, const std::string& fix) {
    findings_ += "WARNING " + file + ": " + what + "; fix: " + fix + "\n";
    ++warnings_;
  }
  // Notes are not counted, so a report with notes alone still ends with no problems found and exit
  // code 0.
  void Note(const std::string& text) { notes_ += text + "\n"; }

  std::string Header() const;
  // The host path of a configured DOS path that exists as the kind wanted
  // and can be read; else one problem saying why not.
  std::optional<std::string> Find(const std::string& dosPath, bool directory, const std::string& what,
                                  const std::string& fix);
  std::string Named(const std::string& dosPath) const;
  // Shared between the nodes' accounts: the board's group, and its modes
  // (directories 2770, bases 0660).
  void CheckShared(const std::string& host, const std::string& what, bool directory);
  bool InGroupOf(const std::string& host, const HostFileMode& mode, const std::string& what);

  void CheckDirectories(const DoorConfig& config);
  void CheckWorkDrive(const DoorConfig& config);
  void CheckDisplayFiles(const DoorConfig& config);
  void CheckPrograms(const DoorConfig& config, int node);
  void CheckConferences(const HostConfig& host);
  void CheckBaseDirectory(const std::string& dir, std::set<const MountEntry*>& warned);

  const DosFileSystem& fs_;
  const BoardCheckOptions& options_;
  const Account account_;
  // Filled once and const, so the MountEntry pointers kept while the bases are checked stay valid.
  const std::vector<MountEntry> mounts_;
  std::string findings_;
  std::string notes_;
  int problems_ = 0;
  int warnings_ = 0;
};

std::string Checker::Header() const {
  std::string groups;
  for (gid_t g : account_.groups) groups += (groups.empty() ? "" : ", ") + GroupName(g);
  std::string text = "Tarnwick System Manager: check\n";
  text += "  PATH:          " + options_.pathList + (options_.pathGiven ? " (--path)" : " (this process's)") + "\n";
  text += "  account:       " + account_.name + " (uid " + std::to_string(account_.uid) + "), groups " + groups +
          "; umask " + Octal(account_.umask) + "\n";
  text += "  mounts:        " + (options_.mountSource.empty() ? "(none read)" : options_.mountSource) + "\n";
  return text;
}

// Resolves as for a file to be created, because it names files that were not found. If even that
// gives no host path, the DOS path stands alone.
std::string Checker::Named(const std::string& dosPath) const {
  std::optional<std::string> host = fs_.ResolveForCreate(dosPath);
  return host ? *host + " (" + dosPath + ")" : dosPath;
}

// Tests run from the outside in: drive mapped, path there, right kind, readable. The first failure
// is reported and ends the search, so one path gives one problem. Callers go on only with the host
// path returned.
std::optional<std::string> Checker::Find(const std::string& dosPath, bool directory, const std::string& what,
                                         const std::string& fix) {
  if (dosPath.size() >= 2 && dosPath[1] == ':') {
    // Drives count from 1 for IsMapped: "c:\NEWS" gives 'C', so 3. The cast to unsigned char is
    // needed because toupper is undefined for a negative char. A path without a drive letter skips
    // this test.
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(dosPath[0])));
    if (letter >= 'A' && letter <= 'Z' && !fs_.IsMapped(letter - 'A' + 1)) {
      Problem(dosPath, what + " is on drive " + letter + ":, which is not mapped",
              std::string("set TARNWICK_DRIVE_") + letter + " to the drive's directory");
      return std::nullopt;
    }
  }
  std::optional<std::string> host = fs_.Resolve(dosPath);
  std::optional<HostFileMode> mode = host ? StatHostFile(*host) : std::nullopt;
  if (!mode) {
    Problem(Named(dosPath), "no such " + std::string(directory ? "directory" : "file") + " (" + what + ")", fix);
    return std::nullopt;
  }
  const std::string named = *host + " (" + dosPath + ")";
  if (mode->isDirectory != directory) {
    Problem(named, what + (directory ? " is not a directory" : " is a directory"), fix);
    return std::nullopt;
  }
  if (!MayRead(*host)) {
    // Outside the group, a change of mode would be the wrong advice. InGroupOf then reports the
    // group and the search ends; the chmod is suggested only to an account that is in it.
    if (!InGroupOf(named, *mode, what)) return std::nullopt;
    Problem(named, what + " cannot be read by " + account_.name,
            "give the board's group read access (chmod g+r" + std::string(directory ? "x" : "") + ")");
    return std::nullopt;
  }
  return host;
}

// Reports the problem itself before returning false, so a caller just stops. The first argument is
// used only as text in the finding, which lets Find pass its combined name.
bool Checker::InGroupOf(const std::string& host, const HostFileMode& mode, const std::string& what) {
  if (account_.InGroup(mode.group)) return true;
  const std::string group = GroupName(mode.group);
  Problem(host, what + " has group " + group + ", and " + account_.name + " is not in it",
          "usermod -aG " + group + " " + account_.name + " (every account that runs a node is in the board's group)");
  return false;
}

void Checker::CheckShared(const std::string& host, const std::string& what, bool directory) {
  std::optional<HostFileMode> mode = StatHostFile(host);
  // A path that cannot be examined is passed over without a finding. A wrong group ends the check
  // here too, as the group bits mean nothing to an account outside it.
  if (!mode || !InGroupOf(host, *mode, what)) return;
  // Set-group-ID with rwx for the group, or rw for the group on a file. The other bits are not
  // compared: a directory of 2775 passes, while 0755 leaves 0050 under the mask and is reported,
  // as is a file of 0644, which leaves 0040.
  const mode_t needed = directory ? 02070 : 0060;
  const std::string fix = std::string(directory ? "chmod 2770 " : "chmod 0660 ") + host;
  if ((mode->mode & needed) != needed) {
    Problem(host,
            what + " has mode " + Octal(mode->mode) +
                (directory ? "; the board's directories need 2770, so that every node's account makes files there "
                             "in the board's group"
                           : "; the board's bases need 0660, so that every node's account writes them"),
            fix);
  } else if (!MayWrite(host)) {
    // Reached when the mode bits are right but writing is still refused, so one path does not get
    // two findings for the same lack.
    Problem(host, what + " cannot be written by " + account_.name, fix);
  }
}

void Checker::CheckDirectories(const DoorConfig& config) {
  const GeneralConfig& g = config.general;
  struct Directory {
    const std::string& dosPath;
    const char* what;
    bool written;  // the door writes there
  };
  const Directory directories[] = {
      {g.helpFilesDir, "the help files directory", false},
      {g.localUploadsDir, "the local uploads directory", false},
      {g.localDownloadsDir, "the local downloads directory", true},
      {g.packetStorageDir, "the offline packet storage directory", false},
  };
  for (const Directory& d : directories) {
    std::string dosPath = Trim(d.dosPath);
    // An empty field means not configured, which is no problem.
    if (dosPath.empty()) continue;
    std::optional<std::string> host = Find(dosPath, true, d.what, "create it, or correct it in Paths and Filenames");
    // Only the directory the door writes to is tested for writing; for the others it is enough
    // that Find could read them.
    if (host && d.written && !MayWrite(*host)) {
      Problem(*host + " (" + dosPath + ")", std::string(d.what) + " cannot be written by " + account_.name,
              "give the board's group write access (chmod 2770 " + *host + ")");
    }
  }
}

void Checker::CheckWorkDrive(const DoorConfig& config) {
  // The configuration counts drives from 0 and the file system from 1: a workDrive of 2 is letter
  // C and drive 3. Numbers past 26 are treated as unmapped below.
  const int drive = config.general.workDrive + 1;
  const char letter = static_cast<char>('A' + config.general.workDrive);
  std::optional<std::string> root = drive <= 26 ? fs_.DriveRoot(drive) : std::nullopt;
  if (!root) {
    Problem(std::string("drive ") + letter, "the work drive is not mapped",
            std::string("set TARNWICK_DRIVE_") + letter +
                " to a directory, or choose another work drive in Paths and Filenames");
    return;
  }
  std::optional<HostFileMode> mode = StatHostFile(*root);
  if (!mode || !mode->isDirectory) {
    Problem(*root, std::string("the work drive ") + letter + ": is not a directory",
            std::string("create it, or point TARNWICK_DRIVE_") + letter + " at one");
    return;
  }
  // Held to the full shared mode, not just to write access, since the work directories of several
  // accounts are made in it.
  CheckShared(*root, std::string("the work drive ") + letter + ":, where each node makes its work directory,", true);
}

void Checker::CheckDisplayFiles(const DoorConfig& config) {
  const GeneralConfig& g = config.general;
  const std::pair<const std::string&, const char*> files[] = {{g.newsFile, "the NEWS display file"},
                                                              {g.newUserFile, "the NEWUSER display file"},
                                                              {g.menuFile, "the MENU display file"}};
  for (const auto& [field, what] : files) {
    std::string dosPath = Trim(field);
    // The returned path is not needed; the call is made for the problem it reports.
    if (!dosPath.empty()) Find(dosPath, false, what, "make the file, or correct it in Paths and Filenames");
  }
}

// First gathers the first word of each configured command, then looks each word up once. A program
// used by several methods or protocols so gives one note or one problem, which names all its uses.
void Checker::CheckPrograms(const DoorConfig& config, int node) {
  struct Program {
    std::string word;
    std::string uses;
    const char* screen;
  };
  std::vector<Program> programs;
  auto use = [&](const std::string& command, const std::string& what, const char* screen) {
    std::vector<std::string> words = SplitCommandLine(command);
    // The texts passed in are not empty, so no words at all is taken to mean that the command has
    // too many of them.
    if (words.empty()) {
      Problem(what, "has more than " + std::to_string(kMaxCommandWords) + " words",
              "shorten it in " + std::string(screen));
      return;
    }
    for (Program& p : programs) {
      // The later use joins the text of the first, but the screen named in the fix stays that of
      // the first use.
      if (p.word == words[0]) {
        p.uses += ", " + what;
        return;
      }
    }
    programs.push_back({words[0], what, screen});
  };
  for (size_t slot = 0; slot < kArchiverSlots; ++slot) {
    const ArchiverSlot& a = config.general.archivers[slot];
    const std::string name = Trim(a.name);
    const std::string method = "method " + std::to_string(slot + 1) + (name.empty() ? "" : " (" + name + ")");
    for (const auto& [command, kind] :
         {std::pair{&a.compressCommand, "compress"}, {&a.uncompressCommand, "uncompress"}}) {
      const std::string text = Trim(*command);
      // The door packs by itself; it never unpacks by itself.
      if (command == &a.compressCommand && IsInternalMethod(text)) continue;
      if (text.empty()) {
        // A slot with neither name nor command is unused and passed over. A named one must have
        // both commands, except that the internal packer needs no program for compressing.
        if (!name.empty()) {
          Problem("compression " + method, std::string("has no ") + kind + " command",
                  "enter one in Compression Methods");
        }
        continue;
      }
      use(text, std::string("the ") + kind + " command of " + method, "Compression Methods");
    }
  }
  for (const ProtocolEntry& p : config.protocols) {
    if (p.Unused()) continue;
    const std::string protocol = "protocol " + Trim(p.letter) + " (" + Trim(p.name) + ")";
    for (const auto& [command, kind] : {std::pair{&p.transmitCommand, "send"}, {&p.receiveCommand, "receive"}}) {
      // Macros are filled in before the line is split, as they may be part of the program's name.
      const std::string text = Trim(ExpandProtocolMacros(*command, node));
      // Unlike a named archiver, a protocol may lack a command without being reported.
      if (!text.empty()) use(text, std::string("the ") + kind + " command of " + protocol, "Protocol Configuration");
    }
  }
  for (const Program& p : programs) {
    // An empty result means not found. "bin/sz" then takes the relative path branch, while "sz"
    // and a missing "/opt/sz" both take the last one.
    std::string found = FindProgram(p.word, options_.pathList);
    if (!found.empty()) {
      Note("found " + p.word + ": " + found);
    } else if (p.word.find('/') != std::string::npos && p.word.front() != '/') {
      Problem(p.word, "a relative path (" + p.uses + "), which the door never runs",
              "give the program's absolute path in " + std::string(p.screen));
    } else {
      Problem(
          p.word, "not found in the PATH above (" + p.uses + ")",
          "install it, add its directory to the node's PATH, or give its absolute path in " + std::string(p.screen));
    }
  }
}

// Goes through the conferences and stops at the first fault that makes the rest of one pointless:
// without a readable base its index, duplicate index and directory are not looked at. The
// directories are collected on the way and checked once each at the end.
void Checker::CheckConferences(const HostConfig& host) {
  ConferenceTable conferences(fs_, host.conferenceFile);
  std::vector<std::string> dirs;
  // The highest number is included: 2 means conferences 0, 1 and 2.
  for (int n = 0; n <= static_cast<int>(host.highestConference); ++n) {
    ConferenceInfo info = conferences.GetConference(n);
    const std::string base = Trim(info.MessageBase());
    if (base.empty()) continue;  // a conference without messages
    const std::string conference = "conference " + std::to_string(n) + " (" + Trim(info.Name()) + ")";
    const std::string fixBase = "restore the base, or correct its path in the host's conference file";
    std::optional<std::string> baseHost = Find(base, false, "the message base of " + conference, fixBase);
    if (!baseHost) continue;
    {
      DosFile file = DosFile::OpenHost(*baseHost, kOpenRead);
      uint8_t head[kBaseHeaderSize];
      // -1 stands for a file that did not open, so the message can tell this from a short file,
      // whose byte count it gives. The block closes the base again before the other checks.
      const int64_t got = file ? file.ReadFully(head, sizeof head) : -1;
      if (got != static_cast<int64_t>(sizeof head)) {
        Problem(*baseHost,
                "the message base of " + conference + " has no whole header (" +
                    (got < 0 ? std::string("it cannot be opened") : std::to_string(got) + " bytes") + ")",
                fixBase);
        continue;
      }
    }
    CheckShared(*baseHost, "the message base of " + conference, false);
    const std::string index = IndexFileName(base);
    if (std::optional<std::string> indexHost =
            Find(index, false, "the index of " + conference, "restore the index beside its base")) {
      CheckShared(*indexHost, "the index of " + conference, false);
    }
    const std::string dupes = DupeIndexFileName(base);
    // Looked up with Resolve and not Find, because Find would report a missing file as a problem.
    if (std::optional<std::string> dupesHost = fs_.Resolve(dupes)) {  // none yet is no problem
      DupeIndexRead read = ReadDupeIndex(fs_, dupes);
      if (!read.ok) {
        Problem(*dupesHost,
                "the duplicate index of " + conference + " cannot be read (" + std::strerror(read.systemErrno) + ")",
                "sysman rebuild-dupes");
      } else {
        CheckShared(*dupesHost, "the duplicate index of " + conference, false);
      }
    }
    std::string dir = std::filesystem::path(*baseHost).parent_path().string();
    // Many bases often share a directory; keeping each one once avoids repeated findings and lock
    // probes, and the order of the conferences is kept.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(dir);
  }
  conferences.Release();
  // Shared by all the calls below, so a mount that holds several base directories is warned of
  // once.
  std::set<const MountEntry*> warned;
  for (const std::string& dir : dirs) CheckBaseDirectory(dir, warned);
}

void Checker::CheckBaseDirectory(const std::string& dir, std::set<const MountEntry*>& warned) {
  CheckShared(dir, "the directory of message bases", true);
  std::error_code error;
  // Symbolic links must be resolved first, or a linked directory would be matched to the mount of
  // the link and not to that of its target. On an error the mount check is left out.
  const std::string real = std::filesystem::canonical(dir, error).string();
  if (const MountEntry* mount = error ? nullptr : MountOf(mounts_, real)) {
    std::optional<LockConcern> concern = LockConcernOf(*mount);
    // insert tells whether the mount is new to the set. It is tried only for a mount with a
    // concern, so the set holds just those already reported.
    if (concern && warned.insert(mount).second) {
      Warning(mount->mountPoint + " (" + mount->fsType + " " + mount->source + ")",
              "the message bases in " + dir + " are on this mount, with " + concern->what + ": " + concern->why,
              concern->fix);
    }
  }
  // The probe needs a scratch file in the directory. Without write access a note is enough, as
  // CheckShared above reports the access itself.
  if (!MayWrite(dir)) {
    Note("note: locks were not tried in " + dir + ", where " + account_.name + " cannot make a file");
  } else if (std::string why = ProbeLocalLocks(dir); why.empty()) {
    Note("locks work on this machine in " + dir +
         " (a lock on a scratch file there was seen from a second open; other machines were not tried)");
  } else {
    Warning(dir, "record locks do not work there on this machine: " + why,
            "keep the message bases on a file system with record locks");
  }
}

BoardCheckResult Checker::Run() {
  BoardCheckResult result;
  HostConfig host;
  if (Status s = ReadHostConfig(fs_, host); !s.ok()) {
    // Returns with both counters 0 and an exit code that is not 0; RunBoardCheck recognises this
    // pair and prints one line instead of a report.
    result.report = s.failure().text;
    result.exitCode = s.failure().exitCode;
    return result;
  }
  std::string text = Header();
  DoorConfig config;
  if (!LoadConfig(fs_, host.homePath, host.highestConference, ConfigUser::kDoor, config).ok()) {
    Problem(fs_.CurrentHostDirectory(), "no TARNWICK.DAT here or in the host's home directory",
            "run sysman there to make one");
  } else {
    BoardIdentity identity;
    Status idStatus = LoadBoardIdentity(fs_, host.homePath, identity);
    text += "  configuration: " + config.path + "\n";
    text += "  conferences:   " + std::to_string(config.conferences.size()) + "\n";
    text += "  protocols:     " + std::to_string(config.protocols.size()) + "\n";
    // A board identity that cannot be loaded shows its reason in this line and is not counted as a
    // problem.
    text += "  board:         " + (idStatus.ok() ? identity.boardId : "(" + idStatus.failure().text + ")") + "\n";
    // Tests whether the umask takes any bit from the group: 022 leaves 020 and gets the note, 007
    // leaves 0 and does not.
    if ((account_.umask & 0070) != 0) {
      Note("note: umask " + Octal(account_.umask) + " here; a node runs with umask 007, or the board's group " +
           "cannot write what it makes");
    }
    if (options_.mountSource.empty())
      Note("note: no mount table could be read; the mounts under the bases were not checked");
    CheckDirectories(config);
    CheckWorkDrive(config);
    CheckDisplayFiles(config);
    CheckPrograms(config, host.nodeNumber);
    CheckConferences(host);
  }
  // Findings were kept apart from notes so that they come last, next to the closing count.
  text += notes_ + findings_;
  if (problems_ == 0 && warnings_ == 0) {
    text += "No problems found.\n";
  } else {
    text += Findings(problems_, warnings_) + ".\n";
  }
  result.report = text;
  result.problems = problems_;
  result.warnings = warnings_;
  result.exitCode = problems_ + warnings_ > 0 ? 1 : 0;
  return result;
}

}  // namespace

BoardCheckResult CheckBoard(const DosFileSystem& fs, const BoardCheckOptions& options) {
  return Checker(fs, options).Run();
}

int RunBoardCheck(const std::vector<std::string>& args, const DosFileSystem& fs, std::FILE* out, std::FILE* err) {
  BoardCheckOptions options;
  std::string mountFile;
  for (size_t i = 0; i < args.size(); ++i) {
    // An option that stands last has no value and falls through to the usage error, with exit code
    // 2.
    const bool hasValue = i + 1 < args.size();
    if (args[i] == "--path" && hasValue) {
      options.pathList = args[++i];
      options.pathGiven = true;
    } else if (args[i] == "--mounts" && hasValue) {
      mountFile = args[++i];
    } else {
      std::fprintf(err, "sysman: check takes --path LIST and --mounts FILE, not \"%s\"\n", args[i].c_str());
      return 2;
    }
  }
  if (!options.pathGiven) options.pathList = SystemChildRunner::FromEnvironment().PathList();
  bool read = false;
  // A file given with --mounts is the sole source, with no fallback, so the check cannot quietly
  // use another table. Without it the first of the two that can be read is taken.
  for (const std::string& source : mountFile.empty() ? std::vector<std::string>{kMountInfoPath, kFallbackMounts}
                                                     : std::vector<std::string>{mountFile}) {
    options.mountTable = ReadWholeFile(source, read);
    if (read) {
      options.mountSource = source;
      break;
    }
  }
  // Only a table asked for by name is fatal. If neither default can be read, mountSource stays
  // empty and the report carries a note instead.
  if (!read && !mountFile.empty()) {
    std::fprintf(err, "sysman: check cannot read the mount table %s\n", mountFile.c_str());
    return 2;
  }
  BoardCheckResult result = CheckBoard(fs, options);
  // No findings but a failing code means the host configuration could not be read, so the report
  // holds just that failure's text.
  if (result.problems + result.warnings == 0 && result.exitCode != 0) {
    // One line, as for every other failing exit of the manager.
    std::fprintf(err, "sysman: %s\n", result.report.substr(0, result.report.find('\n')).c_str());
    return result.exitCode;
  }
  std::fputs(result.report.c_str(), out);
  // Flushed before the closing line goes to err, so the two come in order when both streams end in
  // the same place.
  std::fflush(out);
  if (result.exitCode != 0) {
    std::fprintf(err, "sysman: check found %s\n", Findings(result.problems, result.warnings).c_str());
  }
  return result.exitCode;
}

}  // namespace tw
