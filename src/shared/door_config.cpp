/*
 * Turns the binary configuration file into a DoorConfig and back. FindConfigFile yields an open
 * file, LoadConfigFile walks it from front to back (header, general settings, conferences,
 * protocols, networks, file selections, bulletin selections), and EncodeConfigFile emits the
 * blocks in the same order for SaveConfig to put in place. Block positions are not stored: each
 * follows from the counts and sizes in the header, so header and tables must agree before anything
 * is written. After protocols are edited, NormaliseProtocolTable has to run before SaveConfig,
 * because saving lowers a protocol count that is too high but does not raise one.
 */
#include "shared/door_config.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/file_replace.h"
#include "platform/text.h"
#include "shared/config_lookup.h"
#include "shared/le.h"

namespace tw {

namespace {

// GeneralConfig offsets.
constexpr size_t kOffHelpDir = 0;
constexpr size_t kOffNewsFile = 32;
constexpr size_t kOffNewUserFile = 64;
constexpr size_t kOffMenuFile = 96;
constexpr size_t kOffTrashCanFile = 128;
constexpr size_t kOffLocalUploads = 160;
constexpr size_t kOffLocalDownloads = 192;
constexpr size_t kOffPacketStorage = 224;
constexpr size_t kOffReservedPath = 256;
constexpr size_t kOffWorkDrive = 288;
constexpr size_t kOffDefaultPerConf = 290;
constexpr size_t kOffDefaultPerPacket = 298;
constexpr size_t kOffMaxPerConf = 306;
constexpr size_t kOffMaxPerPacket = 314;
constexpr size_t kOffUploadCredit = 322;
constexpr size_t kOffArchiverNames = 324;
constexpr size_t kOffCompressCommands = 428;
constexpr size_t kOffUncompressCommands = 632;
constexpr size_t kOffReserved836 = 836;
constexpr size_t kOffFlags = 838;
constexpr size_t kOffReserved839 = 839;
// These checks tie the literal offsets to the slot count and field widths: 324 + 104 = 428, 428 +
// 204 = 632, 632 + 204 = 836. Changing a width without moving the offsets behind it stops the
// build instead of shifting fields in existing files.
static_assert(kOffCompressCommands == kOffArchiverNames + kArchiverSlots * kArchiverNameField);
static_assert(kOffUncompressCommands == kOffCompressCommands + kArchiverSlots * kArchiverCommandField);
static_assert(kOffReserved836 == kOffUncompressCommands + kArchiverSlots * kArchiverCommandField);
static_assert(kOffReserved839 + 1 == kGeneralConfigSize);

// ProtocolEntry offsets.
constexpr size_t kOffProtoLetter = 0;
constexpr size_t kOffProtoName = 2;
constexpr size_t kOffProtoTransmit = 28;
constexpr size_t kOffProtoReceive = 79;
constexpr size_t kOffProtoArq = 130;
static_assert(kOffProtoArq + kProtocolArqField == kProtocolEntrySize);

// NetworkEntry offsets.
constexpr size_t kOffNetName = 0;
constexpr size_t kOffNetCode = 16;
constexpr size_t kOffNetTagline = 19;
constexpr size_t kOffNetReserved = 88;
static_assert(kOffNetReserved + 14 == kNetworkEntrySize);

void ReadU16s(const uint8_t* p, std::array<uint16_t, kSpeedColumns>& out) {
  for (size_t i = 0; i < out.size(); ++i) out[i] = le::U16(p + 2 * i);
}
void WriteU16s(uint8_t* p, const std::array<uint16_t, kSpeedColumns>& in) {
  for (size_t i = 0; i < in.size(); ++i) le::PutU16(p + 2 * i, in[i]);
}

// Reads size bytes at offset into dest; what the file does not have stays zero.
void ReadAt(DosFile& file, uint64_t offset, uint8_t* dest, size_t size) {
  // Neither a failed seek nor a short read is reported. The caller must pass a zeroed dest, which
  // is what lets a truncated file load with zero fields.
  if (size == 0 || !file.Seek(static_cast<int64_t>(offset))) return;
  file.ReadFully(dest, size);
}

template <size_t N>
std::array<uint8_t, N> Slice(const std::vector<uint8_t>& bytes, size_t offset) {
  // There is no bounds check: offset + N must lie within bytes. The callers ensure it by sizing
  // the buffer as count times N before they loop over count.
  std::array<uint8_t, N> out{};
  std::memcpy(out.data(), bytes.data() + offset, N);
  return out;
}

// A conference's map inside a selection block, cut to what the block holds.
bool MapBit(const std::vector<uint8_t>& block, size_t mapOffset, size_t mapLength, size_t item) {
  // Items are numbered from 0, lowest bit first: item 10 is bit 2 of byte 1. The map length is in
  // bytes, so its largest value of 255 covers 2040 items; an item past the map or past the block
  // reads as not selected.
  size_t byte = item / 8;
  if (byte >= mapLength) return false;
  size_t at = mapOffset + byte;
  if (at >= block.size()) return false;
  return (block[at] >> (item % 8)) & 1;
}

// Works on whole bytes, so one set bit anywhere in the map is enough. A map that runs past the end
// of the block is judged by the part inside it, and a zero-length map has no bits.
bool MapHasAnyBit(const std::vector<uint8_t>& block, size_t mapOffset, size_t mapLength) {
  for (size_t i = 0; i < mapLength; ++i) {
    size_t at = mapOffset + i;
    if (at >= block.size()) return false;
    if (block[at] != 0) return true;
  }
  return false;
}

// Brings the header's counts in line with the tables they describe.
void SyncHeaderCounts(DoorConfig& c) {
  // Only the conference count is taken straight from its table and can go up. The other counts and
  // sizes are merely capped, so code that adds protocols or networks or uses more of a selection
  // block must raise the header field itself, or the additions are left out of the saved file.
  c.header.conferenceCount = static_cast<uint16_t>(std::min<size_t>(c.conferences.size(), 0xFFFF));
  c.header.protocolCount =
      static_cast<uint8_t>(std::min<size_t>({c.header.protocolCount, c.protocols.size(), kMaxProtocols}));
  c.header.networkCount = static_cast<uint8_t>(std::min<size_t>(c.header.networkCount, kNetworkSlots));
  c.header.fileBlockSize = static_cast<uint16_t>(std::min<size_t>(c.header.fileBlockSize, c.fileSelection.size()));
  c.header.bulletinBlockSize =
      static_cast<uint16_t>(std::min<size_t>(c.header.bulletinBlockSize, c.bulletinSelection.size()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Codecs

ConfigHeader DecodeConfigHeader(const std::array<uint8_t, kConfigHeaderSize>& b) {
  ConfigHeader h;
  h.generalSize = le::U16(&b[0]);
  h.conferenceCount = le::U16(&b[2]);
  h.protocolCount = le::U8(&b[4]);
  h.networkCount = le::U8(&b[5]);
  // The bulletin size comes before the file size here, although the file block comes first in the
  // body of the file. Swapping either order would make both blocks load from the wrong place.
  h.bulletinBlockSize = le::U16(&b[6]);
  h.fileBlockSize = le::U16(&b[8]);
  std::memcpy(h.reserved.data(), &b[10], h.reserved.size());
  return h;
}

std::array<uint8_t, kConfigHeaderSize> EncodeConfigHeader(const ConfigHeader& h) {
  std::array<uint8_t, kConfigHeaderSize> b{};
  le::PutU16(&b[0], h.generalSize);
  le::PutU16(&b[2], h.conferenceCount);
  le::PutU8(&b[4], h.protocolCount);
  le::PutU8(&b[5], h.networkCount);
  le::PutU16(&b[6], h.bulletinBlockSize);
  le::PutU16(&b[8], h.fileBlockSize);
  std::memcpy(&b[10], h.reserved.data(), h.reserved.size());
  return b;
}

GeneralConfig DecodeGeneralConfig(const std::array<uint8_t, kGeneralConfigSize>& b) {
  GeneralConfig g;
  const uint8_t* p = b.data();
  g.helpFilesDir = le::CString(p + kOffHelpDir, kConfigPathField);
  g.newsFile = le::CString(p + kOffNewsFile, kConfigPathField);
  g.newUserFile = le::CString(p + kOffNewUserFile, kConfigPathField);
  g.menuFile = le::CString(p + kOffMenuFile, kConfigPathField);
  g.trashCanFile = le::CString(p + kOffTrashCanFile, kConfigPathField);
  g.localUploadsDir = le::CString(p + kOffLocalUploads, kConfigPathField);
  g.localDownloadsDir = le::CString(p + kOffLocalDownloads, kConfigPathField);
  g.packetStorageDir = le::CString(p + kOffPacketStorage, kConfigPathField);
  // Reserved bytes are carried through unchanged, here and in the other codecs, so that loading
  // and saving does not wipe what the file held in them.
  std::memcpy(g.reservedPath.data(), p + kOffReservedPath, g.reservedPath.size());
  g.workDrive = le::U16(p + kOffWorkDrive);
  ReadU16s(p + kOffDefaultPerConf, g.defaultMsgsPerConf);
  ReadU16s(p + kOffDefaultPerPacket, g.defaultMsgsPerPacket);
  ReadU16s(p + kOffMaxPerConf, g.maxMsgsPerConf);
  ReadU16s(p + kOffMaxPerPacket, g.maxMsgsPerPacket);
  g.repsForUploadCredit = le::U16(p + kOffUploadCredit);
  // The file holds three parallel arrays: all names, then all compress commands, then all
  // uncompress commands. Entry i of each belongs to the same archiver.
  for (size_t i = 0; i < kArchiverSlots; ++i) {
    g.archivers[i].name = le::CString(p + kOffArchiverNames + i * kArchiverNameField, kArchiverNameField);
    g.archivers[i].compressCommand =
        le::CString(p + kOffCompressCommands + i * kArchiverCommandField, kArchiverCommandField);
    g.archivers[i].uncompressCommand =
        le::CString(p + kOffUncompressCommands + i * kArchiverCommandField, kArchiverCommandField);
  }
  std::memcpy(g.reserved836.data(), p + kOffReserved836, g.reserved836.size());
  g.flags = le::U8(p + kOffFlags);
  g.reserved839 = le::U8(p + kOffReserved839);
  return g;
}

std::array<uint8_t, kGeneralConfigSize> EncodeGeneralConfig(const GeneralConfig& g) {
  std::array<uint8_t, kGeneralConfigSize> b{};
  uint8_t* p = b.data();
  le::PutCString(p + kOffHelpDir, kConfigPathField, g.helpFilesDir);
  le::PutCString(p + kOffNewsFile, kConfigPathField, g.newsFile);
  le::PutCString(p + kOffNewUserFile, kConfigPathField, g.newUserFile);
  le::PutCString(p + kOffMenuFile, kConfigPathField, g.menuFile);
  le::PutCString(p + kOffTrashCanFile, kConfigPathField, g.trashCanFile);
  le::PutCString(p + kOffLocalUploads, kConfigPathField, g.localUploadsDir);
  le::PutCString(p + kOffLocalDownloads, kConfigPathField, g.localDownloadsDir);
  le::PutCString(p + kOffPacketStorage, kConfigPathField, g.packetStorageDir);
  std::memcpy(p + kOffReservedPath, g.reservedPath.data(), g.reservedPath.size());
  le::PutU16(p + kOffWorkDrive, g.workDrive);
  WriteU16s(p + kOffDefaultPerConf, g.defaultMsgsPerConf);
  WriteU16s(p + kOffDefaultPerPacket, g.defaultMsgsPerPacket);
  WriteU16s(p + kOffMaxPerConf, g.maxMsgsPerConf);
  WriteU16s(p + kOffMaxPerPacket, g.maxMsgsPerPacket);
  le::PutU16(p + kOffUploadCredit, g.repsForUploadCredit);
  for (size_t i = 0; i < kArchiverSlots; ++i) {
    le::PutCString(p + kOffArchiverNames + i * kArchiverNameField, kArchiverNameField, g.archivers[i].name);
    le::PutCString(p + kOffCompressCommands + i * kArchiverCommandField, kArchiverCommandField,
                   g.archivers[i].compressCommand);
    le::PutCString(p + kOffUncompressCommands + i * kArchiverCommandField, kArchiverCommandField,
                   g.archivers[i].uncompressCommand);
  }
  std::memcpy(p + kOffReserved836, g.reserved836.data(), g.reserved836.size());
  le::PutU8(p + kOffFlags, g.flags);
  le::PutU8(p + kOffReserved839, g.reserved839);
  return b;
}

// The mask keeps a stray bit from reaching the days field, which shares this 16-bit word with the
// flags.
void ConferenceConfig::SetFlag(uint16_t bit, bool on) {
  bit &= kConfFlagMask;
  flagsAndDays = static_cast<uint16_t>(on ? (flagsAndDays | bit) : (flagsAndDays & ~bit));
}

// The days occupy bits 6 to 13, and the bits on both sides are kept. For example, 30 days is
// stored as 30 << 6 = 1920. Only the low eight bits of the argument count, so 256 is stored as 0.
void ConferenceConfig::SetDaysToKeep(int days) {
  uint16_t field = static_cast<uint16_t>((days & 0xFF) << 6);
  flagsAndDays = static_cast<uint16_t>((flagsAndDays & ~(0xFF << 6)) | field);
}

// The fields are packed without padding, with 16-bit values at offsets 1, 4 and 7. That is why
// they are picked out one by one rather than copied over a struct.
ConferenceConfig DecodeConferenceConfig(const std::array<uint8_t, kConferenceConfigSize>& b) {
  ConferenceConfig c;
  c.network = le::U8(&b[0]);
  c.bulletinMapOffset = le::U16(&b[1]);
  c.bulletinMapLength = le::U8(&b[3]);
  c.fileMapOffset = le::U16(&b[4]);
  c.fileMapLength = le::U8(&b[6]);
  c.flagsAndDays = le::U16(&b[7]);
  return c;
}

std::array<uint8_t, kConferenceConfigSize> EncodeConferenceConfig(const ConferenceConfig& c) {
  std::array<uint8_t, kConferenceConfigSize> b{};
  le::PutU8(&b[0], c.network);
  le::PutU16(&b[1], c.bulletinMapOffset);
  le::PutU8(&b[3], c.bulletinMapLength);
  le::PutU16(&b[4], c.fileMapOffset);
  le::PutU8(&b[6], c.fileMapLength);
  le::PutU16(&b[7], c.flagsAndDays);
  return b;
}

ProtocolEntry DecodeProtocolEntry(const std::array<uint8_t, kProtocolEntrySize>& b) {
  ProtocolEntry e;
  e.letter = le::CString(&b[kOffProtoLetter], kProtocolLetterField);
  e.name = le::CString(&b[kOffProtoName], kProtocolNameField);
  e.transmitCommand = le::CString(&b[kOffProtoTransmit], kProtocolCommandField);
  e.receiveCommand = le::CString(&b[kOffProtoReceive], kProtocolCommandField);
  e.arq = le::CString(&b[kOffProtoArq], kProtocolArqField);
  return e;
}

std::array<uint8_t, kProtocolEntrySize> EncodeProtocolEntry(const ProtocolEntry& e) {
  std::array<uint8_t, kProtocolEntrySize> b{};
  le::PutCString(&b[kOffProtoLetter], kProtocolLetterField, e.letter);
  le::PutCString(&b[kOffProtoName], kProtocolNameField, e.name);
  le::PutCString(&b[kOffProtoTransmit], kProtocolCommandField, e.transmitCommand);
  le::PutCString(&b[kOffProtoReceive], kProtocolCommandField, e.receiveCommand);
  le::PutCString(&b[kOffProtoArq], kProtocolArqField, e.arq);
  return b;
}

NetworkEntry DecodeNetworkEntry(const std::array<uint8_t, kNetworkEntrySize>& b) {
  NetworkEntry e;
  e.name = le::CString(&b[kOffNetName], kNetworkNameField);
  e.code = le::CString(&b[kOffNetCode], kNetworkCodeField);
  e.tagline = le::CString(&b[kOffNetTagline], kNetworkTaglineField);
  std::memcpy(e.reserved.data(), &b[kOffNetReserved], e.reserved.size());
  return e;
}

std::array<uint8_t, kNetworkEntrySize> EncodeNetworkEntry(const NetworkEntry& e) {
  std::array<uint8_t, kNetworkEntrySize> b{};
  le::PutCString(&b[kOffNetName], kNetworkNameField, e.name);
  le::PutCString(&b[kOffNetCode], kNetworkCodeField, e.code);
  le::PutCString(&b[kOffNetTagline], kNetworkTaglineField, e.tagline);
  std::memcpy(&b[kOffNetReserved], e.reserved.data(), e.reserved.size());
  return b;
}

// ---------------------------------------------------------------------------
// Lookups

ConferenceConfig DoorConfig::ConferenceFor(size_t n) const {
  // A conference beyond the table gets a default entry instead of an error, so callers need no
  // range check of their own.
  return n < conferences.size() ? conferences[n] : ConferenceConfig{};
}

// The conference entry says where its map lies within the shared selection block; the block alone
// does not tell which conference a bit belongs to.
bool DoorConfig::FileDirectorySelected(size_t conference, size_t item) const {
  ConferenceConfig c = ConferenceFor(conference);
  return MapBit(fileSelection, c.fileMapOffset, c.fileMapLength, item);
}

bool DoorConfig::BulletinSelected(size_t conference, size_t item) const {
  ConferenceConfig c = ConferenceFor(conference);
  return MapBit(bulletinSelection, c.bulletinMapOffset, c.bulletinMapLength, item);
}

// Stops at the first conference with a bit set. Selection bytes that no conference's map covers do
// not count.
bool DoorConfig::AnyFileDirectories() const {
  return std::any_of(conferences.begin(), conferences.end(), [&](const ConferenceConfig& c) {
    return MapHasAnyBit(fileSelection, c.fileMapOffset, c.fileMapLength);
  });
}

bool DoorConfig::AnyBulletins() const {
  return std::any_of(conferences.begin(), conferences.end(), [&](const ConferenceConfig& c) {
    return MapHasAnyBit(bulletinSelection, c.bulletinMapOffset, c.bulletinMapLength);
  });
}

// ---------------------------------------------------------------------------
// Lookup, load, create, save

std::optional<FoundConfig> FindConfigFile(const DosFileSystem& fs, const std::string& homePath, ConfigUser who) {
  unsigned flags = kOpenReadWrite;
  // The door never writes the file; a write-protected one is still its configuration.
  if (who == ConfigUser::kDoor) flags |= kOpenReadOnlyFallback;
  // The first candidate that opens wins, and one that does not open is passed over. The open file
  // is returned with its path so that the caller loads the very file that was found.
  for (const std::string& path : SettingsFileCandidates(fs, homePath, kConfigFileName)) {
    DosFile file = DosFile::Open(fs, path, flags);
    if (file) return FoundConfig{path, std::move(file)};
  }
  return std::nullopt;
}

void LoadConfigFile(DosFile& file, const std::string& path, unsigned highestConference, ConfigUser who,
                    DoorConfig& out) {
  // Everything from an earlier load is dropped first, so path and loadedBy have to be set after
  // this line.
  out = DoorConfig{};
  out.path = path;
  out.loadedBy = who;

  std::array<uint8_t, kConfigHeaderSize> headerBytes{};
  ReadAt(file, 0, headerBytes.data(), headerBytes.size());
  // An untouched copy of the header is kept because out.header is adjusted along the way, while
  // the offsets below must go by the counts the file was written with. The stored generalSize
  // plays no part in them: the general block is taken to be kGeneralConfigSize bytes.
  const ConfigHeader stored = DecodeConfigHeader(headerBytes);
  out.header = stored;

  std::array<uint8_t, kGeneralConfigSize> generalBytes{};
  ReadAt(file, kConfigHeaderSize, generalBytes.data(), generalBytes.size());
  out.general = DecodeGeneralConfig(generalBytes);

  // Each block lies where the stored counts put it, whatever is kept of it.
  uint64_t offset = kConfigHeaderSize + kGeneralConfigSize;

  // Conferences: every conference of the board gets an entry; those the file
  // does not have are zero.
  size_t conferenceCount = std::max<size_t>(stored.conferenceCount, size_t{highestConference} + 1);
  std::vector<uint8_t> raw(size_t{stored.conferenceCount} * kConferenceConfigSize, 0);
  ReadAt(file, offset, raw.data(), raw.size());
  offset += raw.size();
  out.conferences.assign(conferenceCount, ConferenceConfig{});
  for (size_t i = 0; i < stored.conferenceCount; ++i) {
    out.conferences[i] = DecodeConferenceConfig(Slice<kConferenceConfigSize>(raw, i * kConferenceConfigSize));
  }

  // Protocols: never more than the editor's 20 slots.
  size_t protocolCount = std::min<size_t>(stored.protocolCount, kMaxProtocols);
  // The buffer is reused, so assign must zero it again; otherwise a short read would leave
  // conference bytes to be decoded as protocols.
  raw.assign(protocolCount * kProtocolEntrySize, 0);
  ReadAt(file, offset, raw.data(), raw.size());
  // The offset moves by the stored count, not the capped one. With 25 protocols stored, 20 are
  // read but all 25 are stepped over, so the networks are still found.
  offset += uint64_t{stored.protocolCount} * kProtocolEntrySize;
  // The manager gets a fixed number of slots, leaving blank ones to fill in, while the door gets
  // just the entries read. The header count is that of the entries read in either case.
  out.protocols.assign(who == ConfigUser::kManager ? kManagerProtocolSlots : protocolCount, ProtocolEntry{});
  for (size_t i = 0; i < protocolCount; ++i) {
    out.protocols[i] = DecodeProtocolEntry(Slice<kProtocolEntrySize>(raw, i * kProtocolEntrySize));
  }
  out.header.protocolCount = static_cast<uint8_t>(protocolCount);

  // Networks: 64 slots.
  size_t networkCount = std::min<size_t>(stored.networkCount, kNetworkSlots);
  raw.assign(networkCount * kNetworkEntrySize, 0);
  ReadAt(file, offset, raw.data(), raw.size());
  offset += uint64_t{stored.networkCount} * kNetworkEntrySize;
  for (size_t i = 0; i < networkCount; ++i) {
    out.networks[i] = DecodeNetworkEntry(Slice<kNetworkEntrySize>(raw, i * kNetworkEntrySize));
  }
  // A file without networks gets one default entry. Counting it in the header means that the next
  // save writes it out.
  if (networkCount == 0) {
    out.networks[0].name = "Local";
    out.networks[0].code = "LO";
    networkCount = 1;
  }
  out.header.networkCount = static_cast<uint8_t>(networkCount);

  // Selection blocks: the door keeps the stored size, the manager room to grow.
  size_t minimum = who == ConfigUser::kManager ? kManagerSelectionBlockSize : 0;
  out.fileSelection.assign(std::max<size_t>(stored.fileBlockSize, minimum), 0);
  ReadAt(file, offset, out.fileSelection.data(), stored.fileBlockSize);
  offset += stored.fileBlockSize;
  out.bulletinSelection.assign(std::max<size_t>(stored.bulletinBlockSize, minimum), 0);
  ReadAt(file, offset, out.bulletinSelection.data(), stored.bulletinBlockSize);

  // The count now includes the zero entries added for the board's other conferences. The field has
  // 16 bits, so a larger table is capped at 65535 here.
  out.header.conferenceCount = static_cast<uint16_t>(std::min<size_t>(conferenceCount, 0xFFFF));
}

Status LoadConfig(const DosFileSystem& fs, const std::string& homePath, unsigned highestConference, ConfigUser who,
                  DoorConfig& out) {
  std::optional<FoundConfig> found = FindConfigFile(fs, homePath, who);
  if (!found) {
    // Only the manager may start a new file; for the door, having no configuration it can open is
    // fatal.
    if (who == ConfigUser::kManager) return CreateConfig(fs, highestConference, out);
    return Failure{kConfigOpenFailure, kExitFatal};
  }
  LoadConfigFile(found->file, found->path, highestConference, who, out);
  return Status::Ok();
}

Status CreateConfig(const DosFileSystem& fs, unsigned highestConference, DoorConfig& out) {
  const std::string path = JoinDosPath(fs.CurrentDirectory(), kConfigFileName);
  const Failure failure{"Error Creating TARNWICK.DAT!\n", kExitFatal};
  {
    // The inner scope closes the file before it is opened again below, so the load starts from a
    // finished file.
    DosFile file = DosFile::Open(fs, path, kOpenReadWrite | kOpenCreate | kOpenTruncate);
    if (!file) return failure;
    // Apart from the size of the general block the image is all zero: no conferences, protocols,
    // networks or selections. Loading it back through LoadConfigFile supplies the zero
    // conferences, the manager's empty slots and the default network, so a new file and an
    // existing one end up in the same form.
    std::vector<uint8_t> image(kConfigHeaderSize + kGeneralConfigSize, 0);
    le::PutU16(image.data(), kGeneralConfigSize);
    if (file.Write(image.data(), image.size()) != static_cast<int64_t>(image.size())) return failure;
  }
  DosFile file = DosFile::Open(fs, path, kOpenReadWrite);
  if (!file) return failure;
  LoadConfigFile(file, path, highestConference, ConfigUser::kManager, out);
  return Status::Ok();
}

// The argument is not const because its header counts are corrected first. That correction also
// guards the loops and appends below, which trust the header and would otherwise read past the end
// of a table.
std::vector<uint8_t> EncodeConfigFile(DoorConfig& c) {
  SyncHeaderCounts(c);
  std::vector<uint8_t> out;
  auto append = [&out](const uint8_t* p, size_t n) { out.insert(out.end(), p, p + n); };
  auto header = EncodeConfigHeader(c.header);
  append(header.data(), header.size());
  auto general = EncodeGeneralConfig(c.general);
  append(general.data(), general.size());
  for (size_t i = 0; i < c.header.conferenceCount; ++i) {
    auto b = EncodeConferenceConfig(c.conferences[i]);
    append(b.data(), b.size());
  }
  // Only the leading entries are written, so the used ones must stand at the front without gaps,
  // which is how NormaliseProtocolTable leaves them.
  for (size_t i = 0; i < c.header.protocolCount; ++i) {
    auto b = EncodeProtocolEntry(c.protocols[i]);
    append(b.data(), b.size());
  }
  for (size_t i = 0; i < c.header.networkCount; ++i) {
    auto b = EncodeNetworkEntry(c.networks[i]);
    append(b.data(), b.size());
  }
  // File selections come before bulletin selections, as LoadConfigFile expects. Only the size
  // given in the header is written, not the manager's spare room.
  append(c.fileSelection.data(), c.header.fileBlockSize);
  append(c.bulletinSelection.data(), c.header.bulletinBlockSize);
  return out;
}

Status SaveConfig(const DosFileSystem& fs, DoorConfig& config) {
  // The file is saved to the path recorded when it was loaded or created, not searched for again.
  std::optional<std::string> host = fs.Resolve(config.path);
  if (!host) return Failure{"TARNWICK.DAT not saved: cannot find " + config.path + "\n", kExitFatal};
  const std::string why = "TARNWICK.DAT not saved: ";
  // A rename would part a hard-linked file from its other names, and the
  // nodes that read those would go on with the old configuration.
  std::error_code error;
  // If the links cannot be counted, error is set and the save goes ahead; only a known count above
  // 1 refuses it.
  uintmax_t links = std::filesystem::hard_link_count(*host, error);
  if (!error && links > 1) {
    return Failure{
        why + *host + " has " + std::to_string(links) + " hard links; make the other names symbolic links to it\n",
        kExitFatal};
  }
  // The whole image is built in memory before the file on disk is touched.
  std::vector<uint8_t> image = EncodeConfigFile(config);
  if (ReplaceResult done = ReplaceFile(*host, image); !done.ok()) {
    // The new file is in place, but a crash now may bring the old one back.
    if (done.failure.replaced) {
      return Failure{"TARNWICK.DAT saved as " + *host +
                         ", but flushing its directory failed: " + std::strerror(done.failure.systemErrno) + "\n",
                     kExitFatal};
    }
    return Failure{
        why + *host + ": " + done.failure.step + " failed: " + std::strerror(done.failure.systemErrno) + "\n",
        kExitFatal};
  }
  return Status::Ok();
}

void NormaliseProtocolTable(DoorConfig& config) {
  // Slots past kMaxProtocols are neither cleaned, sorted nor counted.
  size_t slots = std::min(config.protocols.size(), kMaxProtocols);
  size_t used = 0;
  for (size_t i = 0; i < slots; ++i) {
    ProtocolEntry& e = config.protocols[i];
    e.letter = TrimTrailingBlanks(e.letter);
    e.name = TrimTrailingBlanks(e.name);
    e.transmitCommand = TrimTrailingBlanks(e.transmitCommand);
    e.receiveCommand = TrimTrailingBlanks(e.receiveCommand);
    // The test comes after the trimming, so it sees the texts without trailing blanks. An unused
    // entry is reset completely so that no leftover text remains in its other fields.
    if (e.Unused()) {
      e = ProtocolEntry{};
    } else {
      ++used;
    }
  }
  // Used entries move to the front in letter order and unused ones to the back. Entries with the
  // same letter keep their relative order.
  std::stable_sort(config.protocols.begin(), config.protocols.begin() + static_cast<std::ptrdiff_t>(slots),
                   [](const ProtocolEntry& a, const ProtocolEntry& b) {
                     // Two unused entries compare as equal, which the sort needs for a consistent
                     // order.
                     if (a.Unused() || b.Unused()) return !a.Unused() && b.Unused();
                     // Letters compare as signed bytes, so codes from 0x80 up sort before the
                     // ASCII ones: 0x82 counts as -126 and comes ahead of 'A', which is 65.
                     return static_cast<signed char>(a.letter[0]) < static_cast<signed char>(b.letter[0]);
                   });
  // After the sort the first used slots are exactly the ones to save, so their number serves as
  // the header count.
  config.header.protocolCount = static_cast<uint8_t>(used);
}

}  // namespace tw
