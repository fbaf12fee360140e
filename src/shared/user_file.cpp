/*
 * Converts USERS.SYS between its packed byte layout and a HostUserData object. The header is
 * decoded first because its counts and sizes fix the length of each part that follows; the parts
 * are then read, and later written, in one fixed order with nothing between them. In memory the
 * user and TPA records stay raw bytes behind bounded getters and setters, while conference data
 * lives in flat tables indexed by conference number. A caller normally reads the file, changes the
 * data through the accessors and writes it back; tools set a header, shape the data from it and
 * create a file instead.
 */
#include "shared/user_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/le.h"

namespace tw {

namespace hf = user_header_field;
namespace uf = user_field;

// ---------------------------------------------------------------- header

std::string UserFileHeader::ApplicationName() const {
  return le::CString(applicationName.data(), applicationName.size());
}

void UserFileHeader::SetApplicationName(std::string_view name) {
  le::PutCString(applicationName.data(), applicationName.size(), name);
}

// Copies field by field because the layout has no padding: applicationVersion, for instance, sits
// at the odd offset 29. Nothing here checks a length, so p must point to kUserFileHeaderSize
// readable bytes.
UserFileHeader UserFileHeader::Decode(const uint8_t* p) {
  UserFileHeader h;
  h.hostVersion = le::U16(p + hf::kHostVersion);
  h.recordNumber = le::I32(p + hf::kRecordNumber);
  h.userRecordSize = le::U16(p + hf::kUserRecordSize);
  h.conferenceAreas = le::U16(p + hf::kConferenceAreas);
  h.bitFieldCount = le::U16(p + hf::kBitFieldCount);
  h.bitFieldSize = le::U16(p + hf::kBitFieldSize);
  std::memcpy(h.applicationName.data(), p + hf::kApplicationName, hf::kApplicationNameSize);
  h.applicationVersion = le::U16(p + hf::kApplicationVersion);
  h.applicationRecordSize = le::U16(p + hf::kApplicationRecordSize);
  h.applicationConfRecordSize = le::U16(p + hf::kApplicationConfRecordSize);
  h.applicationDataOffset = le::I32(p + hf::kApplicationDataOffset);
  h.updated = le::U8(p + hf::kUpdated);
  return h;
}

// The fields together cover all 40 bytes, so p needs no clearing beforehand. The name goes out as
// its raw 15 bytes, including whatever follows its first NUL, so decoding and encoding again gives
// the same header.
void UserFileHeader::Encode(uint8_t* p) const {
  le::PutU16(p + hf::kHostVersion, hostVersion);
  le::PutI32(p + hf::kRecordNumber, recordNumber);
  le::PutU16(p + hf::kUserRecordSize, userRecordSize);
  le::PutU16(p + hf::kConferenceAreas, conferenceAreas);
  le::PutU16(p + hf::kBitFieldCount, bitFieldCount);
  le::PutU16(p + hf::kBitFieldSize, bitFieldSize);
  std::memcpy(p + hf::kApplicationName, applicationName.data(), hf::kApplicationNameSize);
  le::PutU16(p + hf::kApplicationVersion, applicationVersion);
  le::PutU16(p + hf::kApplicationRecordSize, applicationRecordSize);
  le::PutU16(p + hf::kApplicationConfRecordSize, applicationConfRecordSize);
  le::PutI32(p + hf::kApplicationDataOffset, applicationDataOffset);
  le::PutU8(p + hf::kUpdated, updated);
}

// ---------------------------------------------------------------- conference letters

std::string ConferenceFlagLetters(uint8_t flags) {
  // Each bit is tested by itself: 0x09 gives "SP", and a lone 0x02 gives "Y" although
  // ConferenceFlagsFromLetters would turn "Y" into 0x03. Bits above 0x08 yield no letter.
  std::string s;
  if (flags & kConfSelected) s += 'S';
  if (flags & kConfOnlyToYou) s += 'Y';
  if (flags & kConfToAll) s += 'A';
  if (flags & kConfPriority) s += 'P';
  return s;
}

std::optional<uint8_t> ConferenceFlagsFromLetters(std::string_view letters) {
  uint8_t flags = 0;
  // Held back until all letters are seen, so that "PS" and "SP" both end as 0x09. A "P" with no
  // other letter ends as 0.
  bool priority = false;
  for (char c : letters) {
    switch (c) {
      case 'S':
      case 's':
        flags |= kConfSelected;
        break;
      case 'Y':
      case 'y':
        flags |= kConfSelected | kConfOnlyToYou;
        break;
      case 'A':
      case 'a':
        flags |= kConfSelected | kConfOnlyToYou | kConfToAll;
        break;
      case 'P':
      case 'p':
        priority = true;
        break;
      case '-':
      case ' ':
        break;
      default:
        // One unknown character rejects the whole text, even after valid letters. An empty text is
        // not an error; it returns 0.
        return std::nullopt;
    }
  }
  if (priority && (flags & kConfSelected)) flags |= kConfPriority;
  return flags;
}

// ---------------------------------------------------------------- bounded records

uint8_t BoundedRecord::GetU8(size_t offset) const { return Fits(offset, 1) ? bytes[offset] : 0; }
// A value that is only partly inside the record reads as 0, not as its available half: in a record
// of 106 bytes a u16 at offset 105 gives 0. Callers can't tell this from a stored 0.
uint16_t BoundedRecord::GetU16(size_t offset) const { return Fits(offset, 2) ? le::U16(&bytes[offset]) : 0; }
uint32_t BoundedRecord::GetU32(size_t offset) const { return Fits(offset, 4) ? le::U32(&bytes[offset]) : 0; }
std::string BoundedRecord::GetText(size_t offset, size_t size) const {
  // Fits accepts size 0 at the very end of the record, where &bytes[offset] would index past the
  // last element; the size test keeps that case out.
  return Fits(offset, size) && size > 0 ? le::CString(&bytes[offset], size) : std::string();
}
void BoundedRecord::PutU8(size_t offset, uint8_t v) {
  if (Fits(offset, 1)) bytes[offset] = v;
}
void BoundedRecord::PutU16(size_t offset, uint16_t v) {
  if (Fits(offset, 2)) le::PutU16(&bytes[offset], v);
}
void BoundedRecord::PutU32(size_t offset, uint32_t v) {
  if (Fits(offset, 4)) le::PutU32(&bytes[offset], v);
}
void BoundedRecord::PutText(size_t offset, size_t size, std::string_view text) {
  if (Fits(offset, size) && size > 0) le::PutCString(&bytes[offset], size, text);
}

// These accessors hold no state of their own; each pairs an offset from user_field with a getter
// or setter of BoundedRecord. Setting a field the record is too short for is silently dropped.
std::string HostUserRecord::Name() const { return GetText(uf::kName, uf::kNameSize); }
void HostUserRecord::SetName(std::string_view name) { PutText(uf::kName, uf::kNameSize, name); }
std::string HostUserRecord::City() const { return GetText(uf::kCity, uf::kCitySize); }
void HostUserRecord::SetCity(std::string_view city) { PutText(uf::kCity, uf::kCitySize, city); }
std::string HostUserRecord::BusinessPhone() const { return GetText(uf::kBusinessPhone, uf::kPhoneSize); }
void HostUserRecord::SetBusinessPhone(std::string_view phone) { PutText(uf::kBusinessPhone, uf::kPhoneSize, phone); }
std::string HostUserRecord::HomePhone() const { return GetText(uf::kHomePhone, uf::kPhoneSize); }
void HostUserRecord::SetHomePhone(std::string_view phone) { PutText(uf::kHomePhone, uf::kPhoneSize, phone); }
uint16_t HostUserRecord::LastDateOn() const { return GetU16(uf::kLastDateOn); }
void HostUserRecord::SetLastDateOn(uint16_t dayNumber) { PutU16(uf::kLastDateOn, dayNumber); }
std::string HostUserRecord::LastTimeOn() const { return GetText(uf::kLastTimeOn, uf::kLastTimeOnSize); }
void HostUserRecord::SetLastTimeOn(std::string_view hhmm) { PutText(uf::kLastTimeOn, uf::kLastTimeOnSize, hhmm); }
// A packed DOS date, so it can't be compared with LastDateOn, which is a day number. ReadUserFile
// also copies it to HostUserData::lastFileScanDate, and a later set here leaves that copy alone.
uint16_t HostUserRecord::LastFileScanDate() const { return GetU16(uf::kLastFileScanDate); }
void HostUserRecord::SetLastFileScanDate(uint16_t dosDate) { PutU16(uf::kLastFileScanDate, dosDate); }
int16_t HostUserRecord::SecurityLevel() const { return GetI16(uf::kSecurityLevel); }
void HostUserRecord::SetSecurityLevel(int16_t level) { PutI16(uf::kSecurityLevel, level); }
uint16_t HostUserRecord::NumberOfCalls() const { return GetU16(uf::kNumberOfCalls); }
void HostUserRecord::SetNumberOfCalls(uint16_t calls) { PutU16(uf::kNumberOfCalls, calls); }
uint8_t HostUserRecord::PageLength() const { return GetU8(uf::kPageLength); }
void HostUserRecord::SetPageLength(uint8_t lines) { PutU8(uf::kPageLength, lines); }
uint16_t HostUserRecord::Uploads() const { return GetU16(uf::kUploads); }
void HostUserRecord::SetUploads(uint16_t n) { PutU16(uf::kUploads, n); }
uint16_t HostUserRecord::Downloads() const { return GetU16(uf::kDownloads); }
void HostUserRecord::SetDownloads(uint16_t n) { PutU16(uf::kDownloads, n); }
int32_t HostUserRecord::BytesToday() const { return GetI32(uf::kBytesToday); }
void HostUserRecord::SetBytesToday(int32_t n) { PutI32(uf::kBytesToday, n); }
int16_t HostUserRecord::MinutesToday() const { return GetI16(uf::kMinutesToday); }
void HostUserRecord::SetMinutesToday(int16_t n) { PutI16(uf::kMinutesToday, n); }
uint16_t HostUserRecord::ExpiryDate() const { return GetU16(uf::kExpiryDate); }
void HostUserRecord::SetExpiryDate(uint16_t dayNumber) { PutU16(uf::kExpiryDate, dayNumber); }
uint16_t HostUserRecord::CurrentConference() const { return GetU16(uf::kCurrentConference); }
void HostUserRecord::SetCurrentConference(uint16_t conf) { PutU16(uf::kCurrentConference, conf); }
int32_t HostUserRecord::TotalDownloadBytes() const { return GetI32(uf::kTotalDownloadBytes); }
void HostUserRecord::SetTotalDownloadBytes(int32_t n) { PutI32(uf::kTotalDownloadBytes, n); }
int32_t HostUserRecord::TotalUploadBytes() const { return GetI32(uf::kTotalUploadBytes); }
void HostUserRecord::SetTotalUploadBytes(int32_t n) { PutI32(uf::kTotalUploadBytes, n); }
int32_t HostUserRecord::RecordNumber() const { return GetI32(uf::kRecordNumber); }
void HostUserRecord::SetRecordNumber(int32_t n) { PutI32(uf::kRecordNumber, n); }
// Needs a record of at least 214 bytes, since the field covers bytes 210 to 213.
int32_t HostUserRecord::MessagesRead() const { return GetI32(uf::kMessagesRead); }
void HostUserRecord::SetMessagesRead(int32_t n) { PutI32(uf::kMessagesRead, n); }
int32_t HostUserRecord::MessagesLeft() const { return GetI32(uf::kMessagesLeft); }
void HostUserRecord::SetMessagesLeft(int32_t n) { PutI32(uf::kMessagesLeft, n); }

// Replaces bits 2 and 3 of the flag byte and keeps the rest: index 2 on flags 0x31 gives 0x39. The
// index is cut to two bits first, so 5 is stored as 1; unmasked, it would shift to 0x14 and set
// kExpert.
void UserTpaRecord::SetCompressionMethod(int index) {
  uint8_t bits = static_cast<uint8_t>((index & 3) << 2);
  SetFlags(static_cast<uint8_t>((Flags() & ~kCompressionMask) | bits));
}

// ---------------------------------------------------------------- HostUserData

namespace {

// The limit is the field's whole bytes, not the number of conference areas: a field of 2 bytes
// accepts conferences 0 to 15.
bool ValidBit(const std::vector<uint8_t>& field, int conf) {
  return conf >= 0 && static_cast<size_t>(conf) / 8 < field.size();
}

// Conference 10 is bit 2 of byte 1, so its mask is 0x04. The number must not be negative, because
// the remainder would then be a negative shift count; callers check that first.
uint8_t BitMask(int conf) { return static_cast<uint8_t>(1u << (conf % 8)); }

std::string PaddedName(const HostUserRecord& user) {
  std::string name = user.Name();
  // Pads a short name and cuts a longer one, so the result has exactly kPaddedNameLength
  // characters.
  name.resize(HostUserData::kPaddedNameLength, ' ');
  return name;
}

}  // namespace

// The flat tables keep their bytes in place, not their rows. If bitFieldSize grows from 2 to 3,
// the old first byte of field 1, at index 2, becomes part of field 0. So settle the header before
// filling the tables.
void HostUserData::ShapeFromHeader() {
  user.bytes.resize(header.userRecordSize, 0);
  pointers.resize(header.conferenceAreas, 0);
  for (auto& field : workFields) field.resize(header.bitFieldSize, 0);
  // One factor is widened first because two uint16_t values multiply as int, which 65535 * 65535
  // would overflow.
  hostBitFields.resize(size_t{header.bitFieldCount} * header.bitFieldSize, 0);
  tpa.bytes.resize(header.applicationRecordSize, 0);
  conferenceRecords.resize(size_t{header.conferenceAreas} * header.applicationConfRecordSize, 0);
}

std::vector<uint8_t>* HostUserData::Work(WorkField field) {
  // Reuses the const overload so that the range check exists once. Casting const away is valid
  // because this overload runs on a non-const object.
  return const_cast<std::vector<uint8_t>*>(std::as_const(*this).Work(field));
}

const std::vector<uint8_t>* HostUserData::Work(WorkField field) const {
  int i = static_cast<int>(field);
  // An enum class can hold a number that has no enumerator, so the value is checked before it
  // indexes workFields. The callers treat null as a field without bits.
  return i >= 0 && i < kWorkFieldCount ? &workFields[i] : nullptr;
}

bool HostUserData::WorkBit(WorkField field, int conf) const {
  const std::vector<uint8_t>* bits = Work(field);
  return bits && ValidBit(*bits, conf) && ((*bits)[conf / 8] & BitMask(conf));
}

void HostUserData::SetWorkBit(WorkField field, int conf) {
  std::vector<uint8_t>* bits = Work(field);
  if (bits && ValidBit(*bits, conf)) (*bits)[conf / 8] |= BitMask(conf);
}

void HostUserData::ClearWorkBit(WorkField field, int conf) {
  std::vector<uint8_t>* bits = Work(field);
  // The operator ~ works on an int and sets its upper bits too; the cast brings the mask back to
  // one byte.
  if (bits && ValidBit(*bits, conf)) (*bits)[conf / 8] &= static_cast<uint8_t>(~BitMask(conf));
}

void HostUserData::ClearWorkField(WorkField field) {
  if (std::vector<uint8_t>* bits = Work(field)) std::fill(bits->begin(), bits->end(), 0);
}

void HostUserData::OrWorkField(WorkField from, WorkField into) {
  const std::vector<uint8_t>* src = Work(from);
  std::vector<uint8_t>* dst = Work(into);
  if (!src || !dst) return;
  // The shorter field sets the end; further bytes of the destination stay as they are.
  for (size_t i = 0; i < dst->size() && i < src->size(); ++i) (*dst)[i] |= (*src)[i];
}

// Bits already set in the destination survive. For a plain copy of the host's field, call
// ClearWorkField on it first.
void HostUserData::OrHostFieldIntoWorkField(HostField hostField, WorkField into) {
  std::vector<uint8_t>* dst = Work(into);
  int field = static_cast<int>(hostField);
  if (!dst || field < 0 || field >= header.bitFieldCount) return;
  // Fields lie one after another: with a bitFieldSize of 5, field 3 starts at byte 15.
  size_t start = static_cast<size_t>(field) * header.bitFieldSize;
  for (size_t i = 0; i < dst->size() && i < header.bitFieldSize && start + i < hostBitFields.size(); ++i)
    (*dst)[i] |= hostBitFields[start + i];
}

const uint8_t* HostUserData::HostFieldByte(HostField hostField, int conf) const {
  int field = static_cast<int>(hostField);
  if (field < 0 || field >= header.bitFieldCount || conf < 0) return nullptr;
  size_t byte = static_cast<size_t>(conf) / 8;
  // Without this test a high conference would land in the next field: with 2 bytes per field,
  // conference 16 is byte 2, which is the first byte of the following field.
  if (byte >= header.bitFieldSize) return nullptr;
  size_t at = static_cast<size_t>(field) * header.bitFieldSize + byte;
  // The table can be shorter than the header promises, for example when a header was set and
  // ShapeFromHeader has not been called yet.
  return at < hostBitFields.size() ? &hostBitFields[at] : nullptr;
}

uint8_t* HostUserData::HostFieldByte(HostField field, int conf) {
  return const_cast<uint8_t*>(std::as_const(*this).HostFieldByte(field, conf));
}

bool HostUserData::HostBit(HostField field, int conf) const {
  const uint8_t* b = HostFieldByte(field, conf);
  return b && (*b & BitMask(conf));
}

void HostUserData::SetHostBit(HostField field, int conf, bool on) {
  if (uint8_t* b = HostFieldByte(field, conf))
    *b = static_cast<uint8_t>(on ? (*b | BitMask(conf)) : (*b & ~BitMask(conf)));
}

uint8_t HostUserData::ConferenceFlags(int conf) const {
  size_t size = header.applicationConfRecordSize;
  // A record size of 0 means the file has no flag bytes. Without this test every conference would
  // map to index 0.
  if (conf < 0 || size == 0) return 0;
  // Only the first byte of a conference's record is used: with 3 bytes per record, conference 4
  // has its flags at index 12.
  size_t at = static_cast<size_t>(conf) * size;
  return at < conferenceRecords.size() ? conferenceRecords[at] : 0;
}

void HostUserData::SetConferenceFlags(int conf, uint8_t flags) {
  size_t size = header.applicationConfRecordSize;
  if (conf < 0 || size == 0) return;
  size_t at = static_cast<size_t>(conf) * size;
  if (at < conferenceRecords.size()) conferenceRecords[at] = flags;
}

int32_t HostUserData::Pointer(int conf) const {
  return conf >= 0 && static_cast<size_t>(conf) < pointers.size() ? pointers[conf] : 0;
}

void HostUserData::SetPointer(int conf, int32_t messageNumber) {
  if (conf >= 0 && static_cast<size_t>(conf) < pointers.size()) pointers[conf] = messageNumber;
}

// ---------------------------------------------------------------- reading and writing

namespace {

const char kOpenFailure[] = "Error Opening USERS.SYS...\nReturning to PCBoard\n\n";
const char kShortFailure[] = "Error Reading USERS.SYS: File Too Short...\nReturning to PCBoard\n\n";
const char kHeaderFailure[] = "Error Reading USERS.SYS: Bad Header...\nReturning to PCBoard\n\n";
const char kNameFailure[] = "Wrong TPA Name!\nReturning to BBS...\n\n";
const char kWriteFailure[] = "Error Writing USERS.SYS...";

// Adds the backslash itself, so startDir is expected without one at its end.
std::string UserFilePath(const std::string& startDir) { return startDir + "\\USERS.SYS"; }

// Bytes of the parts after the header.
uint64_t DataSize(const UserFileHeader& h) {
  // Summed in 64 bits because the two largest products alone can reach about 8.6 billion. A
  // 400-byte user record, 100 areas, 5 bit fields of 13 bytes, a 20-byte TPA record and 1 byte per
  // conference give 400 + 400 + 65 + 20 + 100 = 985.
  return uint64_t{h.userRecordSize} + uint64_t{h.conferenceAreas} * 4 + uint64_t{h.bitFieldCount} * h.bitFieldSize +
         h.applicationRecordSize + uint64_t{h.conferenceAreas} * h.applicationConfRecordSize;
}

// Reads on from the current file position, so the calls must follow the file's order. An empty
// part succeeds without touching the file.
bool ReadPart(DosFile& file, std::vector<uint8_t>& dest, size_t size) {
  dest.assign(size, 0);
  return size == 0 || file.ReadFully(dest.data(), size) == static_cast<int64_t>(size);
}

// Always adds exactly size bytes, since one part of the wrong length would shift all the parts
// after it.
void AppendPart(std::vector<uint8_t>& out, const std::vector<uint8_t>& part, size_t size) {
  size_t have = std::min(part.size(), size);
  out.insert(out.end(), part.begin(), part.begin() + static_cast<std::ptrdiff_t>(have));
  out.insert(out.end(), size - have, 0);
}

}  // namespace

Status ReadUserFile(const DosFileSystem& fs, const std::string& startDir, HostUserData& data) {
  DosFile file = DosFile::Open(fs, UserFilePath(startDir), kOpenReadWrite);
  if (!file) return Failure{kOpenFailure, kExitFatal};

  uint8_t raw[kUserFileHeaderSize];
  if (file.ReadFully(raw, sizeof raw) != static_cast<int64_t>(sizeof raw)) return Failure{kShortFailure, kExitFatal};
  UserFileHeader header = UserFileHeader::Decode(raw);
  // Checked before the sizes are used, because the application sizes of another program's file
  // describe that program's records. Case does not matter.
  if (!EqualsIgnoreCase(header.ApplicationName(), kTpaName)) return Failure{kNameFailure, kExitFatal};

  uint64_t need = DataSize(header);
  // Comes before the buffers are allocated, so that a broken header can't demand gigabytes of
  // memory.
  if (need > kMaxUserFileDataSize) return Failure{kHeaderFailure, kExitFatal};
  int64_t size = file.Size();
  // The negative case is tested first, since the cast would turn it into a huge size that passes.
  // A file longer than needed is accepted and its tail ignored.
  if (size < 0 || static_cast<uint64_t>(size) < kUserFileHeaderSize + need) return Failure{kShortFailure, kExitFatal};

  std::vector<uint8_t> user, pointerBytes, bitFields, tpa, confRecords;
  // Each part starts where the last one ended; applicationDataOffset plays no role in finding
  // them. The chain stops at the first short read.
  bool ok = ReadPart(file, user, header.userRecordSize) &&
            ReadPart(file, pointerBytes, size_t{header.conferenceAreas} * 4) &&
            ReadPart(file, bitFields, size_t{header.bitFieldCount} * header.bitFieldSize) &&
            ReadPart(file, tpa, header.applicationRecordSize) &&
            ReadPart(file, confRecords, size_t{header.conferenceAreas} * header.applicationConfRecordSize);
  if (!ok) return Failure{kShortFailure, kExitFatal};

  // No failure is returned from here on. Everything was read into locals so that the caller's data
  // stays untouched when a part is missing.
  data.header = header;
  data.user.bytes = std::move(user);
  data.pointers.resize(header.conferenceAreas);
  // Pointer 3 comes from bytes 12 to 15.
  for (size_t i = 0; i < data.pointers.size(); ++i) data.pointers[i] = le::I32(&pointerBytes[i * 4]);
  // Only resized, not cleared, so bits set before a re-read remain.
  for (auto& field : data.workFields) field.resize(header.bitFieldSize, 0);
  data.hostBitFields = std::move(bitFields);
  data.tpa.bytes = std::move(tpa);
  data.conferenceRecords = std::move(confRecords);
  // This and paddedName are derived from the user record, so they must follow the move into
  // data.user.bytes. Later setters on the record do not refresh them.
  data.lastFileScanDate = data.user.LastFileScanDate();
  data.paddedName = PaddedName(data.user);
  return Status::Ok();
}

// The header's sizes decide, not the vectors': enlarging a vector without its header field loses
// the extra bytes. The working bit fields, paddedName and lastFileScanDate are not part of the
// output.
std::vector<uint8_t> EncodeUserFile(const HostUserData& data) {
  const UserFileHeader& h = data.header;
  std::vector<uint8_t> out(kUserFileHeaderSize);
  h.Encode(out.data());
  AppendPart(out, data.user.bytes, h.userRecordSize);
  std::vector<uint8_t> pointerBytes(size_t{h.conferenceAreas} * 4, 0);
  for (size_t i = 0; i < h.conferenceAreas && i < data.pointers.size(); ++i)
    le::PutI32(&pointerBytes[i * 4], data.pointers[i]);
  AppendPart(out, pointerBytes, pointerBytes.size());
  AppendPart(out, data.hostBitFields, size_t{h.bitFieldCount} * h.bitFieldSize);
  AppendPart(out, data.tpa.bytes, h.applicationRecordSize);
  AppendPart(out, data.conferenceRecords, size_t{h.conferenceAreas} * h.applicationConfRecordSize);
  return out;
}

Status WriteUserFile(const DosFileSystem& fs, const std::string& startDir, HostUserData& data) {
  // Has to precede the encoding to reach the file. It changes the caller's data even if the write
  // then fails, and has no effect when the TPA record is shorter than 18 bytes.
  data.tpa.SetUsedDoor(true);
  // Opened without kOpenCreate or kOpenTruncate: a missing file is a failure, and bytes beyond the
  // encoded length stay in the file.
  DosFile file = DosFile::Open(fs, UserFilePath(startDir), kOpenReadWrite);
  if (!file) return Failure{kWriteFailure, kExitFatal};
  data.header.updated = 1;
  std::vector<uint8_t> bytes = EncodeUserFile(data);
  // A partial write counts as a failure too, though the file may already be partly overwritten by
  // then.
  if (!file.Seek(0) || file.Write(bytes.data(), bytes.size()) != static_cast<int64_t>(bytes.size()))
    return Failure{kWriteFailure, kExitFatal};
  return Status::Ok();
}

// Takes the full path rather than a directory, and unlike WriteUserFile sets neither the used-door
// flag nor the updated byte.
bool CreateUserFile(const DosFileSystem& fs, std::string_view dosPath, const HostUserData& data) {
  DosFile file = DosFile::Open(fs, dosPath, kOpenReadWrite | kOpenCreate | kOpenTruncate);
  if (!file) return false;
  std::vector<uint8_t> bytes = EncodeUserFile(data);
  return file.Write(bytes.data(), bytes.size()) == static_cast<int64_t>(bytes.size());
}

}  // namespace tw
