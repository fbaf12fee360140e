// TARNWICK.DAT, the door's configuration: written by the manager, read by the
// door at every start-up.
//
// The file is a run of blocks without padding, every integer little-endian:
//
//   ConfigHeader        16 bytes
//   GeneralConfig       840 bytes
//   ConferenceConfig    conference count x 9
//   ProtocolEntry       protocol count x 132
//   NetworkEntry        network count x 102
//   file selection      file block size bytes
//   bulletin selection  bulletin block size bytes
//
// All lengths come from the header; texts are NUL-terminated inside fixed
// fields whose size includes the NUL.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"
#include "shared/failure.h"

namespace tw {

inline constexpr char kConfigFileName[] = "TARNWICK.DAT";
inline constexpr char kConfigOpenFailure[] = "Error Opening TARNWICK.DAT!\nReturning to BBS...\n\n";

inline constexpr size_t kConfigHeaderSize = 16;
inline constexpr size_t kGeneralConfigSize = 840;
inline constexpr size_t kConferenceConfigSize = 9;
inline constexpr size_t kProtocolEntrySize = 132;
inline constexpr size_t kNetworkEntrySize = 102;

inline constexpr size_t kMaxProtocols = 20;                 // the protocol editor's slots
inline constexpr size_t kManagerProtocolSlots = 30;         // what the manager allocates
inline constexpr size_t kNetworkSlots = 64;                 // both programs
inline constexpr size_t kManagerSelectionBlockSize = 1000;  // the manager's minimum per block

// Who loads the file: the door keeps exactly what is stored, the manager
// keeps room to edit.
enum class ConfigUser { kDoor, kManager };

// ---------------------------------------------------------------------------
// ConfigHeader (16 bytes)
//   0 u16 general size (840)     4 u8 protocol count    6 u16 bulletin block size
//   2 u16 conference count       5 u8 network count     8 u16 file block size
//  10 6 bytes reserved
struct ConfigHeader {
  uint16_t generalSize = kGeneralConfigSize;
  uint16_t conferenceCount = 0;
  uint8_t protocolCount = 0;
  uint8_t networkCount = 0;
  uint16_t bulletinBlockSize = 0;
  uint16_t fileBlockSize = 0;
  std::array<uint8_t, 6> reserved{};
};
static_assert(kConfigHeaderSize == 16);
ConfigHeader DecodeConfigHeader(const std::array<uint8_t, kConfigHeaderSize>& bytes);
std::array<uint8_t, kConfigHeaderSize> EncodeConfigHeader(const ConfigHeader& header);

// ---------------------------------------------------------------------------
// GeneralConfig (840 bytes)
//     0 32 help files directory          288 u16     work drive (0 = A)
//    32 32 NEWS file                     290 u16 x 4 default messages per conference
//    64 32 NEWUSER file                  298 u16 x 4 default messages per packet
//    96 32 MENU file                     306 u16 x 4 maximum messages per conference
//   128 32 TCAN file                     314 u16 x 4 maximum messages per packet
//   160 32 local uploads directory       322 u16     replies for upload credit (0 = none)
//   192 32 local downloads directory     324 26 x 4  compression method names
//   224 32 offline packet storage        428 51 x 4  compress command lines
//   256 32 reserved                      632 51 x 4  uncompress command lines
//                                        836 2 reserved, 838 u8 flags, 839 1 reserved
// The four speed columns are 300, 1200, 2400 and 9600 and up.
inline constexpr size_t kConfigPathField = 32;
inline constexpr size_t kArchiverNameField = 26;
inline constexpr size_t kArchiverCommandField = 51;
inline constexpr size_t kArchiverSlots = 4;
inline constexpr size_t kSpeedColumns = 4;

inline constexpr uint8_t kGeneralUploadAndGoodbye = 0x01;
inline constexpr uint8_t kGeneralSaveNetPointers = 0x04;
inline constexpr uint8_t kGeneralSaveUserPointers = 0x08;

// One compression method; method 1 (slot 0) is the default.
struct ArchiverSlot {
  std::string name;               // up to 25 characters
  std::string compressCommand;    // up to 50
  std::string uncompressCommand;  // up to 50
};

struct GeneralConfig {
  std::string helpFilesDir;
  std::string newsFile;
  std::string newUserFile;
  std::string menuFile;
  std::string trashCanFile;
  std::string localUploadsDir;
  std::string localDownloadsDir;
  std::string packetStorageDir;
  std::array<uint8_t, kConfigPathField> reservedPath{};
  uint16_t workDrive = 0;
  std::array<uint16_t, kSpeedColumns> defaultMsgsPerConf{};
  std::array<uint16_t, kSpeedColumns> defaultMsgsPerPacket{};
  std::array<uint16_t, kSpeedColumns> maxMsgsPerConf{};
  std::array<uint16_t, kSpeedColumns> maxMsgsPerPacket{};
  uint16_t repsForUploadCredit = 0;
  std::array<ArchiverSlot, kArchiverSlots> archivers;
  std::array<uint8_t, 2> reserved836{};
  uint8_t flags = 0;
  uint8_t reserved839 = 0;

  bool AllowUploadAndGoodbye() const { return (flags & kGeneralUploadAndGoodbye) != 0; }
  bool SaveNetPointerFiles() const { return (flags & kGeneralSaveNetPointers) != 0; }
  bool SaveUserPointerFiles() const { return (flags & kGeneralSaveUserPointers) != 0; }
};
static_assert(kGeneralConfigSize == 8 * kConfigPathField + kConfigPathField + 2 + 4 * kSpeedColumns * 2 + 2 +
                                        kArchiverSlots * (kArchiverNameField + 2 * kArchiverCommandField) + 4);
GeneralConfig DecodeGeneralConfig(const std::array<uint8_t, kGeneralConfigSize>& bytes);
std::array<uint8_t, kGeneralConfigSize> EncodeGeneralConfig(const GeneralConfig& general);

// ---------------------------------------------------------------------------
// ConferenceConfig (9 bytes), entry n for conference n
//   0 u8 network   1 u16 bulletin map offset   3 u8 bulletin map length
//   4 u16 file map offset   6 u8 file map length
//   7 u16 bits 0-5 flags, bits 6-13 days to keep duplicate records, 14-15 kept as found
inline constexpr uint16_t kConfForce = 0x01;               // F
inline constexpr uint16_t kConfNewUser = 0x02;             // N
inline constexpr uint16_t kConfIgnoreEcho = 0x04;          // E
inline constexpr uint16_t kConfIgnoreRegistration = 0x08;  // P
// Y works the other way round: the bit set means only-your-mail cannot be chosen.
inline constexpr uint16_t kConfNoYourMail = 0x10;
inline constexpr uint16_t kConfCheckDupes = 0x20;  // D
inline constexpr uint16_t kConfFlagMask = 0x3F;

struct ConferenceConfig {
  uint8_t network = 0;
  uint16_t bulletinMapOffset = 0;
  uint8_t bulletinMapLength = 0;
  uint16_t fileMapOffset = 0;
  uint8_t fileMapLength = 0;
  uint16_t flagsAndDays = 0;

  bool Flag(uint16_t bit) const { return (flagsAndDays & bit) != 0; }
  void SetFlag(uint16_t bit, bool on);
  bool ForceConference() const { return Flag(kConfForce); }
  bool NewUserConference() const { return Flag(kConfNewUser); }
  bool IgnoreEcho() const { return Flag(kConfIgnoreEcho); }
  bool IgnoreRegistration() const { return Flag(kConfIgnoreRegistration); }
  bool YourMailAllowed() const { return !Flag(kConfNoYourMail); }
  bool CheckDupes() const { return Flag(kConfCheckDupes); }
  int DaysToKeep() const { return (flagsAndDays >> 6) & 0xFF; }
  void SetDaysToKeep(int days);  // stores the low 8 bits

  bool operator==(const ConferenceConfig&) const = default;
};
static_assert(kConferenceConfigSize == 9);
ConferenceConfig DecodeConferenceConfig(const std::array<uint8_t, kConferenceConfigSize>& bytes);
std::array<uint8_t, kConferenceConfigSize> EncodeConferenceConfig(const ConferenceConfig& conf);

// ---------------------------------------------------------------------------
// ProtocolEntry (132 bytes)
//   0 2 letter (empty = unused slot)   2 26 name   28 51 transmit command
//   79 51 receive command              130 2 ARQ required, "Y" or "N"
inline constexpr size_t kProtocolLetterField = 2;
inline constexpr size_t kProtocolNameField = 26;
inline constexpr size_t kProtocolCommandField = 51;
inline constexpr size_t kProtocolArqField = 2;

struct ProtocolEntry {
  std::string letter;
  std::string name;
  std::string transmitCommand;
  std::string receiveCommand;
  std::string arq;

  bool Unused() const { return letter.empty(); }
  bool NeedsArq() const { return arq == "Y"; }
  bool operator==(const ProtocolEntry&) const = default;
};
static_assert(kProtocolEntrySize ==
              kProtocolLetterField + kProtocolNameField + 2 * kProtocolCommandField + kProtocolArqField);
ProtocolEntry DecodeProtocolEntry(const std::array<uint8_t, kProtocolEntrySize>& bytes);
std::array<uint8_t, kProtocolEntrySize> EncodeProtocolEntry(const ProtocolEntry& entry);

// ---------------------------------------------------------------------------
// NetworkEntry (102 bytes)
//   0 16 name   16 3 code   19 69 tagline   88 14 reserved
inline constexpr size_t kNetworkNameField = 16;
inline constexpr size_t kNetworkCodeField = 3;
inline constexpr size_t kNetworkTaglineField = 69;

struct NetworkEntry {
  std::string name;
  std::string code;
  std::string tagline;
  std::array<uint8_t, 14> reserved{};

  bool operator==(const NetworkEntry&) const = default;
};
static_assert(kNetworkEntrySize == kNetworkNameField + kNetworkCodeField + kNetworkTaglineField + 14);
NetworkEntry DecodeNetworkEntry(const std::array<uint8_t, kNetworkEntrySize>& bytes);
std::array<uint8_t, kNetworkEntrySize> EncodeNetworkEntry(const NetworkEntry& entry);

// ---------------------------------------------------------------------------
// The configuration in memory.
//
// After loading, the header's counts describe the tables: conferenceCount is
// the size of `conferences` (at least the host's highest conference + 1),
// protocolCount the used slots of `protocols` (at most 20), networkCount the
// used slots of `networks` (1 to 64); the block sizes are the used lengths of
// the two selection blocks.
struct DoorConfig {
  ConfigHeader header;
  GeneralConfig general;
  std::vector<ConferenceConfig> conferences;
  std::vector<ProtocolEntry> protocols;  // door: the stored entries; manager: 30 slots
  std::array<NetworkEntry, kNetworkSlots> networks;
  std::vector<uint8_t> fileSelection;      // door: the stored size; manager: at least 1000 bytes
  std::vector<uint8_t> bulletinSelection;  // likewise
  std::string path;                        // DOS path the file was loaded from
  ConfigUser loadedBy = ConfigUser::kDoor;

  // The entry of conference n; a conference past the table has the zero entry.
  ConferenceConfig ConferenceFor(size_t n) const;

  // Item k of a conference's bitmap: bit k mod 8 of byte k div 8. Anything
  // outside the conference's map or outside the block is not selected.
  // File item 0 is the upload directory, items 1.. the directory list.
  bool FileDirectorySelected(size_t conference, size_t item) const;
  bool BulletinSelected(size_t conference, size_t item) const;

  // The configuration selects at least one file directory / bulletin in
  // some conference (the door's F and B commands exist only then).
  bool AnyFileDirectories() const;
  bool AnyBulletins() const;
};

// Configuration found by the lookup, opened read-write and shared.
struct FoundConfig {
  std::string path;
  DosFile file;
};

// "TARNWICK.DAT" in the current directory, then in the directory of homePath
// (PCBOARD.DAT line 29). The door takes a write-protected file read-only.
std::optional<FoundConfig> FindConfigFile(const DosFileSystem& fs, const std::string& homePath,
                                          ConfigUser who = ConfigUser::kManager);

// Lookup and load. highestConference is PCBOARD.DAT line 108. The door gets
// kConfigOpenFailure (exit 255) when no file is found; the manager creates one.
Status LoadConfig(const DosFileSystem& fs, const std::string& homePath, unsigned highestConference, ConfigUser who,
                  DoorConfig& out);

// Loads an already opened configuration file. A short file leaves zeros.
void LoadConfigFile(DosFile& file, const std::string& path, unsigned highestConference, ConfigUser who,
                    DoorConfig& out);

// Manager: makes TARNWICK.DAT in the current directory (header with general
// size 840, then 840 zero bytes) and loads it.
Status CreateConfig(const DosFileSystem& fs, unsigned highestConference, DoorConfig& out);

// Manager: writes every block in order as the new contents of the file it
// was loaded from (the file then ends at its last block). The new file is
// written beside the old one and renamed over it (file_replace.h), so a door
// starting meanwhile reads the old configuration or the new one, whole. A
// failure says why, and the old file is untouched. Counts larger than the
// tables they describe are written as the tables' sizes.
Status SaveConfig(const DosFileSystem& fs, DoorConfig& config);

// The whole file image as SaveConfig writes it (tests and the demo-board builder).
std::vector<uint8_t> EncodeConfigFile(DoorConfig& config);

// Manager, when the protocol editor is left: trims the texts of the first 20
// slots, clears every slot without a letter, sets the protocol count to the
// slots with a letter and sorts the slots by letter, empty slots last.
void NormaliseProtocolTable(DoorConfig& config);

}  // namespace tw
