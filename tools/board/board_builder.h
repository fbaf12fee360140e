// Builds a complete demo board in a directory: the host's files (PCBOARD.DAT,
// PCBOARD.SYS, USERS.SYS, the conference file, message bases with their
// indexes, the caller log, the host's user files), the door's TARNWICK.DAT and
// TARNWICK.CFG, display and help files, file directories and bulletins.
//
// Drive C is <dir>/c; the board lives in C:\PCB, the caller's node in
// C:\PCB\NODEn. Everything is derived from the options and the seed, so the
// same options give the same board (set `now` as well for identical dates).
// Message bases are written as they are generated, so large boards (20
// conferences of 5,000 messages) need little memory.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw {

// An ordinary caller (not the sysop). Names are kept in upper case, as the host does.
struct BoardCaller {
  std::string name = "ROSA MARTINEZ";  // up to 25 characters
  std::string city = "SPRINGFIELD, IL";
  std::string businessPhone = "217-555-0142";
  std::string homePhone = "217-555-0199";
  int securityLevel = 20;
  int pageLength = 23;  // lines; 0 = no MORE prompts
  bool expert = false;
  bool netSysop = false;
};

struct BoardOptions {
  std::string dir;  // target directory (host path); made when missing

  bool multiNode = false;
  int node = 1;  // 1..99; a single-node board is always node 1
  // A multi-node board with node directories 1 to nodes (0: only the
  // caller's), each ready for a call of the same caller.
  int nodes = 0;
  int lockRetryTime = 10;  // seconds a node waits for a base's lock

  bool sysop = false;  // the caller is the sysop, user record 1
  BoardCaller caller;  // used when sysop is false

  // Local login (connect speed "Local") or a remote call at port speed 38400.
  bool remote = false;
  std::string connectSpeed = "38400";  // remote only, up to 5 characters
  bool errorCorrected = true;          // remote only
  bool graphics = true;

  int conferences = 10;            // 1..1000: conference 0 (main board) to conferences - 1
  int messagesPerConference = 60;  // 0..1,000,000
  int linesPerMessage = 12;        // average text lines, 1..200
  uint64_t seed = 1;

  bool usedDoorBefore = true;
  // The caller's flag letters per conference, as the manager takes them: "S"
  // selected, "Y" only mail to the caller, "A" mail to the caller and to ALL,
  // "P" priority (with S), "" or "-" nothing. Missing entries are "". Empty:
  // a mix of S, Y, A and one P for a caller who used the door before,
  // nothing for one who has not.
  std::vector<std::string> selection;

  // The moment the call starts (seconds since 1970). Dates of messages,
  // files, scans and the logon time are built around it. Default: now.
  std::optional<int64_t> now;
  int minutesAllowed = 90;

  // A local login also gets a sample reply packet in the local uploads
  // directory, packed as a reader packs it (7zz; none when it is not on
  // PATH, and the summary says so). mkboard asks for it.
  bool sampleReply = false;
  // The packing command of the board's archiver; empty: the door's own.
  std::string compressCommand;
};

// One conference as built.
struct BoardConference {
  int number = 0;
  std::string name;
  std::string messageBase;      // DOS path
  std::string messageBaseHost;  // host path; the index is this + ".NDX"
  int32_t low = 0, high = 0, active = 0;
  int32_t pointer = 0;      // the caller's last-read pointer
  bool usable = false;      // the caller may use it (access rules applied)
  uint8_t callerFlags = 0;  // S/Y/A/P byte as stored
};

struct BoardLayout {
  std::string error;  // empty when the board was built
  bool ok() const { return error.empty(); }

  std::string root;        // the target directory, absolute
  std::string driveC;      // host directory of drive C
  std::string nodeDir;     // host path of the node directory
  std::string nodeDosDir;  // "C:\PCB\NODE1"
  std::string homeDosDir;  // "C:\PCB\"

  // Host paths of the key files.
  std::string hostConfig;      // the node's PCBOARD.DAT
  std::string dropFile;        // PCBOARD.SYS
  std::string userFile;        // USERS.SYS
  std::string doorConfig;      // TARNWICK.DAT (home directory)
  std::string boardIdentity;   // TARNWICK.CFG (home directory)
  std::string conferenceFile;  // CNAMES.@@@
  std::string callerLog;
  std::string hostUsers;     // USERS
  std::string hostUserInfo;  // USERS.INF
  std::string sampleReply;   // the sample reply packet; empty when none was made

  std::string callerName;
  int callerRecord = 0;  // 1 for the sysop
  std::vector<BoardConference> conferences;
  int64_t totalMessages = 0;

  // What the door needs in its environment (name, value).
  std::vector<std::pair<std::string, std::string>> environment;
  std::string summary;  // a few lines for people
};

BoardLayout BuildBoard(const BoardOptions& options);

// Turns duplicate checking on in TARNWICK.DAT for these conferences of a
// built board, keeping entries for keepDays; the error, empty when done.
std::string CheckDuplicatesIn(const BoardLayout& layout, const std::vector<int>& conferences, int keepDays);

}  // namespace tw
