#include "board/host_call.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "board/board_plan.h"

#include "platform/clock.h"
#include "platform/dos_file.h"
#include "shared/config_lookup.h"
#include "shared/drop_file.h"
#include "shared/host_config.h"
#include "shared/host_users.h"
#include "shared/user_file.h"
#include "shared/user_info_file.h"

namespace tw {

namespace {

// Holds the caller's door data twice: sys as USERS.SYS has it, area as the user info file has it.
// The two directions of copying differ only in which one is the source.
struct CallerRecords {
  HostUserData sys;
  UserInfoFile info;
  uint32_t infoRecord = 0;
  DoorArea area;
};

Status Fail(const std::string& what) { return Failure{what + "\n"}; }

// Follows a chain: the record number in USERS.SYS finds the host user record, whose infoRecord
// finds the door area.
Status OpenCaller(const DosFileSystem& fs, const std::string& nodeDosDir, CallerRecords& c) {
  HostConfig host;
  if (Status s = ReadHostConfig(fs, host); !s.ok()) return s;
  if (Status s = ReadUserFile(fs, nodeDosDir, c.sys); !s.ok()) return s;
  HostUserFile users;
  if (!users.Open(fs, host.homePath)) return Fail("cannot open " + host.homePath);
  // Record numbers count from 1 and Read counts from 0, so record 1 is read at index 0. A 0 let
  // through here would wrap to a huge unsigned index.
  if (c.sys.header.recordNumber < 1) return Fail("USERS.SYS names no caller");
  std::optional<HostUserEntry> user = users.Read(static_cast<uint64_t>(c.sys.header.recordNumber) - 1);
  if (!user) return Fail("no record " + std::to_string(c.sys.header.recordNumber) + " in " + host.homePath);
  if (Status s = UserInfoFile::Open(fs, host.userInfoFile, c.info); !s.ok()) return s;
  c.infoRecord = user->infoRecord;
  std::optional<DoorArea> area = c.info.ReadDoorArea(c.infoRecord);
  if (!area) return Fail("no door record for the caller in " + host.userInfoFile);
  c.area = *area;
  return Status::Ok();
}

}  // namespace

Status HostPrepareNextCall(const DosFileSystem& fs, const std::string& nodeDosDir) {
  CallerRecords c;
  if (Status s = OpenCaller(fs, nodeDosDir, c); !s.ok()) return s;
  // Copies only as many bytes as both areas hold; a longer tpa keeps its remaining bytes as read.
  std::copy_n(c.area.fixed.bytes.begin(), std::min(c.area.fixed.bytes.size(), c.sys.tpa.bytes.size()),
              c.sys.tpa.bytes.begin());
  for (int conf = 0; conf < c.sys.header.conferenceAreas; ++conf) {
    c.sys.SetConferenceFlags(conf, c.area.ConferenceFlags(static_cast<size_t>(conf)));
  }
  if (!CreateUserFile(fs, nodeDosDir + "\\USERS.SYS", c.sys)) return Fail("cannot write USERS.SYS");
  return Status::Ok();
}

Status HostFoldCallBack(const DosFileSystem& fs, const std::string& nodeDosDir) {
  CallerRecords c;
  if (Status s = OpenCaller(fs, nodeDosDir, c); !s.ok()) return s;
  // Starts from the stored area, so bytes and conferences that USERS.SYS does not cover survive
  // the save.
  DoorArea folded = c.area;
  std::copy_n(c.sys.tpa.bytes.begin(), std::min(c.sys.tpa.bytes.size(), folded.fixed.bytes.size()),
              folded.fixed.bytes.begin());
  for (int conf = 0; conf < c.sys.header.conferenceAreas; ++conf) {
    folded.SetConferenceFlags(static_cast<size_t>(conf), c.sys.ConferenceFlags(conf));
  }
  SystemClock clock;
  DoorAreaSaveResult r = c.info.SaveDoorArea(c.infoRecord, c.area, folded, clock, 10);
  // kUnchanged is a success too: a call may leave the door data as it was.
  if (r.outcome != DoorAreaSave::kSaved && r.outcome != DoorAreaSave::kUnchanged) {
    return Fail("cannot write the caller's door record");
  }
  return Status::Ok();
}

std::string HostCallerStore(std::string_view homeDosDir, int record) {
  char name[16];
  std::snprintf(name, sizeof name, "U%04d", record);
  return std::string(homeDosDir) + "HOST\\" + name;
}

// Only the last path component counts: C:\PCB\NODE1 gives C:\PCB\HOST\NODE1. A trailing backslash
// on nodeDosDir would leave the node name empty.
std::string HostNodeStore(std::string_view homeDosDir, std::string_view nodeDosDir) {
  size_t slash = nodeDosDir.find_last_of('\\');
  std::string_view node = slash == std::string_view::npos ? nodeDosDir : nodeDosDir.substr(slash + 1);
  return std::string(homeDosDir) + "HOST\\" + std::string(node);
}

Status HostFoldBack(const DosFileSystem& fs, const std::string& nodeDosDir, bool& folded) {
  folded = false;
  HostConfig host;
  if (Status s = ReadHostConfig(fs, host); !s.ok()) return s;
  HostUserData sys;
  if (Status s = ReadUserFile(fs, nodeDosDir, sys); !s.ok()) return s;
  // A zero mark means there is nothing to fold: the result is Ok with folded still false.
  if (sys.header.updated == 0) return Status::Ok();
  if (sys.header.recordNumber < 1) return Fail("USERS.SYS names no caller");
  // Cleared only in the stored copy; the node's own USERS.SYS keeps its mark.
  sys.header.updated = 0;
  const std::string store = HostCallerStore(HomeDirectoryOf(host.homePath), sys.header.recordNumber) + "\\USERS.SYS";
  if (!CreateUserFile(fs, store, sys)) return Fail("cannot write " + store);
  if (Status s = HostFoldCallBack(fs, nodeDosDir); !s.ok()) return s;
  folded = true;
  return Status::Ok();
}

Status HostStartNextCall(const DosFileSystem& fs, const std::string& nodeDosDir, int64_t now, bool guestOnly) {
  namespace f = drop_field;
  HostConfig host;
  if (Status s = ReadHostConfig(fs, host); !s.ok()) return s;
  const std::string home = HomeDirectoryOf(host.homePath);
  const std::string dropStore = HostNodeStore(home, nodeDosDir) + "\\PCBOARD.SYS";
  HostDropFile drop;
  {
    DosFile file = DosFile::Open(fs, dropStore, kOpenRead);
    if (!file || file.ReadFully(drop.bytes.data(), drop.bytes.size()) != static_cast<int64_t>(drop.bytes.size())) {
      return Fail("cannot read " + dropStore);
    }
  }
  if (guestOnly && drop.RecordNumber() <= 1) return Fail("the node's caller is the sysop, not a guest");

  // USERS.SYS first, so that a refused guest leaves no drop file a door would take.
  HostUserData sys;
  if (Status s = ReadUserFile(fs, HostCallerStore(home, drop.RecordNumber()), sys); !s.ok()) return s;
  sys.header.updated = 0;
  if (!CreateUserFile(fs, nodeDosDir + "\\USERS.SYS", sys)) return Fail("cannot write USERS.SYS");
  // Reads USERS.SYS back from the node directory, so the file must be written before this call.
  if (Status s = HostPrepareNextCall(fs, nodeDosDir); !s.ok()) return s;
  if (guestOnly) {
    // The network sysop flag is tested on the file read afresh, because the door record's data
    // went into the file and not into this sys.
    if (Status s = ReadUserFile(fs, nodeDosDir, sys); !s.ok()) return s;
    if (sys.tpa.NetSysop()) return Fail("the node's caller is a network sysop, not a guest");
  }

  const board::Moment at = board::MomentAt(now);
  // Minutes since midnight: 13:05 is stored as 785, at most 1439.
  drop.SetU16(f::kLogonMinute, static_cast<uint16_t>(at.hour * 60 + at.minute));
  drop.SetText(f::kLogonTime, f::kLogonTimeSize, board::ClockText(now));
  return board::WriteDosFile(fs, nodeDosDir + "\\PCBOARD.SYS",
                             std::string_view(reinterpret_cast<const char*>(drop.bytes.data()), drop.bytes.size()));
}

}  // namespace tw
