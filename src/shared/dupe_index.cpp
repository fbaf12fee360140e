/*
 * Builds 6-byte index entries from messages and moves them between memory and the index file.
 * DupeHash and MessageDateDayNumber supply the two values of an entry, which can then be appended
 * in place. To drop old entries, the list from ReadDupeIndex is cut at FirstRetainedDupeEntry and
 * what stays goes to RewriteDupeIndex. Reading, appending and rewriting share one encoder and
 * decoder pair, so they agree on the byte layout.
 */
#include "shared/dupe_index.h"

#include <algorithm>
#include <cerrno>

#include "shared/crc32.h"
#include "shared/day_number.h"
#include "shared/le.h"
#include "shared/text_numbers.h"

namespace tw {

std::array<uint8_t, kDupeEntrySize> EncodeDupeEntry(const DupeEntry& e) {
  std::array<uint8_t, kDupeEntrySize> b{};
  le::PutU16(b.data(), e.day);
  le::PutU32(b.data() + 2, e.hash);
  return b;
}

DupeEntry DecodeDupeEntry(const uint8_t* p) { return {le::U16(p), le::U32(p + 2)}; }

std::string DupeIndexFileName(std::string_view messageFile) { return std::string(messageFile) + ".MDX"; }

size_t DupeTextCutPoint(std::span<const uint8_t> text) {
  size_t cut = text.size();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != kQwkLineEnd) continue;
    // Set before the separator test, so a break leaves the cut at the separator's own line end.
    // Without a separator the last line end wins: "Hi", E3, "there", E3 and blanks give 8.
    cut = i;
    if (text.size() - i >= kTagLineSeparator.size() &&
        std::equal(kTagLineSeparator.begin(), kTagLineSeparator.end(), text.begin() + static_cast<std::ptrdiff_t>(i))) {
      break;
    }
  }
  return cut;
}

namespace {

uint32_t HashField(uint32_t crc, std::string_view value) {
  char field[kDupeNameField];
  std::fill(std::begin(field), std::end(field), ' ');
  // The fixed width keeps characters from sliding between fields: "AB" then "C" hashes differently
  // from "A" then "BC".
  std::copy_n(value.begin(), std::min(value.size(), kDupeNameField), field);
  return Crc32Update(crc, field, sizeof field);
}

}  // namespace

uint32_t DupeHash(std::string_view to, std::string_view from, std::string_view subject, std::span<const uint8_t> text) {
  // The CRC runs on from field to field, so changing this order would stop stored hashes from
  // matching.
  uint32_t crc = HashField(0, to);
  crc = HashField(crc, from);
  crc = HashField(crc, subject);
  return Crc32Update(crc, text.data(), DupeTextCutPoint(text));
}

std::optional<uint16_t> MessageDateDayNumber(std::string_view date) {
  int mdy[3] = {};
  if (ReadSeparatedNumbers(date.substr(0, 8), '-', mdy) != 3) return std::nullopt;
  const int month = mdy[0], day = mdy[1], year = mdy[2];
  if (month < 1 || month > 12 || day < 1 || day > 31 || year < 0 || year > 99) return std::nullopt;
  const int years = WindowTwoDigitYear(year);
  // A wrapped count is small, so it falls below that of 1 January of the same year.
  const uint16_t n = DayNumber(month, day, years);
  // Late in 2079 the count passes 65535 and would wrap round to 1900.
  if (n < DayNumber(1, 1, years)) return std::nullopt;
  return n;
}

size_t FirstRetainedDupeEntry(std::span<const DupeEntry> entries, uint16_t cutoff) {
  // Scanned from the front because days need not ascend: days 5, 9, 3 with cut-off 8 give 1, and
  // the 3 stays.
  for (size_t k = 0; k < entries.size(); ++k) {
    if (entries[k].day >= cutoff) return k;
  }
  return entries.size();
}

DupeIndexRead ReadDupeIndex(const DosFileSystem& fs, std::string_view indexFile) {
  DupeIndexRead r;
  std::optional<std::string> host = fs.Resolve(indexFile);
  if (!host) {
    r.ok = true;
    return r;
  }
  r.exists = true;
  DosFile f = DosFile::OpenHost(*host, kOpenRead);
  // A failed open becomes size -1, so both failures leave through the same branch.
  const int64_t size = f ? f.Size() : -1;
  if (size < 0) {
    r.systemErrno = errno;
    return r;
  }
  const size_t whole = static_cast<size_t>(size) / kDupeEntrySize * kDupeEntrySize;
  std::vector<uint8_t> bytes(whole);
  if (f.ReadFullyAt(bytes.data(), whole, 0) != static_cast<int64_t>(whole)) {
    r.systemErrno = errno;
    return r;
  }
  r.entries.reserve(whole / kDupeEntrySize);
  for (size_t at = 0; at < whole; at += kDupeEntrySize) r.entries.push_back(DecodeDupeEntry(bytes.data() + at));
  r.ok = true;
  return r;
}

bool AppendDupeEntry(DosFile& indexFile, const DupeEntry& entry) {
  const int64_t size = indexFile.Size();
  if (size < 0) return false;
  // Rounds down to a whole entry: a size of 20 writes at 18.
  const int64_t at = size / static_cast<int64_t>(kDupeEntrySize) * static_cast<int64_t>(kDupeEntrySize);
  const std::array<uint8_t, kDupeEntrySize> bytes = EncodeDupeEntry(entry);
  return indexFile.WriteAt(bytes.data(), bytes.size(), at) == static_cast<int64_t>(bytes.size());
}

bool AppendDupeEntry(const DosFileSystem& fs, std::string_view indexFile, const DupeEntry& entry,
                     const FileModel* newFile) {
  DosFile f = DosFile::Open(fs, indexFile, kOpenReadWrite | kOpenCreate, newFile);
  return f && AppendDupeEntry(f, entry);
}

ReplaceResult RewriteDupeIndex(const DosFileSystem& fs, std::string_view indexFile, std::span<const DupeEntry> entries,
                               const FileModel* newFile) {
  std::optional<std::string> host = fs.Resolve(indexFile);
  // An index that already exists keeps the name it was found under.
  if (!host) host = fs.ResolveForCreate(indexFile);
  if (!host) return {false, {"create", ENOENT}};
  std::vector<uint8_t> bytes;
  bytes.reserve(entries.size() * kDupeEntrySize);
  for (const DupeEntry& e : entries) {
    const std::array<uint8_t, kDupeEntrySize> b = EncodeDupeEntry(e);
    bytes.insert(bytes.end(), b.begin(), b.end());
  }
  return ReplaceFile(*host, bytes, {newFile, fs.writeObserver()});
}

}  // namespace tw
