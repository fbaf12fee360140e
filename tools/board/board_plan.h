// Inside the board builder: the plan worked out from the options once, which
// every file writer then follows, and the writers themselves (one per kind of
// file). Paths in the plan are DOS paths on drive C.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "board/board_builder.h"
#include "platform/dos_path.h"
#include "shared/failure.h"

namespace tw::board {

// ---------------------------------------------------------------- fixed names

inline constexpr char kHomeDir[] = "C:\\PCB\\";
inline constexpr char kHostUsers[] = "C:\\PCB\\USERS";  // PCBOARD.DAT line 29
inline constexpr char kHostUserInfo[] = "C:\\PCB\\USERS.INF";
inline constexpr char kUserIndexDir[] = "C:\\PCB\\INDEX\\";
inline constexpr char kCallerLogBase[] = "C:\\PCB\\CALLER";
inline constexpr char kConferenceNames[] = "C:\\PCB\\CNAMES";  // the reader appends ".@@@"
inline constexpr char kMessageDir[] = "C:\\PCB\\MSGS\\";
inline constexpr char kGeneralDir[] = "C:\\PCB\\GEN\\";
inline constexpr char kDoorDir[] = "C:\\PCB\\TW\\";
inline constexpr char kHelpDir[] = "C:\\PCB\\HELP\\";
inline constexpr char kFilesDir[] = "C:\\PCB\\FILES\\";
inline constexpr char kLocalUploads[] = "C:\\PCB\\LOCALUP\\";
inline constexpr char kLocalDownloads[] = "C:\\PCB\\LOCALDN\\";
inline constexpr char kPacketStorage[] = "C:\\PCB\\QWKSTORE\\";

inline constexpr char kBoardId[] = "DEMOBBS";
inline constexpr char kBoardName[] = "Harbour Lights BBS";
inline constexpr char kBoardCity[] = "Port Alder, OR";
inline constexpr char kBoardPhone[] = "503-555-0123";
inline constexpr char kSysopName[] = "MORGAN PIKE";  // user record 1
inline constexpr char kNetworkName[] = "HarbourNet";
inline constexpr char kNetworkCode[] = "HN";

// The packet is packed by the door itself (INTERNAL: Deflate on several
// cores, in a quarter of the time of the fastest external command,
// docs/benchmarks.md). A reply packet is the caller's and is unpacked by
// 7zz: "e" unpacks every file straight into the work directory, paths
// dropped, and -y answers the question about a duplicate name (which would
// read the end of standard input).
inline constexpr char kZipCompress[] = "INTERNAL";
// 7-Zip itself is `7zz`; older systems (Debian 11, Ubuntu 22.04) have only
// p7zip's `7z`, which takes the same switches. The board's unpack command,
// and the packer of the sample reply packet (what a caller's reader does: an
// ordinary ZIP by an external archiver), use the one on PATH.
struct ZipCommands {
  std::string compress, uncompress;
};
ZipCommands ZipCommandsFor(std::string_view pathList);
ZipCommands BoardZipCommands();  // for this process's PATH

inline constexpr int kSysopLevel = 110;
inline constexpr int kCommentReadLevel = 100;
inline constexpr int kPrivateReadLevel = 100;
inline constexpr int kPageLevel = 10;
inline constexpr int kBitFieldCount = 5;  // 0 registered, 1 expelled, 2 scan, 3 conference sysop, 4 unused

// ---------------------------------------------------------------- conference table

enum class Topic { kGeneral, kSupport, kProgramming, kPrivate, kNewcomers, kSysops, kForSale, kChatter, kHobby };

// How the caller stands in a conference (host bit fields 0, 1 and 3).
enum class Access { kRegistered, kNotRegistered, kExpelled, kConferenceSysop };

// Where the caller's last-read pointer stands.
enum class PointerRule { kTwoThirds, kBelowLow, kAtHigh };

// What a conference is like, apart from its names. The mail letters: A to
// ALL, C to the caller, c private to the caller, S to SYSOP, M comment to the
// sysop, O to another caller, P private to another caller, U "@USER@",
// G "@10-20", g another group address, F from the caller, Y from SYSOP,
// R a reply.
struct ConferenceTraits {
  bool isPublic;
  bool privateMessages;
  bool echo;
  int16_t joinLevel;
  int16_t addedLevel;
  Topic topic;
  uint8_t network;        // 0 Local, 1 the named network
  uint16_t doorFlags;     // kConf... flags of TARNWICK.DAT
  int daysToKeep;         // duplicate records
  Access access;          // for an ordinary caller; the sysop is registered everywhere
  int32_t low;            // number of the first message
  PointerRule pointer;    // for a caller who used the door before
  const char* selection;  // default letters for such a caller
  const char* lead;       // mail of the first messages, in order
  const char* mix;        // the rest: one letter per share
};

struct ConferenceSpec {
  std::string name;      // up to 13 characters
  std::string baseName;  // message file under C:\PCB\MSGS
  ConferenceTraits traits;
};

// Conference n of the demo board; past the table come ordinary public conferences.
ConferenceSpec ConferenceSpecFor(int n);

// ---------------------------------------------------------------- the plan

struct CallerPlan {
  bool sysop = false;
  std::string name;       // upper case
  std::string firstName;  // upper case, as the host gives it
  std::string city, businessPhone, homePhone;
  int securityLevel = 0;
  int pageLength = 0;
  bool expert = false;
  bool netSysop = false;
  int record = 0;  // in the host user file, from 1
};

// A message of a base, as the sample reply packet answers it.
struct MessageRef {
  int32_t number = 0;  // 0: none
  std::string from, subject;
};

struct ConferencePlan {
  int number = 0;
  ConferenceTraits traits{};
  std::string name;
  std::string messageBase;  // DOS path
  std::string newsFile, uploadDir, bulletinList, directoryList;
  bool registered = false, expelled = false, conferenceSysop = false;
  bool usable = false;      // what the door's access rules give
  uint8_t callerFlags = 0;  // as stored in USERS.SYS
  // Filled by the message writer.
  int32_t low = 0, high = 0, active = 0, pointer = 0;
  MessageRef newestToCaller, newestToAll;  // public, by someone else
};

struct BoardPlan {
  BoardOptions options;
  DosFileSystem fs;  // drive C mapped
  std::string root, driveC;
  int node = 1;
  std::string nodeDir;  // DOS path
  int64_t now = 0;
  CallerPlan caller;
  std::vector<ConferencePlan> conferences;
  std::vector<std::string> otherUsers;  // names of the board's other callers
  uint16_t lastFileScanDate = 0;        // DOS packed date
  int64_t lastFileScan = 0;             // the same, as a time
  uint32_t lastPacketTime = 0;          // 0 = never
};

// Checks the options and works out the plan; a failure text when they do not make sense.
Status MakePlan(const BoardOptions& options, BoardPlan& plan);

// ---------------------------------------------------------------- the writers

Status WriteDirectories(const BoardPlan& plan);
Status WriteHostConfigFiles(const BoardPlan& plan);   // PCBOARD.DAT in C:\PCB and the node
Status WriteDropFile(const BoardPlan& plan);          // PCBOARD.SYS
Status WriteConferenceNames(const BoardPlan& plan);   // CNAMES.@@@
Status WriteMessageBases(BoardPlan& plan);            // fills the counts and pointers
Status WriteUserExchangeFile(const BoardPlan& plan);  // USERS.SYS
Status WriteHostUserFiles(const BoardPlan& plan);     // USERS, USERS.INF, PCBNDX.x
Status WriteCallerLog(const BoardPlan& plan);
Status WriteDoorConfig(const BoardPlan& plan);       // TARNWICK.DAT
Status WriteBoardIdentity(const BoardPlan& plan);    // TARNWICK.CFG
Status WriteDisplayFiles(const BoardPlan& plan);     // menu, news, help and the rest
Status WriteFileDirectories(const BoardPlan& plan);  // directory list and file lists
Status WriteBulletins(const BoardPlan& plan);        // bulletin list and bulletins
// A reply packet in C:\PCB\LOCALUP\ for a local login's U; hostPath is set
// when it was written, note tells what it holds or why there is none.
Status WriteSampleReply(const BoardPlan& plan, std::string& hostPath, std::string& note);

// ---------------------------------------------------------------- helpers

// Creates or empties the file and writes the bytes.
Status WriteDosFile(const DosFileSystem& fs, std::string_view dosPath, std::string_view bytes);
// Sets a file's modification time.
Status SetModified(const DosFileSystem& fs, std::string_view dosPath, int64_t when);
Failure BoardFailure(std::string text);
// Host path of a DOS path on drive C.
std::string HostPathOf(const BoardPlan& plan, std::string_view dosPath);
// C:\PCB\CALLER, with the node number on a multi-node board.
std::string CallerLogName(const BoardPlan& plan);

// Local calendar pieces of a moment.
struct Moment {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
};
Moment MomentAt(int64_t when);
int64_t TimeOf(const Moment& m);      // local time back to seconds
std::string DateText(int64_t when);   // "mm-dd-yy", two-digit year
std::string ClockText(int64_t when);  // "hh:mm"
uint16_t DayNumberAt(int64_t when);
uint16_t DosDateAt(int64_t when);
inline constexpr int64_t kDay = 24 * 60 * 60;

// Mixed-case form of an upper-case name: "ROSA MARTINEZ" -> "Rosa Martinez".
std::string Capitalised(std::string_view name);
std::string FirstWord(std::string_view name);

}  // namespace tw::board
