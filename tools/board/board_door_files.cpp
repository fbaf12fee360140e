// The door's own files in the home directory: TARNWICK.DAT and TARNWICK.CFG.
#include "board/board_plan.h"
#include "shared/board_identity.h"
#include "shared/door_config.h"

namespace tw::board {

namespace {

struct ProtocolRow {
  const char* letter;
  const char* name;
  const char* send;
  const char* receive;
  const char* arq;
};
// Sorted by letter, as the manager stores them. Ymodem-G needs an
// error-correcting connection, so callers without one do not see it. The
// receivers run restricted (-R: no absolute names, no "..", no
// subdirectories or hidden files) and without -y, -E or -+, so whatever name
// a caller's sender gives, nothing lands outside the work directory and
// nothing there is overwritten, renamed or appended to.
constexpr ProtocolRow kProtocols[] = {
    {"Y", "Ymodem-G", "sb -k #F#", "rb -b -R", "Y"},
    {"Z", "Zmodem", "sz -b #F#", "rz -b -R", "N"},
};

// Items of the main board's bitmaps: the upload directory and directories 1
// and 2 (not 3); bulletins 1 to 3 (not 4).
constexpr uint8_t kMainFileSelection = 0x07;
constexpr uint8_t kMainBulletinSelection = 0x07;

}  // namespace

Status WriteDoorConfig(const BoardPlan& plan) {
  DoorConfig config;
  GeneralConfig& g = config.general;
  g.helpFilesDir = kHelpDir;
  g.newsFile = std::string(kDoorDir) + "TWNEWS";
  g.newUserFile = std::string(kDoorDir) + "TWNEWUSR";
  g.menuFile = std::string(kDoorDir) + "TWMENU";
  g.trashCanFile = std::string(kDoorDir) + "TWTCAN";
  g.localUploadsDir = kLocalUploads;
  g.localDownloadsDir = kLocalDownloads;
  g.packetStorageDir = kPacketStorage;
  g.workDrive = 2;  // C
  g.defaultMsgsPerConf = {50, 100, 150, 200};
  g.defaultMsgsPerPacket = {100, 300, 500, 1000};
  g.maxMsgsPerConf = {100, 200, 300, 500};
  g.maxMsgsPerPacket = {200, 500, 1000, 3000};
  g.repsForUploadCredit = 5;
  const ZipCommands zip = BoardZipCommands();
  g.archivers[0] = {"ZIP", plan.options.compressCommand.empty() ? kZipCompress : plan.options.compressCommand,
                    zip.uncompress};
  g.flags = kGeneralUploadAndGoodbye | kGeneralSaveUserPointers;

  for (const ConferencePlan& c : plan.conferences) {
    ConferenceConfig entry;
    entry.network = c.traits.network;
    entry.flagsAndDays = c.traits.doorFlags;
    entry.SetDaysToKeep(c.traits.daysToKeep);
    config.conferences.push_back(entry);
  }
  config.conferences[0].fileMapOffset = 0;
  config.conferences[0].fileMapLength = 1;
  config.conferences[0].bulletinMapOffset = 0;
  config.conferences[0].bulletinMapLength = 1;
  config.fileSelection = {kMainFileSelection};
  config.bulletinSelection = {kMainBulletinSelection};
  config.header.fileBlockSize = 1;
  config.header.bulletinBlockSize = 1;

  for (const ProtocolRow& p : kProtocols) {
    config.protocols.push_back({p.letter, p.name, p.send, p.receive, p.arq});
  }
  config.header.protocolCount = static_cast<uint8_t>(config.protocols.size());

  config.networks[0] = {"Local", "LO", "", {}};
  config.networks[1] = {
      kNetworkName, kNetworkCode, std::string(kBoardName) + " * " + kBoardCity + " * " + kBoardPhone, {}};
  config.header.networkCount = 2;

  std::vector<uint8_t> image = EncodeConfigFile(config);
  return WriteDosFile(plan.fs, std::string(kHomeDir) + kConfigFileName,
                      std::string_view(reinterpret_cast<const char*>(image.data()), image.size()));
}

Status WriteBoardIdentity(const BoardPlan& plan) {
  BoardIdentitySettings s;
  s.boardId = kBoardId;
  s.name = kBoardName;
  s.city = kBoardCity;
  s.phone = kBoardPhone;
  s.sysop = Capitalised(kSysopName);
  std::string text =
      "# TARNWICK.CFG of the Tarnwick demo board (docs/identity.md tells the keys)\n" + FormatBoardIdentityFile(s);
  return WriteDosFile(plan.fs, std::string(kHomeDir) + kBoardIdentityFileName, text);
}

}  // namespace tw::board
