/*
 * Turns the options of a demo board into a BoardPlan: who calls, which conferences exist, what the
 * caller may do in each, and where the files go. MakePlan checks the options first, then fills the
 * plan and at last makes the host directory that stands for drive C and maps it. It has to succeed
 * before WriteMessageBases runs, which opens its bases through plan.fs and writes counts and
 * pointers back into the same conferences. The helpers after it turn DOS paths into host paths and
 * times into local dates, so that the writers agree on both.
 */
#include "board/board_plan.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "board/board_text.h"
#include "platform/child_process.h"
#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/day_number.h"
#include "shared/door_config.h"
#include "shared/user_file.h"

namespace tw::board {

namespace {

// The conferences of the demo board. Each row shows one thing the door has
// to handle: force, new-user and no-your-mail conferences, an echo
// conference with duplicate checking, private mail, a join level above the
// caller's, an expelled caller, a conference the caller is not registered in.
struct ConferenceRow {
  const char* name;
  const char* baseName;
  ConferenceTraits traits;
};

// The place of a row is its conference number, so moving a row renumbers the conferences, and the
// first row is the one that gets the news, upload and list paths in MakePlan.
constexpr ConferenceRow kConferenceTable[] = {
    {"Main Board",
     "MAIN",
     {true, false, false, 0, 0, Topic::kGeneral, 0, 0, 0, Access::kRegistered, 1, PointerRule::kTwoThirds, "A",
      "ACcSMOPUGgFYR", "AAAAAAAOOOORRRRRCSMPUgFY"}},
    {"Support",
     "SUPPORT",
     {true, false, false, 0, 5, Topic::kSupport, 0, kConfForce, 0, Access::kRegistered, 1, PointerRule::kTwoThirds, "S",
      "SMYR", "SSSSMMMYYRRRRRAC"}},
    {"Programming",
     "PROG",
     {true, false, true, 0, 0, Topic::kProgramming, 1, kConfCheckDupes, 30, Access::kConferenceSysop, 1001,
      PointerRule::kBelowLow, "SP", "ACRM", "AAAAAOOORRRRRCFM"}},
    {"Private Mail",
     "PRIVATE",
     {false, true, false, 0, 0, Topic::kPrivate, 0, 0, 0, Access::kRegistered, 1, PointerRule::kTwoThirds, "Y", "cPF",
      "cccPPPPFRR"}},
    {"Newcomers",
     "NEWUSERS",
     {true, false, false, 0, 0, Topic::kNewcomers, 0, kConfNewUser, 0, Access::kRegistered, 1, PointerRule::kTwoThirds,
      "S", "AY", "AAAAOORRRYC"}},
    {"Sysops Only",
     "SYSOPS",
     {true, false, false, 100, 0, Topic::kSysops, 0, 0, 0, Access::kNotRegistered, 1, PointerRule::kTwoThirds, "", "AM",
      "AAAYYRRM"}},
    {"For Sale",
     "FORSALE",
     {true, false, false, 0, 0, Topic::kForSale, 0, kConfNoYourMail, 0, Access::kRegistered, 1, PointerRule::kAtHigh,
      "Y", "AC", "AAAAAAOORRC"}},
    {"Chatter",
     "CHATTER",
     {true, false, false, 0, 0, Topic::kChatter, 0, 0, 0, Access::kExpelled, 1, PointerRule::kTwoThirds, "S", "A",
      "AAAAAOOORRRRCF"}},
    {"Beta Testers",
     "BETA",
     {false, false, false, 0, 0, Topic::kProgramming, 0, 0, 0, Access::kNotRegistered, 1, PointerRule::kTwoThirds, "",
      "A", "AAAORRM"}},
};
constexpr int kTableRows = static_cast<int>(std::size(kConferenceTable));

// Names for the conferences after the table. With nine rows in the table, conference 9 is
// "Hobbies", 20 is "Gardening", and 21 falls back to "Topic 21".
constexpr const char* kExtraNames[] = {"Hobbies", "Ham Radio", "Retro Games", "Music", "Movies", "Science",
                                       "Sports",  "Cooking",   "Travel",      "Pets",  "Books",  "Gardening"};
// Taken in turn by the extra conferences: 9 gets "S", 10 gets "A", 11 gets none, 12 gets "S"
// again.
constexpr const char* kExtraSelections[] = {"S", "A", ""};

constexpr int kCallerRecord = 7;  // the ordinary caller's place in the host user file

// Returns the first complaint it finds and changes nothing. MakePlan and the mail writer rely on
// these ranges and do not check them again.
Status CheckOptions(const BoardOptions& o) {
  auto bad = [](std::string text) -> Status { return BoardFailure(text); };
  if (o.dir.empty()) return bad("no target directory given");
  if (o.multiNode && (o.node < 1 || o.node > 99)) return bad("the node number must be 1 to 99");
  if (o.nodes < 0 || o.nodes > 99) return bad("the number of nodes must be 1 to 99");
  // Node 3 of 2 is refused, and so is a node count without multi-node. A count of zero skips this
  // test.
  if (o.nodes > 0 && (!o.multiNode || o.node > o.nodes)) return bad("the caller's node must be one of the nodes");
  if (o.conferences < 1 || o.conferences > 1000) return bad("the number of conferences must be 1 to 1000");
  if (o.messagesPerConference < 0 || o.messagesPerConference > 1000000) {
    return bad("the number of messages per conference must be 0 to 1000000");
  }
  if (o.linesPerMessage < 1 || o.linesPerMessage > 200) return bad("the lines per message must be 1 to 200");
  if (o.minutesAllowed < 1 || o.minutesAllowed > 1440) return bad("the minutes allowed must be 1 to 1440");
  if (o.remote) {
    if (o.connectSpeed.empty() || o.connectSpeed.size() > 5 ||
        !std::all_of(o.connectSpeed.begin(), o.connectSpeed.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      return bad("the connect speed must be 1 to 5 digits");
    }
  }
  // The sysop's details are fixed in MakeCaller, so the caller fields are checked for an ordinary
  // caller alone.
  if (!o.sysop) {
    const std::string& n = o.caller.name;
    if (n.empty() || n.size() > 25) return bad("the caller's name must be 1 to 25 characters");
    // A leading '@' marks a group address such as "@10-20" in the mail, and MailMaker tells people
    // from groups by that first character.
    if (!std::all_of(n.begin(), n.end(), [](char c) { return c >= ' ' && c <= '~'; }) || n.front() == ' ' ||
        n.front() == '@') {
      return bad("the caller's name must be plain text and not start with a blank or '@'");
    }
    // The mail uses SYSOP and ALL as addresses of their own. A caller named ALL would be taken for
    // the addressee of every public message. Case is ignored because MakeCaller turns the name
    // into capitals later.
    if (EqualsIgnoreCase(n, "SYSOP") || EqualsIgnoreCase(n, "ALL") || EqualsIgnoreCase(n, kSysopName)) {
      return bad("the caller's name is taken; use --sysop for the sysop");
    }
    if (o.caller.securityLevel < 0 || o.caller.securityLevel > 255) return bad("the security level must be 0 to 255");
    if (o.caller.pageLength < 0 || o.caller.pageLength > 255) return bad("the page length must be 0 to 255");
  }
  for (size_t i = 0; i < o.selection.size(); ++i) {
    if (!ConferenceFlagsFromLetters(o.selection[i])) {
      return bad("conference " + std::to_string(i) + ": selection \"" + o.selection[i] +
                 "\" is not made of S, Y, A, P");
    }
  }
  return Status::Ok();
}

// Expects options that passed CheckOptions. An ordinary name is put in capitals before the first
// name is cut from it, so both have the same case.
CallerPlan MakeCaller(const BoardOptions& o) {
  CallerPlan c;
  c.sysop = o.sysop;
  if (o.sysop) {
    c.name = kSysopName;
    c.city = "PORT ALDER, OR";
    c.businessPhone = "503-555-0123";
    c.homePhone = "503-555-0100";
    c.securityLevel = kSysopLevel;
    c.pageLength = 23;
    c.record = 1;
  } else {
    c.name = UpperAscii(o.caller.name);
    c.city = UpperAscii(o.caller.city);
    c.businessPhone = o.caller.businessPhone;
    c.homePhone = o.caller.homePhone;
    c.securityLevel = o.caller.securityLevel;
    c.pageLength = o.caller.pageLength;
    c.expert = o.caller.expert;
    c.netSysop = o.caller.netSysop;
    c.record = kCallerRecord;
  }
  c.firstName = FirstWord(c.name);
  return c;
}

}  // namespace

// Expects n from 0 up. Numbers inside the table get their row; later ones get made-up names and
// one common set of traits, in which just the selection varies.
ConferenceSpec ConferenceSpecFor(int n) {
  if (n < kTableRows) {
    const ConferenceRow& row = kConferenceTable[n];
    return {row.name, row.baseName, row.traits};
  }
  const int extra = n - kTableRows;
  constexpr int kNames = static_cast<int>(std::size(kExtraNames));
  ConferenceSpec conferenceSpec;
  conferenceSpec.name = extra < kNames ? kExtraNames[extra] : "Topic " + std::to_string(n);
  char base[16];
  // Three digits at least, so 9 gives CONF009. CheckOptions allows 1000 conferences, so the
  // highest is CONF999, which still fits the eight characters of a DOS name.
  std::snprintf(base, sizeof base, "CONF%03d", n);
  conferenceSpec.baseName = base;
  conferenceSpec.traits = {true,
                           false,
                           false,
                           0,
                           0,
                           Topic::kHobby,
                           0,
                           0,
                           0,
                           Access::kRegistered,
                           1,
                           PointerRule::kTwoThirds,
                           kExtraSelections[extra % 3],
                           "A",
                           "AAAAAAOOORRRRCSF"};
  return conferenceSpec;
}

Status MakePlan(const BoardOptions& options, BoardPlan& plan) {
  if (Status bad = CheckOptions(options); !bad.ok()) return bad;
  plan.options = options;
  std::error_code ec;
  // Normalizing can leave a slash at the end, as in "/tmp/x/../board/" to "/tmp/board/". The loop
  // strips it so that paths can be joined with "/c", but leaves a bare "/" alone.
  plan.root = std::filesystem::absolute(options.dir, ec).lexically_normal().string();
  while (plan.root.size() > 1 && plan.root.back() == '/') plan.root.pop_back();
  plan.driveC = plan.root + "/c";
  plan.node = options.multiNode ? options.node : 1;
  plan.nodeDir = std::string(kHomeDir) + "NODE" + std::to_string(plan.node);
  // A given time replaces the clock, and every date in the plan and the mail counts back from it,
  // so a board can be made again with the same times.
  plan.now = options.now ? *options.now : static_cast<int64_t>(std::time(nullptr));
  plan.caller = MakeCaller(options);

  // MailMaker draws its other people from this list. Leaving the caller out keeps mail between
  // others from counting as mail to or from the caller.
  for (const std::string& name : OtherUserNames()) {
    if (name != plan.caller.name) plan.otherUsers.push_back(name);
  }

  // Last new-files scan two weeks ago, last packet a week ago at 21:30.
  Moment scan = MomentAt(plan.now - 14 * kDay);
  // Midnight, because the DOS date made from this below holds no time of day. Moment has no
  // seconds either, so TimeOf gives a whole minute.
  scan.hour = 0;
  scan.minute = 0;
  plan.lastFileScan = TimeOf(scan);
  plan.lastFileScanDate = DosDateAt(plan.lastFileScan);
  if (options.usedDoorBefore) {
    Moment packet = MomentAt(plan.now - 7 * kDay);
    packet.hour = 21;
    packet.minute = 30;
    plan.lastPacketTime = static_cast<uint32_t>(TimeOf(packet));
  }

  plan.conferences.clear();
  plan.conferences.reserve(static_cast<size_t>(options.conferences));
  for (int n = 0; n < options.conferences; ++n) {
    ConferencePlan c;
    c.number = n;
    ConferenceSpec conferenceSpec = ConferenceSpecFor(n);
    c.traits = conferenceSpec.traits;
    c.name = conferenceSpec.name;
    c.messageBase = std::string(kMessageDir) + conferenceSpec.baseName;
    if (n == 0) {
      c.newsFile = std::string(kGeneralDir) + "NEWS";
      c.uploadDir = std::string(kFilesDir) + "UPLOAD";
      c.bulletinList = std::string(kGeneralDir) + "BLT.LST";
      c.directoryList = std::string(kGeneralDir) + "DIR.LST";
    }
    // The sysop is registered everywhere, whatever the row says about access, so the row's
    // expelled and unregistered cases show up for ordinary callers.
    if (plan.caller.sysop) {
      c.registered = true;
    } else {
      c.registered = c.traits.access == Access::kRegistered || c.traits.access == Access::kConferenceSysop;
      c.expelled = c.traits.access == Access::kExpelled;
      c.conferenceSysop = c.traits.access == Access::kConferenceSysop;
    }
    // The door's access rule: registered, or public at the caller's level; never when expelled.
    c.usable = c.registered || (c.traits.isPublic && plan.caller.securityLevel >= c.traits.joinLevel);
    // Being public does not help an expelled caller. In Chatter an ordinary caller is expelled and
    // not registered, so the conference is closed at any security level.
    if (c.expelled && !c.registered) c.usable = false;

    std::string letters;
    // One given selection replaces the rows' own for all conferences. With two entries and three
    // conferences, conference 2 gets no letters. Without any, the rows' letters count if the door
    // was used before.
    if (!options.selection.empty()) {
      letters = static_cast<size_t>(n) < options.selection.size() ? options.selection[static_cast<size_t>(n)] : "";
    } else if (options.usedDoorBefore) {
      letters = c.traits.selection;
    }
    // Letters from the options have passed CheckOptions; should a row's letters not be readable,
    // the conference gets no flags.
    c.callerFlags = ConferenceFlagsFromLetters(letters).value_or(0);
    plan.conferences.push_back(std::move(c));
  }

  plan.fs = DosFileSystem();
  // The directory must exist before files are opened on the drive. One that is already there is no
  // error, so a board can be made over an old one.
  std::filesystem::create_directories(plan.driveC, ec);
  if (ec) return BoardFailure("cannot make " + plan.driveC + ": " + ec.message());
  plan.fs.MapDrive('C', plan.driveC);
  return Status::Ok();
}

// ---------------------------------------------------------------- helpers

std::string HostPathOf(const BoardPlan& plan, std::string_view dosPath) {
  // The first two characters are dropped without a look at the drive letter, so just paths on C:
  // make sense here. "C:\MAIL\MAIN" becomes "/MAIL/MAIN" below the drive's host directory, with
  // its case kept.
  std::string rest(dosPath.size() >= 2 ? dosPath.substr(2) : std::string_view());  // after "C:"
  std::replace(rest.begin(), rest.end(), '\\', '/');
  while (!rest.empty() && rest.back() == '/') rest.pop_back();
  return plan.driveC + rest;
}

std::string CallerLogName(const BoardPlan& plan) {
  return plan.options.multiNode ? kCallerLogBase + std::to_string(plan.node) : std::string(kCallerLogBase);
}

Failure BoardFailure(std::string text) { return Failure{std::move(text), kExitFatal}; }

ZipCommands ZipCommandsFor(std::string_view pathList) {
  // 7z is chosen when it is found and 7zz is not. With neither on the path the command still names
  // 7zz, so the lack shows when it is run.
  const char* program = FindProgram("7zz", pathList).empty() && !FindProgram("7z", pathList).empty() ? "7z" : "7zz";
  // The first command packs a zip at the fastest level. The second unpacks without directories and
  // answers yes to questions. Both keep 7-Zip's normal output and progress off the screen.
  return {std::string(program) + " a -tzip -mx=1 -bso0 -bsp0", std::string(program) + " e -y -bso0 -bsp0"};
}

ZipCommands BoardZipCommands() {
  const char* pathList = std::getenv("PATH");
  return ZipCommandsFor(pathList != nullptr ? pathList : "");
}

Status WriteDosFile(const DosFileSystem& fs, std::string_view dosPath, std::string_view bytes) {
  DosFile file = DosFile::Open(fs, dosPath, kOpenReadWrite | kOpenCreate | kOpenTruncate);
  // A short write counts as a failure too. By then the old contents are gone, since opening cut
  // the file to nothing.
  if (!file || file.Write(bytes) != static_cast<int64_t>(bytes.size())) {
    return BoardFailure("cannot write " + std::string(dosPath));
  }
  return Status::Ok();
}

Status SetModified(const DosFileSystem& fs, std::string_view dosPath, int64_t when) {
  auto host = fs.Resolve(dosPath);
  struct timespec times[2];
  times[0].tv_sec = static_cast<time_t>(when);
  times[0].tv_nsec = 0;
  times[1] = times[0];
  // The access time is set along with the modification time. The test of host comes first because
  // the path is read from it in the same condition.
  if (!host || utimensat(AT_FDCWD, host->c_str(), times, 0) != 0) {
    return BoardFailure("cannot set the time of " + std::string(dosPath));
  }
  return Status::Ok();
}

// Local time, so the same moment gives other dates and hours in another time zone. Month and day
// count from 1 and the year is in full.
Moment MomentAt(int64_t when) {
  time_t t = static_cast<time_t>(when);
  struct tm tm {};
  localtime_r(&t, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min};
}

int64_t TimeOf(const Moment& m) {
  struct tm tm {};
  tm.tm_year = m.year - 1900;
  tm.tm_mon = m.month - 1;
  tm.tm_mday = m.day;
  tm.tm_hour = m.hour;
  tm.tm_min = m.minute;
  // Lets mktime find out whether summer time holds on that day. Zero would shift summer times by
  // an hour on the way back from MomentAt.
  tm.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&tm));
}

std::string DateText(int64_t when) {
  Moment m = MomentAt(when);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%02d", m.month, m.day, m.year % 100);
  return buf;
}

std::string ClockText(int64_t when) {
  Moment m = MomentAt(when);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d:%02d", m.hour, m.minute);
  return buf;
}

uint16_t DayNumberAt(int64_t when) {
  Moment m = MomentAt(when);
  // DayNumber gets years since 1900, so 2025 goes in as 125, while PackDosDate below takes the
  // full year.
  return DayNumber(m.month, m.day, m.year - 1900);
}

uint16_t DosDateAt(int64_t when) {
  Moment m = MomentAt(when);
  return PackDosDate(m.year, m.month, m.day);
}

std::string Capitalised(std::string_view name) {
  std::string out(name);
  bool start = true;
  for (char& c : out) {
    if (std::isalpha(static_cast<unsigned char>(c))) {
      c = static_cast<char>(start ? std::toupper(static_cast<unsigned char>(c))
                                  : std::tolower(static_cast<unsigned char>(c)));
      start = false;
    } else {
      // A blank or hyphen starts a new word; other signs and digits do not. "MARY-ANN O'BRIEN"
      // becomes "Mary-Ann O'brien".
      start = c == ' ' || c == '-';
    }
  }
  return out;
}

std::string FirstWord(std::string_view name) {
  size_t blank = name.find(' ');
  // Without a blank, find returns npos and substr gives the whole name. A leading blank would give
  // an empty first name, which CheckOptions rules out for the caller.
  return std::string(name.substr(0, blank));
}

}  // namespace tw::board
