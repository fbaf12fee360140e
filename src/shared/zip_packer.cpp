/*
 * Packs a directory's files and the members held in memory into one ZIP. PackDirectory lists both
 * kinds as sources, sorts them, and refuses bad or double names before it creates anything.
 * AddMember then writes one source after another through a shared Packing, whose offset must stay
 * the file position of the next byte, because header offsets and size limits are taken from it.
 * The ZipMember records filled on the way become the central directory, which can be written only
 * after the last member. The temporary file gets the archive's name once it has closed without
 * error.
 */
#include "shared/zip_packer.h"

#include <algorithm>
#include <vector>

#include "platform/text.h"
#include "shared/format.h"
#include "shared/parallel_deflate.h"
#include "shared/zip_archive.h"

namespace tw {

namespace {

struct Packing {
  const WorkDirectory& work;
  DosFile out;
  uint64_t offset = 0;
  std::string error;  // for the caller log

  bool Put(const void* bytes, size_t size) {
    // Tested before writing, so offset stays within 32 bits and the casts of it elsewhere lose
    // nothing. At offset 4294967290 a write of 5 bytes passes and one of 6 is refused.
    if (offset + size > kZipMaxOffset) {
      error = Format("Packet Too Large for ZIP: %llu Bytes", static_cast<unsigned long long>(offset + size));
      return false;
    }
    if (out.Write(bytes, size) != static_cast<int64_t>(size)) {
      error = "Error Writing Packet";
      return false;
    }
    offset += size;
    return true;
  }
  bool Put(const std::string& bytes) { return Put(bytes.data(), bytes.size()); }
};

// What a member is made of: a file of the directory, or bytes held.
struct MemberSource {
  std::string name;
  int64_t modified = 0;
  // Null means a file of the directory. Otherwise it points into the caller's options, which must
  // outlive the packing; the bytes are not copied.
  const std::string* held = nullptr;
};

// Reads a member's bytes from the start, from its file or from memory.
class MemberReader {
 public:
  MemberReader(const WorkDirectory& work, const MemberSource& source) : source_(source) {
    if (source.held == nullptr) file_ = work.OpenFile(source.name, kOpenRead);
  }
  bool IsOpen() const { return source_.held != nullptr || file_.IsOpen(); }
  int64_t Read(uint8_t* buf, size_t n) {
    if (source_.held == nullptr) return file_.Read(buf, n);
    // At the end of the held bytes this gives 0, which ends a reading loop as the end of a file
    // does.
    const size_t count = std::min(n, source_.held->size() - position_);
    std::copy_n(source_.held->data() + position_, count, buf);
    position_ += count;
    return static_cast<int64_t>(count);
  }
  bool Rewind() {
    position_ = 0;
    return source_.held != nullptr || file_.Seek(0);
  }

 private:
  const MemberSource& source_;
  DosFile file_;
  size_t position_ = 0;
};

// One member: its local header, then its data, deflated, or stored when
// deflating does not make it smaller. The header is written again with the
// CRC and sizes once they are known (no data descriptors).
bool AddMember(Packing& p, ParallelDeflate& deflate, const MemberSource& file, ZipMember& m,
               const std::function<void()>& watch) {
  MemberReader in(p.work, file);
  if (!in.IsOpen()) {
    p.error = "Cannot Read " + file.name;
    return false;
  }
  const DosDateTime when = ToDosDateTime(static_cast<time_t>(file.modified));
  m.name = file.name;
  m.dosDate = when.date;
  m.dosTime = when.time;
  m.localHeaderOffset = static_cast<uint32_t>(p.offset);
  // The header is its fixed part and the name: at offset 0 with the name "A.TXT" the data starts
  // at 30 + 5 = 35.
  const uint64_t dataStart = p.offset + kZipLocalHeaderSize + m.name.size();
  // Holds the place with zero CRC and sizes. The later rewrite has the same length, as the name
  // does not change in between.
  if (!p.Put(EncodeZipLocalHeader(m))) return false;

  ParallelDeflate::Result r;
  bool ok = deflate.Compress([&](uint8_t* buf, size_t n) { return in.Read(buf, n); },
                             [&](const uint8_t* bytes, size_t n) { return p.Put(bytes, n); }, watch, r);
  if (!ok) {
    // A failed Put has already set its own error, so an empty one here points to the reading side.
    if (p.error.empty()) p.error = "Cannot Read " + file.name;
    return false;
  }
  // Put limits the compressed bytes but not the count read, which must also fit a 32-bit field.
  if (r.size > kZipMaxOffset) {
    p.error = Format("Packet Too Large for ZIP: %llu Bytes", static_cast<unsigned long long>(r.size));
    return false;
  }
  m.crc = r.crc;
  m.size = static_cast<uint32_t>(r.size);
  m.method = kZipDeflated;
  m.compressedSize = static_cast<uint32_t>(r.compressed);
  // Equal sizes are stored too, so an empty file ends up stored.
  if (r.compressed >= r.size) {
    // Stored: the file's own bytes over the deflated ones.
    m.method = kZipStored;
    m.compressedSize = m.size;
    if (!p.out.Seek(static_cast<int64_t>(dataStart)) || !in.Rewind()) {
      p.error = "Error Writing Packet";
      return false;
    }
    // The offset goes back with the file position; otherwise the next member's header offset would
    // still count the deflated bytes.
    p.offset = dataStart;
    std::vector<uint8_t> buf(ParallelDeflate::kBlockSize);
    for (int64_t n; (n = in.Read(buf.data(), buf.size())) > 0;) {
      if (!p.Put(buf.data(), static_cast<size_t>(n))) return false;
    }
  }
  const std::string header = EncodeZipLocalHeader(m);
  if (p.out.WriteAt(header.data(), header.size(), m.localHeaderOffset) != static_cast<int64_t>(header.size()) ||
      !p.out.Seek(static_cast<int64_t>(p.offset))) {
    p.error = "Error Writing Packet";
    return false;
  }
  return true;
}

}  // namespace

bool IsInternalMethod(std::string_view command) { return TrimSpace(command) == kInternalMethod; }

ZipPackResult PackDirectory(const WorkDirectory& work, std::string_view archiveName, const ZipPackOptions& options) {
  ZipPackResult result;
  std::vector<MemberSource> files;
  for (DirEntry& e : work.FindFiles("*.*")) {
    // An archive from an earlier run, or a leftover temporary file, would otherwise be packed into
    // the new one.
    if (EqualsIgnoreCase(e.name, archiveName) || EqualsIgnoreCase(e.name, kZipTemporaryName)) continue;
    files.push_back({std::move(e.name), e.modified, nullptr});
  }
  for (const HeldMember& h : options.held) files.push_back({h.name, h.modified, &h.bytes});
  std::sort(files.begin(), files.end(), [](const MemberSource& a, const MemberSource& b) { return a.name < b.name; });
  // Equal names are neighbours after the sort. Names differing in case may not be, but the name
  // check below refuses lower case.
  for (size_t i = 1; i < files.size(); ++i) {
    if (EqualsIgnoreCase(files[i - 1].name, files[i].name)) {
      result.error = "Cannot Pack " + files[i].name + ": named twice";
      return result;
    }
  }
  if (files.size() > kZipMaxMembers) {
    result.error = Format("Packet Too Large for ZIP: %zu Files", files.size());
    return result;
  }
  for (const MemberSource& f : files) {
    // A name DOS readers would not take is never stored changed.
    if (!IsDosMemberName(f.name)) {
      result.error = "Cannot Pack " + f.name + ": not a DOS name";
      return result;
    }
  }

  work.Delete(kZipTemporaryName);
  Packing p{work, work.OpenFile(kZipTemporaryName, kOpenReadWrite | kOpenCreate | kOpenTruncate), 0, {}};
  if (!p.out) {
    result.error = "Error Creating Packet File";
    return result;
  }
  // Deletes the temporary file on each later return that comes before done is set, and also when
  // an exception from watch ends the packing.
  struct Cleanup {
    const WorkDirectory& work;
    bool done = false;
    ~Cleanup() {
      if (!done) work.Delete(kZipTemporaryName);
    }
  } cleanup{work};
  std::vector<ZipMember> members(files.size());
  {
    ParallelDeflate deflate(options.level, options.threads);
    for (size_t i = 0; i < files.size(); ++i) {
      if (options.adding) options.adding(files[i].name);
      if (!AddMember(p, deflate, files[i], members[i], options.watch)) {
        result.error = p.error;
        return result;
      }
    }
  }
  const uint64_t centralOffset = p.offset;
  for (const ZipMember& m : members) {
    if (!p.Put(EncodeZipCentralHeader(m))) break;
  }
  const uint64_t centralSize = p.offset - centralOffset;
  // Close belongs to the test so that an error at closing also prevents the rename. A failed Put
  // in the loop above is caught first, through p.error.
  if (!p.error.empty() || !p.Put(EncodeZipEndRecord(static_cast<uint16_t>(members.size()),
                                                     static_cast<uint32_t>(centralSize),
                                                     static_cast<uint32_t>(centralOffset))) ||
      !p.out.Close()) {
    result.error = p.error.empty() ? "Error Writing Packet" : p.error;
    return result;
  }
  if (!work.Rename(kZipTemporaryName, archiveName)) {
    result.error = "Error Naming Packet";
    return result;
  }
  cleanup.done = true;
  result.members = members.size();
  // One stored 10-byte "A.TXT" gives 45 bytes of member, 51 of central entry and 22 of end record:
  // 118.
  result.bytes = p.offset;
  return result;
}

}  // namespace tw
