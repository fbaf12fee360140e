/*
 * Streams fixed-size records through one buffer per file, which covers count_ records from base_
 * with position_ as the current one. Reads go through Fill, which loads the next run when the
 * current one is used up; writes collect in the buffer until FlushRecordFile sends them out. A
 * dirty buffer holds written records only, in one unbroken run, and flushing relies on that. The
 * table points at each open RecordFile, so a move must update its slot, and closed files leave
 * their buffers there for the next open.
 */
#include "shared/record_file.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace tw {

RecordFileTable::~RecordFileTable() {
  for (RecordFile*& slot : slots_) {
    // A file that outlives the table must not reach back to it when it closes.
    if (slot != nullptr) slot->table_ = nullptr;
    slot = nullptr;
  }
}

int RecordFileTable::OpenCount() const {
  return static_cast<int>(std::count_if(slots_.begin(), slots_.end(), [](const RecordFile* f) { return f; }));
}

int RecordFileTable::FreeSlot() const {
  for (int i = 0; i < kSlots; ++i) {
    if (slots_[i] == nullptr) return i;
  }
  return -1;
}

// Moves a file's slot to its new address, or empties it when to is null; from must not be null, or
// free slots would match.
void RecordFileTable::Replace(const RecordFile* from, RecordFile* to) {
  for (RecordFile*& slot : slots_) {
    if (slot == from) slot = to;
  }
}

RecordBuffer RecordFileTable::TakeBuffer(size_t bytes) {
  auto best = spare_.end();
  for (auto it = spare_.begin(); it != spare_.end(); ++it) {
    // Best fit: with 64 KB and 1 MB spare, a request for 16 KB takes the 64 KB one. A buffer can
    // thus be larger than asked, so a file's limit is its capacity, not the buffer's size.
    if (it->size >= bytes && (best == spare_.end() || it->size < best->size)) best = it;
  }
  if (best == spare_.end()) return RecordBuffer{std::unique_ptr<uint8_t[]>(new uint8_t[bytes]), bytes};
  RecordBuffer taken = std::move(*best);
  spare_.erase(best);
  return taken;
}

void RecordFileTable::GiveBack(RecordBuffer buffer) {
  if (buffer.bytes == nullptr) return;
  // As many as files can be open; beyond that the smallest goes.
  spare_.push_back(std::move(buffer));
  if (spare_.size() > static_cast<size_t>(kSlots)) {
    spare_.erase(std::min_element(spare_.begin(), spare_.end(),
                                  [](const RecordBuffer& a, const RecordBuffer& b) { return a.size < b.size; }));
  }
}

RecordFile::~RecordFile() { CloseRecordFile(*this); }

RecordFile::RecordFile(RecordFile&& other) noexcept { TakeFrom(other); }

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    CloseRecordFile(*this);
    TakeFrom(other);
  }
  return *this;
}

void RecordFile::TakeFrom(RecordFile& other) {
  file_ = std::move(other.file_);
  table_ = std::exchange(other.table_, nullptr);
  if (table_ != nullptr) table_->Replace(&other, this);
  capacity_ = other.capacity_;
  recordSize_ = other.recordSize_;
  // Without a buffer the source counts as closed, so its destructor does nothing.
  buffer_ = std::exchange(other.buffer_, RecordBuffer{});
  base_ = other.base_;
  position_ = other.position_;
  count_ = other.count_;
  dirty_ = std::exchange(other.dirty_, false);
  writeFailed_ = other.writeFailed_;
  diskRecordsSeen_ = std::exchange(other.diskRecordsSeen_, 0);
}

void RecordFile::Release() {
  if (table_ != nullptr) {
    table_->Replace(this, nullptr);
    table_->GiveBack(std::exchange(buffer_, RecordBuffer{}));
  }
  table_ = nullptr;
  if (file_.IsOpen() && !file_.Close()) writeFailed_ = true;
  buffer_ = RecordBuffer{};
  base_ = position_ = count_ = 0;
  dirty_ = false;
  diskRecordsSeen_ = 0;
}

uint64_t RecordFile::RecordsInFile() const {
  if (!IsOpen()) return 0;
  int64_t size = file_.Size();
  // A partial record at the end is not counted: 1000 bytes of 128-byte records are 7.
  uint64_t onDisk = size > 0 ? static_cast<uint64_t>(size) / recordSize_ : 0;
  uint64_t buffered = dirty_ ? uint64_t{base_} + count_ : 0;
  return std::max(onDisk, buffered);
}

bool RecordFile::HoldsRecords(uint64_t n) {
  if (!IsOpen()) return false;
  uint64_t buffered = dirty_ ? uint64_t{base_} + count_ : 0;
  if (std::max(diskRecordsSeen_, buffered) >= n) return true;
  int64_t size = file_.Size();
  diskRecordsSeen_ = size > 0 ? static_cast<uint64_t>(size) / recordSize_ : 0;
  return std::max(diskRecordsSeen_, buffered) >= n;
}

namespace {
// Widened before multiplying, as record 40000000 of 128 bytes lies at 5120000000, beyond 32 bits.
int64_t Offset(uint32_t record, uint32_t recordSize) { return static_cast<int64_t>(record) * recordSize; }
}  // namespace

RecordFile OpenRecordFile(RecordFileTable& table, const DosFileSystem& fs, std::string_view dosPath, uint32_t capacity,
                          uint32_t recordSize) {
  return OpenRecordFileWith(table, fs, dosPath, capacity, recordSize, kOpenReadWrite);
}

RecordFile OpenOrCreateRecordFile(RecordFileTable& table, const DosFileSystem& fs, std::string_view dosPath,
                                  uint32_t capacity, uint32_t recordSize) {
  return OpenRecordFileWith(table, fs, dosPath, capacity, recordSize, kOpenReadWrite | kOpenCreate);
}

RecordFile OpenRecordFileWith(RecordFileTable& table, const DosFileSystem& fs, std::string_view dosPath,
                              uint32_t capacity, uint32_t recordSize, unsigned openFlags) {
  RecordFile f;
  if (capacity == 0 || recordSize == 0 || uint64_t{capacity} * recordSize > kMaxRecordBufferBytes) return f;
  // Looked up before the open, so that a full table creates no file.
  int slot = table.FreeSlot();
  if (slot < 0) return f;
  f.file_ = DosFile::Open(fs, dosPath, openFlags);
  if (!f.file_) return f;
  f.capacity_ = capacity;
  f.recordSize_ = recordSize;
  // What the open saw spares a look at the size before the first read.
  const int64_t size = f.file_.SizeAtOpen();
  f.diskRecordsSeen_ = size > 0 ? static_cast<uint64_t>(size) / recordSize : 0;
  f.buffer_ = table.TakeBuffer(static_cast<size_t>(capacity) * recordSize);
  f.table_ = &table;
  // The slot holds the address of this local; if returning moves it, TakeFrom points the slot at
  // the new object.
  table.slots_[slot] = &f;
  return f;
}

bool EnsureFileExists(const DosFileSystem& fs, std::string_view dosPath) {
  DosFile f = DosFile::Open(fs, dosPath, kOpenReadWrite | kOpenCreate);
  return f.IsOpen();
}

bool FlushRecordFile(RecordFile& f) {
  if (!f.IsOpen()) return false;
  bool ok = true;
  if (f.dirty_) {
    size_t bytes = static_cast<size_t>(f.count_) * f.recordSize_;
    ok = f.file_.WriteAt(f.data(), bytes, Offset(f.base_, f.recordSize_)) == static_cast<int64_t>(bytes);
    if (!ok) f.writeFailed_ = true;
    if (ok) f.diskRecordsSeen_ = std::max(f.diskRecordsSeen_, uint64_t{f.base_} + f.count_);
    f.dirty_ = false;
  }
  // Buffering restarts at the current record, not after the run: with base 100, 8 changed records
  // and position 3, records 100 to 107 are written and base becomes 103.
  f.base_ += f.position_;
  f.position_ = 0;
  f.count_ = 0;
  return ok;
}

bool RecordFile::Fill() {
  if (position_ < count_) return true;
  if (dirty_) FlushRecordFile(*this);
  // After a flush count_ is 0 and base_ is already right; a clean buffer is used up here, so its
  // whole length is skipped.
  base_ += count_;
  position_ = 0;
  count_ = 0;
  int64_t got = file_.ReadFullyAt(data(), BufferBytes(), Offset(base_, recordSize_));
  count_ = got > 0 ? static_cast<uint32_t>(static_cast<uint64_t>(got) / recordSize_) : 0;
  diskRecordsSeen_ = std::max(diskRecordsSeen_, uint64_t{base_} + count_);
  return count_ > 0;
}

int ReadRecord(RecordFile& f, void* destination) {
  if (!f.IsOpen() || !f.Fill()) return -1;
  std::memcpy(destination, f.data() + static_cast<size_t>(f.position_) * f.recordSize_, f.recordSize_);
  ++f.position_;
  return 0;
}

int WriteRecord(RecordFile& f, const void* source) {
  if (!f.IsOpen()) return -1;
  bool ok = true;
  // A write never joins records that were only read: it starts a fresh buffer
  // at the current record, so the write-back covers written records only.
  if (!f.dirty_ || f.position_ >= f.capacity_) ok = FlushRecordFile(f);
  std::memcpy(f.data() + static_cast<size_t>(f.position_) * f.recordSize_, source, f.recordSize_);
  ++f.position_;
  // Going back and overwriting inside the run must not shorten it.
  f.count_ = std::max(f.count_, f.position_);
  f.dirty_ = true;
  return ok ? 0 : -1;
}

const uint8_t* ReadRecords(RecordFile& f, uint32_t maxRecords, uint32_t& got) {
  got = 0;
  if (maxRecords == 0 || !f.IsOpen() || !f.Fill()) return nullptr;
  // The run ends with the buffer: of 100 records asked for with 20 left, 20 come back, and a
  // caller wanting more must ask again.
  got = std::min(maxRecords, f.count_ - f.position_);
  const uint8_t* run = f.data() + static_cast<size_t>(f.position_) * f.recordSize_;
  f.position_ += got;
  return run;
}

int WriteRecords(RecordFile& f, const void* source, uint32_t n) {
  if (!f.IsOpen()) return -1;
  const auto* from = static_cast<const uint8_t*>(source);
  bool ok = true;
  while (n > 0) {
    // The same rule as for one record: a fresh buffer after reading, or when it is full.
    if (!f.dirty_ || f.position_ >= f.capacity_) ok = FlushRecordFile(f) && ok;
    // Capacity 512, position 500 in a dirty buffer and 600 records to store give runs of 12, 512
    // and 76, with a flush between them.
    uint32_t k = std::min(n, f.capacity_ - f.position_);
    size_t bytes = static_cast<size_t>(k) * f.recordSize_;
    std::memcpy(f.data() + static_cast<size_t>(f.position_) * f.recordSize_, from, bytes);
    from += bytes;
    n -= k;
    f.position_ += k;
    f.count_ = std::max(f.count_, f.position_);
    f.dirty_ = true;
  }
  return ok ? 0 : -1;
}

int WriteRecordAt(RecordFile& f, uint32_t record, const void* source) {
  if (!f.IsOpen()) return -1;
  // The first test keeps the unsigned subtraction from wrapping round.
  const bool buffered = record >= f.base_ && record - f.base_ < f.count_;
  if (buffered) {
    std::memcpy(f.data() + static_cast<size_t>(record - f.base_) * f.recordSize_, source, f.recordSize_);
  }
  // A dirty buffer holds written records only; this one goes out with them.
  if (buffered && f.dirty_) return 0;
  bool ok =
      f.file_.WriteAt(source, f.recordSize_, Offset(record, f.recordSize_)) == static_cast<int64_t>(f.recordSize_);
  if (!ok) {
    f.writeFailed_ = true;
    return -1;
  }
  f.diskRecordsSeen_ = std::max(f.diskRecordsSeen_, uint64_t{record} + 1);
  return 0;
}

int64_t ReadFileBytesAt(RecordFile& f, void* destination, size_t size, int64_t offset) {
  if (!f.IsOpen()) return -1;
  return f.file_.ReadFullyAt(destination, size, offset);
}

void SeekRecord(RecordFile& f, uint32_t record) {
  if (!f.IsOpen()) return;
  // One past the run counts as inside, so appending goes on in the same buffer: with base 100 and
  // 8 records, 100 to 108 stay and 109 starts afresh.
  if (record >= f.base_ && uint64_t{record} <= uint64_t{f.base_} + f.count_) {
    f.position_ = record - f.base_;
    return;
  }
  if (f.dirty_) FlushRecordFile(f);
  // Set after the flush, which needs the old base_ and then moves it.
  f.base_ = record;
  f.position_ = 0;
  f.count_ = 0;
}

int CloseRecordFile(RecordFile& f) {
  if (!f.IsOpen()) return -1;
  bool flushed = FlushRecordFile(f);
  f.Release();
  // Tested after Release, which sets writeFailed_ when the close itself fails.
  return flushed && !f.writeFailed_ ? 0 : -1;
}

void CloseAllRecordFiles(RecordFileTable& table) {
  for (RecordFile* f : table.slots_) {
    if (f == nullptr) continue;
    FlushRecordFile(*f);
    // This empties the slot through the table while the loop runs; f is a copy and the array keeps
    // its size. A failed write stays visible in the file's writeFailed().
    f->Release();
  }
  table.slots_.fill(nullptr);
}

}  // namespace tw
