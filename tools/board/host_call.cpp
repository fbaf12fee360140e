#include "board/host_call.h"

#include <algorithm>

#include "platform/clock.h"
#include "shared/host_config.h"
#include "shared/host_users.h"
#include "shared/user_file.h"
#include "shared/user_info_file.h"

namespace tw {

namespace {

struct CallerRecords {
  HostUserData sys;
  UserInfoFile info;
  uint32_t infoRecord = 0;
  DoorArea area;
};

Status Fail(const std::string& what) { return Failure{what + "\n"}; }

Status OpenCaller(const DosFileSystem& fs, const std::string& nodeDosDir, CallerRecords& c) {
  HostConfig host;
  if (Status s = ReadHostConfig(fs, host); !s.ok()) return s;
  if (Status s = ReadUserFile(fs, nodeDosDir, c.sys); !s.ok()) return s;
  HostUserFile users;
  if (!users.Open(fs, host.homePath)) return Fail("cannot open " + host.homePath);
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
  DoorArea folded = c.area;
  std::copy_n(c.sys.tpa.bytes.begin(), std::min(c.sys.tpa.bytes.size(), folded.fixed.bytes.size()),
              folded.fixed.bytes.begin());
  for (int conf = 0; conf < c.sys.header.conferenceAreas; ++conf) {
    folded.SetConferenceFlags(static_cast<size_t>(conf), c.sys.ConferenceFlags(conf));
  }
  SystemClock clock;
  DoorAreaSaveResult r = c.info.SaveDoorArea(c.infoRecord, c.area, folded, clock, 10);
  if (r.outcome != DoorAreaSave::kSaved && r.outcome != DoorAreaSave::kUnchanged) {
    return Fail("cannot write the caller's door record");
  }
  return Status::Ok();
}

}  // namespace tw
