// The host's own files: PCBOARD.DAT, PCBOARD.SYS, USERS.SYS, the conference
// file, the caller log, and the host's user file with its information file
// and name indexes.
#include <algorithm>
#include <filesystem>
#include <map>

#include "board/board_plan.h"
#include "board/board_random.h"
#include "board/board_text.h"
#include "board/host_call.h"
#include "shared/conference_table.h"
#include "shared/drop_file.h"
#include "shared/host_config.h"
#include "shared/host_users.h"
#include "shared/le.h"
#include "shared/user_file.h"
#include "shared/user_info_file.h"

namespace tw::board {

namespace {

constexpr int kHostConfigLines = 200;
constexpr uint16_t kUserRecordSize = 240;    // USERS.SYS user record: the used fields and some room
// These two sizes place the areas inside a USERS.INF record: the callback area starts at 218 and
// the door's area at 218 + 16 = 234.
constexpr size_t kInfNamePart = 218;         // the start of a caller's information record
constexpr size_t kCallbackArea = 16;         // the other application's area

// The host's data file spells its switches as numbers, -1 for on and 0 for off.
std::string Flag(bool on) { return on ? "-1" : "0"; }

// The board's callers in the host user file: the sysop first, the chosen
// caller at record 7, the others around.
struct HostUser {
  std::string name;
  int level = 0;
  // Marks the one user whose door settings come from the plan; WriteHostUserFiles makes up the
  // settings of the others.
  bool isCaller = false;
};

// A user's position in the result, counted from 1, is the record number in every host file, so the
// order must not change after this.
std::vector<HostUser> HostUsers(const BoardPlan& plan) {
  static constexpr int kLevels[] = {10, 20, 20, 30, 20, 50, 20, 10, 40, 20, 30, 20};
  std::vector<HostUser> users;
  users.push_back({kSysopName, kSysopLevel, plan.caller.sysop});
  size_t i = 0;
  for (const std::string& name : plan.otherUsers) {
    // The size plus one is the record the next user will get. With record 7 the caller goes in
    // once the sysop and five others are there (6 + 1 = 7), and the name at hand follows as record
    // 8. The test runs inside the loop, so the plan must bring at least six other names for the
    // caller to be placed.
    if (!plan.caller.sysop && static_cast<int>(users.size()) + 1 == plan.caller.record) {
      users.push_back({plan.caller.name, plan.caller.securityLevel, true});
    }
    // The counter moves only for these users, so putting the caller in between does not shift the
    // levels of those who follow. After twelve names the levels start over.
    users.push_back({name, kLevels[i++ % std::size(kLevels)], false});
  }
  return users;
}

// USERS.INF's layout: a callback application's area after the name part,
// then the door's area, sized for the board's conferences.
UserInfoLayout InfLayoutFor(const BoardPlan& plan) {
  UserInfoLayout l;
  int n = static_cast<int>(plan.conferences.size());
  // Both numbers are made signed before subtracting, so a board with fewer conferences than the
  // base gives a negative number, which becomes 0, and not a huge unsigned one.
  l.header.extraConferences = static_cast<uint16_t>(std::max<int>(0, n - static_cast<int>(kUserInfoBaseConferences)));
  UserInfoAppEntry callback{"CALLBACK", 100, kCallbackArea, 0, "VERIFY", kInfNamePart};
  UserInfoAppEntry door{std::string(kTpaName), 100, kUserTpaRecordSize, 1, "QWK", kInfNamePart + kCallbackArea};
  l.applications = {callback, door};
  l.header.applicationCount = static_cast<uint16_t>(l.applications.size());
  l.doorAreaOffset = door.areaOffset;
  // The door's area is the last part of the record, so the record ends where that area does. The
  // number of extra conferences has to be set before its size is asked for.
  l.header.recordSize = static_cast<uint32_t>(door.areaOffset + l.DoorAreaSize());
  return l;
}

// The door's record of the chosen caller, as USERS.SYS and USERS.INF hold it.
UserTpaRecord CallerTpa(const BoardPlan& plan) {
  UserTpaRecord tpa;
  // All bytes start at zero, so a caller who never used the door has no last packet, no protocol
  // and no scans. The expert and net sysop marks below are set either way, since they come from
  // the caller's options.
  tpa.bytes.assign(kUserTpaRecordSize, 0);
  if (plan.options.usedDoorBefore) {
    tpa.SetLastPacketTime(plan.lastPacketTime);
    tpa.SetDefaultProtocol('Z');
    tpa.SetPacketsReceived(12);
    tpa.SetRepliesSent(5);
    tpa.SetUsedDoor(true);
    tpa.SetNewFilesScan(true);
    tpa.SetBulletinScan(true);
  }
  tpa.SetExpert(plan.caller.expert);
  tpa.SetNetSysop(plan.caller.netSysop);
  return tpa;
}

}  // namespace

// The other writers of this file put their output into these directories. The last two entries
// hold the host's own copies of PCBOARD.SYS and USERS.SYS.
Status WriteDirectories(const BoardPlan& plan) {
  const std::string dirs[] = {kHomeDir,
                              plan.nodeDir,
                              kMessageDir,
                              kGeneralDir,
                              kDoorDir,
                              kHelpDir,
                              kFilesDir,
                              kUserIndexDir,
                              kLocalUploads,
                              kLocalDownloads,
                              kPacketStorage,
                              std::string(kFilesDir) + "UTIL",
                              std::string(kFilesDir) + "COMM",
                              std::string(kFilesDir) + "GAMES",
                              HostNodeStore(kHomeDir, plan.nodeDir),
                              HostCallerStore(kHomeDir, plan.caller.record)};
  for (const std::string& dir : dirs) {
    std::error_code ec;
    // Missing parents are made too, and a directory that exists is no error, so a board can be
    // built over an earlier one. The function then returns false, which is why the error code is
    // tested and not the result.
    std::filesystem::create_directories(HostPathOf(plan, dir), ec);
    if (ec) return BoardFailure("cannot make " + dir + ": " + ec.message());
  }
  return Status::Ok();
}

Status WriteHostConfigFiles(const BoardPlan& plan) {
  namespace hl = host_line;
  // The key is the line's number in PCBOARD.DAT, where a setting is known by its position alone.
  // The order of the entries here therefore does not matter, but a wrong key puts a value into
  // another setting.
  std::map<int, std::string> lines = {
      {1, "*** PCBoard data file (Tarnwick demo board) ***"},
      {hl::kSysopName, kSysopName},
      {hl::kUseRealSysopName, Flag(false)},
      {hl::kCommentReadLevel, std::to_string(kCommentReadLevel)},
      {hl::kPrivateReadLevel, std::to_string(kPrivateReadLevel)},
      {hl::kSysopLevel, std::to_string(kSysopLevel)},
      {hl::kUserIndexDir, kUserIndexDir},
      {hl::kUserFile, kHostUsers},
      {hl::kCallerLog, kCallerLogBase},
      {hl::kConferenceFile, kConferenceNames},
      {hl::kWelcomeFile, std::string(kGeneralDir) + "WELCOME"},
      {hl::kGoodbyeFile, std::string(kGeneralDir) + "BYE"},
      {hl::kModemString, "ATZ"},
      {hl::kExitAfterCall, Flag(false)},
      {hl::kNewsOnlyWhenChanged, Flag(false)},
      {hl::kKeyboardTimeout, "5"},
      {hl::kMultiNode, Flag(plan.options.multiNode)},
      {hl::kNodeNumber, std::to_string(plan.node)},
      {hl::kLockRetryTime, std::to_string(plan.options.lockRetryTime)},
      {hl::kHighestConference, std::to_string(plan.conferences.size() - 1)},
      {hl::kTextColour, "37"},
      {hl::kTextIntensity, "0"},
      {hl::kEventActive, Flag(false)},
      {hl::kEventTime, "04:00"},
      {hl::kEventMargin, "5"},
      {hl::kNoEventShortening, Flag(false)},
      {hl::kPageLevel, std::to_string(kPageLevel)},
      {hl::kPortIrq, "4"},
      {hl::kPortAddress, "3F8"},
      {hl::kUserInfoFile, kHostUserInfo},
      {hl::kPageStart, "08:00"},
      {hl::kPageEnd, "22:00"},
  };
  // The home directory and the node's directory get the same text. The home path already ends with
  // a backslash and the node's path does not, so one is added there.
  for (const std::string& where : {std::string(kHomeDir), plan.nodeDir + "\\"}) {
    if (!WriteHostConfigFile(plan.fs, where + "PCBOARD.DAT", lines, kHostConfigLines)) {
      return BoardFailure("cannot write " + where + "PCBOARD.DAT");
    }
  }
  return Status::Ok();
}

// Both copies hold the same bytes: one goes to the host's store for the node, the other to the
// node directory. Times are taken from the plan, not from the clock, so a fixed moment gives an
// identical file.
Status WriteDropFile(const BoardPlan& plan) {
  namespace f = drop_field;
  const CallerPlan& c = plan.caller;
  const bool remote = plan.options.remote;
  HostDropFile drop;
  drop.SetFlagText(1, true);  // display on
  drop.SetFlagText(f::kPrinter, false);
  drop.SetFlagText(f::kPageBell, true);
  drop.SetFlagText(7, true);  // alarm on
  drop.SetByte(f::kNextCaller, ' ');
  // A local login has no modem, so it is never marked as error-corrected, even though that option
  // is on by default.
  drop.SetFlagText(f::kErrorCorrected, remote && plan.options.errorCorrected);
  drop.SetByte(f::kGraphics, plan.options.graphics ? 'Y' : 'N');
  drop.SetByte(12, ' ');
  drop.SetText(f::kPortSpeed, f::kPortSpeedSize, remote ? "38400" : "Local");
  drop.SetText(f::kConnectSpeed, f::kConnectSpeedSize, remote ? plan.options.connectSpeed : "Local");
  drop.SetU16(f::kRecordNumber, static_cast<uint16_t>(c.record));
  drop.SetText(f::kFirstName, f::kFirstNameSize, c.firstName);
  drop.SetText(40, 12, "");  // password, not passed on
  // The caller logged on two minutes before the plan's moment. The subtraction is made on the full
  // time, so a call at 00:01 gives a logon at 23:59 of the day before, minute 1439, and not a
  // negative minute.
  const int64_t logon = plan.now - 2 * 60;
  Moment at = MomentAt(logon);
  drop.SetU16(f::kLogonMinute, static_cast<uint16_t>(at.hour * 60 + at.minute));
  // The field is 16 bits wide and the setter takes an unsigned value, so -5 is stored as 65531,
  // which reads as -5 again when taken as signed.
  drop.SetU16(f::kMinutesUsed, static_cast<uint16_t>(-5));
  drop.SetText(f::kLogonTime, f::kLogonTimeSize, ClockText(logon));
  drop.SetU16(f::kMinutesAllowed, static_cast<uint16_t>(plan.options.minutesAllowed));
  // 32767 is the largest value that stays positive in a signed 16-bit field.
  drop.SetU16(f::kDownloadAllowance, c.sysop ? 32767 : 2048);
  drop.SetU16(f::kConferenceMinutes, 0);
  drop.SetU16(f::kCreditMinutes, 0);
  drop.SetText(f::kFullName, f::kFullNameSize, c.name);
  // The port is stored as a digit character, while the ANSI mark below is a plain number 0 or 1,
  // and the graphics mark above is a letter. The three are not interchangeable.
  drop.SetByte(f::kComPort, remote ? '1' : '0');
  drop.SetByte(f::kAnsi, plan.options.graphics ? 1 : 0);
  std::string bytes(drop.bytes.begin(), drop.bytes.end());
  // The host's own copy starts the next call on the node (HostStartNextCall).
  if (Status s = WriteDosFile(plan.fs, HostNodeStore(kHomeDir, plan.nodeDir) + "\\PCBOARD.SYS", bytes); !s.ok()) {
    return s;
  }
  return WriteDosFile(plan.fs, plan.nodeDir + "\\PCBOARD.SYS", bytes);
}

// A record carries no conference number; its position gives it. The plan must therefore list the
// conferences from 0 upwards without gaps.
Status WriteConferenceNames(const BoardPlan& plan) {
  std::vector<ConferenceRecordFields> records;
  for (const ConferencePlan& c : plan.conferences) {
    ConferenceRecordFields r;
    r.name = c.name;
    r.isPublic = c.traits.isPublic;
    r.privateMessages = c.traits.privateMessages;
    r.echo = c.traits.echo;
    r.joinLevel = c.traits.joinLevel;
    r.addedLevel = c.traits.addedLevel;
    r.messageBase = c.messageBase;
    r.newsFile = c.newsFile;
    r.uploadDir = c.uploadDir;
    r.bulletinList = c.bulletinList;
    r.directoryList = c.directoryList;
    records.push_back(std::move(r));
  }
  // The constant is the name without its extension, the form in which PCBOARD.DAT also receives
  // it, so the extension is added only here.
  std::string path = std::string(kConferenceNames) + ".@@@";
  if (!WriteConferenceFile(plan.fs, path, records)) return BoardFailure("cannot write " + path);
  return Status::Ok();
}

Status WriteUserExchangeFile(const BoardPlan& plan) {
  const CallerPlan& c = plan.caller;
  const auto areas = static_cast<uint16_t>(plan.conferences.size());
  const UserInfoLayout inf = InfLayoutFor(plan);
  HostUserData data;
  UserFileHeader& h = data.header;
  h.hostVersion = 150;
  h.recordNumber = c.record;
  h.userRecordSize = kUserRecordSize;
  h.conferenceAreas = areas;
  h.bitFieldCount = kBitFieldCount;
  // One bit per conference, rounded up to whole bytes: 10 conferences need (10 + 7) / 8 = 2 bytes,
  // 8 need 1 and 1000 need 125.
  h.bitFieldSize = static_cast<uint16_t>((areas + 7) / 8);
  h.SetApplicationName(kTpaName);
  h.applicationVersion = 200;
  h.applicationRecordSize = kUserTpaRecordSize;
  h.applicationConfRecordSize = 1;
  // Points from USERS.SYS to the caller's door area in USERS.INF. It uses the same layout as
  // WriteHostUserFiles, so a change in InfLayoutFor reaches both files and they keep agreeing.
  // InfLayoutFor always sets the area's offset, so it can be read without a test.
  h.applicationDataOffset =
      static_cast<int32_t>(inf.RecordStart(static_cast<uint32_t>(c.record)) + *inf.doorAreaOffset);
  // The data takes its shape from the header, so the counts and sizes must be final before this
  // line, and the settings per conference can only follow it.
  data.ShapeFromHeader();

  HostUserRecord& u = data.user;
  u.SetName(c.name);
  u.SetCity(c.city);
  u.SetBusinessPhone(c.businessPhone);
  u.SetHomePhone(c.homePhone);
  u.SetLastDateOn(DayNumberAt(plan.now - kDay));
  u.SetLastTimeOn("19:42");
  u.SetLastFileScanDate(plan.lastFileScanDate);
  u.SetSecurityLevel(static_cast<int16_t>(c.securityLevel));
  u.SetNumberOfCalls(c.sysop ? 1234 : 42);
  u.SetPageLength(static_cast<uint8_t>(c.pageLength));
  u.SetUploads(c.sysop ? 88 : 3);
  u.SetDownloads(c.sysop ? 0 : 17);
  u.SetBytesToday(c.sysop ? 0 : 51200);
  u.SetMinutesToday(5);
  // A year after the call, so that the subscription has not run out.
  u.SetExpiryDate(DayNumberAt(plan.now + 365 * kDay));
  u.SetCurrentConference(0);
  u.SetTotalDownloadBytes(c.sysop ? 0 : 2500000);
  u.SetTotalUploadBytes(c.sysop ? 12000000 : 340000);
  u.SetRecordNumber(c.record);
  u.SetMessagesRead(812);
  u.SetMessagesLeft(57);

  for (const ConferencePlan& conf : plan.conferences) {
    data.SetPointer(conf.number, conf.pointer);
    data.SetHostBit(HostField::kRegistered, conf.number, conf.registered);
    data.SetHostBit(HostField::kExpelled, conf.number, conf.expelled);
    // The scan bit follows registration: a conference the caller is registered in is also marked
    // for scanning.
    data.SetHostBit(HostField::kScan, conf.number, conf.registered);
    data.SetHostBit(HostField::kConferenceSysop, conf.number, conf.conferenceSysop);
    data.SetConferenceFlags(conf.number, conf.callerFlags);
  }
  data.tpa = CallerTpa(plan);
  // The same data goes to the host's store for this caller and to the node directory, in that
  // order.
  for (const std::string& dir : {HostCallerStore(kHomeDir, c.record), plan.nodeDir}) {
    if (!CreateUserFile(plan.fs, dir + "\\USERS.SYS", data)) return BoardFailure("cannot write " + dir + "\\USERS.SYS");
  }
  return Status::Ok();
}

// Builds USERS, USERS.INF and the name indexes from one list of users in a single pass, so that a
// record number means the same caller in each of them. The first two are written only when all
// users are done.
Status WriteHostUserFiles(const BoardPlan& plan) {
  const std::vector<HostUser> users = HostUsers(plan);
  const UserInfoLayout inf = InfLayoutFor(plan);
  // A generator of its own, derived from the seed, so the same options give the same users. The
  // draws happen in user order, so an added or removed draw changes the values of the users after
  // it.
  BoardRandom random = BoardRandom(plan.options.seed).Fork(7);

  // USERS: 400-byte records, name, level, record in USERS.INF.
  std::string usersFile;
  // USERS.INF: header, the application directory, one record per caller.
  std::vector<uint8_t> infFile = EncodeUserInfoHead(inf.header, inf.applications);

  std::map<char, std::vector<std::pair<std::string, uint16_t>>> index;  // first letter -> names
  for (size_t i = 0; i < users.size(); ++i) {
    const HostUser& user = users[i];
    // Records count from 1, so the sysop at position 0 is record 1. The number also serves as the
    // link from USERS to USERS.INF.
    const auto record = static_cast<uint16_t>(i + 1);
    std::string rec(kHostUserRecordSize, '\0');
    HostUserEntry entry;
    entry.name = user.name;
    entry.securityLevel = static_cast<uint8_t>(user.level);
    entry.infoRecord = record;
    entry.EncodeInto(reinterpret_cast<uint8_t*>(rec.data()));
    usersFile += rec;

    // Zeroed in full, because only the name and the door's area are filled in; the callback
    // application's area stays empty.
    std::vector<uint8_t> info(inf.header.recordSize, 0);
    le::PutChars(info.data(), kUserInfoNameSize, user.name);
    DoorArea area;
    area.conferences.assign(inf.ConferencePartSize(), 0);
    if (user.isCaller) {
      // The same function fills the record in USERS.SYS, and the flags per conference come from
      // the same plan, so the two files agree about the caller when a call starts.
      area.fixed = CallerTpa(plan);
      for (const ConferencePlan& c : plan.conferences)
        area.SetConferenceFlags(static_cast<size_t>(c.number), c.callerFlags);
    } else {
      area.fixed.bytes.assign(kUserTpaRecordSize, 0);
      // About six in ten of the other users have used the door and get counters and a last packet
      // up to 60 days old. The rest keep the zeros set above.
      if (random.Percent(60)) {
        UserTpaRecord& tpa = area.fixed;
        tpa.SetUsedDoor(true);
        tpa.SetNewFilesScan(random.Percent(50));
        tpa.SetPacketsReceived(static_cast<uint16_t>(random.Between(1, 80)));
        tpa.SetRepliesSent(static_cast<uint16_t>(random.Between(0, 30)));
        tpa.SetLastPacketTime(static_cast<uint32_t>(plan.now - random.Between(1, 60) * kDay));
        tpa.SetDefaultProtocol('Z');
        area.SetConferenceFlags(0, 0x07);
        area.SetConferenceFlags(1, 0x01);
      }
    }
    const std::vector<uint8_t> areaBytes = area.Bytes();
    // The copy must fit behind offset 234. It does because the record size was worked out from the
    // same layout that gives the conference part its size.
    std::copy(areaBytes.begin(), areaBytes.end(), info.begin() + *inf.doorAreaOffset);
    infFile.insert(infFile.end(), info.begin(), info.end());
    // Files the user under the first character of the name, so names must not be empty and must
    // already be in upper case to share one index.
    index[user.name[0]].emplace_back(user.name, record);
  }
  if (Status s = WriteDosFile(plan.fs, kHostUsers, usersFile); !s.ok()) return s;
  if (Status s = WriteDosFile(plan.fs, kHostUserInfo, std::string(infFile.begin(), infFile.end())); !s.ok()) return s;

  // PCBNDX.x: the names beginning with x, sorted, each with its record number.
  for (auto& [letter, names] : index) {
    // Sorts by name and, for equal names, by record number. Letters without a name have no entry
    // in the map and get no index file.
    std::sort(names.begin(), names.end());
    std::string bytes;
    for (const auto& [name, record] : names) {
      uint8_t rec[kNameIndexRecordSize];
      NameIndexEntry{record, name}.Encode(rec);
      bytes.append(reinterpret_cast<const char*>(rec), sizeof rec);
    }
    if (Status s = WriteDosFile(plan.fs, NameIndexFileName(kUserIndexDir, letter), bytes); !s.ok()) return s;
  }
  return Status::Ok();
}

// Creates the log with no entries, or empties one left by an earlier build in the same directory.
Status WriteCallerLog(const BoardPlan& plan) { return WriteDosFile(plan.fs, CallerLogName(plan), ""); }

}  // namespace tw::board
