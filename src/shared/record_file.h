// A buffered file of fixed-size records, moved through by record number: one
// buffer holds a run of consecutive records, sequential reads read ahead a
// whole buffer at a time, and the buffer is written back only when it holds
// changes. Message bases, their indexes, the QWK files and the reply file are
// all streamed through it.
//
// Every open file is registered in a RecordFileTable of 10 slots that the
// caller owns (the door keeps one per call), so that all of them can be
// flushed and closed at once when the call ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/dos_file.h"
#include "platform/dos_path.h"

namespace tw {

class RecordFile;

// A record file's buffer. It is not zero-filled, new or reused: only bytes
// read from the file or stored by the caller are ever passed on or written.
struct RecordBuffer {
  std::unique_ptr<uint8_t[]> bytes;
  size_t size = 0;
};

class RecordFileTable {
 public:
  static constexpr int kSlots = 10;

  RecordFileTable() = default;
  // Files still open stay open, no longer registered anywhere.
  ~RecordFileTable();
  RecordFileTable(const RecordFileTable&) = delete;
  RecordFileTable& operator=(const RecordFileTable&) = delete;

  int OpenCount() const;

 private:
  friend class RecordFile;
  friend RecordFile OpenRecordFileWith(RecordFileTable&, const DosFileSystem&, std::string_view, uint32_t, uint32_t,
                                       unsigned);
  friend void CloseAllRecordFiles(RecordFileTable&);

  int FreeSlot() const;
  void Replace(const RecordFile* from, RecordFile* to);
  // Buffers of closed files are kept for the next open: a call opens and
  // closes a base, its index and a packet index per conference.
  RecordBuffer TakeBuffer(size_t bytes);
  void GiveBack(RecordBuffer buffer);

  std::array<RecordFile*, kSlots> slots_{};
  std::vector<RecordBuffer> spare_;
};

// The buffer of one file holds at most this many bytes (capacity x record size).
inline constexpr uint32_t kMaxRecordBufferBytes = 1024 * 1024;
// A full buffer of an ordinary file, and of the two streams that carry the
// mail's text (a base's messages in, MESSAGES.DAT out): fewer, larger
// transfers are what keeps a scan near a plain copy, and only those two are
// large enough to gain from runs past 64 KB.
inline constexpr uint32_t kFullBufferBytes = 64 * 1024;
inline constexpr uint32_t kLargeRunBytes = 1024 * 1024;
inline constexpr uint32_t FullBufferRecords(uint32_t recordSize) { return kFullBufferBytes / recordSize; }
inline constexpr uint32_t LargeRunRecords(uint32_t recordSize) { return kLargeRunBytes / recordSize; }

class RecordFile {
 public:
  RecordFile() = default;
  // Flushes and closes.
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // False after a failed open and after closing: only an open file holds a buffer.
  bool IsOpen() const { return buffer_.bytes != nullptr; }
  uint32_t capacity() const { return capacity_; }
  uint32_t recordSize() const { return recordSize_; }
  uint32_t base() const { return base_; }
  uint32_t position() const { return position_; }
  uint32_t count() const { return count_; }
  bool dirty() const { return dirty_; }
  uint32_t CurrentRecord() const { return base_ + position_; }
  // Whole records in the file, counting those written to the buffer but not yet to disk.
  uint64_t RecordsInFile() const;
  // The regular file's size when it was opened, -1 when not known.
  int64_t SizeAtOpen() const { return file_.SizeAtOpen(); }
  // Whether the file holds at least n whole records, as RecordsInFile() >= n
  // for a file that does not shrink. The disk is asked only when the size
  // seen there last (or the records buffered since) fall short, so walking a
  // base checks each message without a system call.
  bool HoldsRecords(uint64_t n);
  // Set when a write to disk failed (or stored fewer bytes than asked); it
  // stays set until the next open, so a caller can tell after closing that
  // data did not reach the file.
  bool writeFailed() const { return writeFailed_; }

 private:
  friend RecordFile OpenRecordFileWith(RecordFileTable&, const DosFileSystem&, std::string_view, uint32_t, uint32_t,
                                       unsigned);
  friend int ReadRecord(RecordFile&, void*);
  friend int WriteRecord(RecordFile&, const void*);
  friend int WriteRecordAt(RecordFile&, uint32_t, const void*);
  friend int64_t ReadFileBytesAt(RecordFile&, void*, size_t, int64_t);
  friend const uint8_t* ReadRecords(RecordFile&, uint32_t, uint32_t&);
  friend int WriteRecords(RecordFile&, const void*, uint32_t);
  friend void SeekRecord(RecordFile&, uint32_t);
  friend bool FlushRecordFile(RecordFile&);
  friend int CloseRecordFile(RecordFile&);
  friend void CloseAllRecordFiles(RecordFileTable&);
  friend class RecordFileTable;

  void TakeFrom(RecordFile& other);
  void Release();  // closes without flushing and leaves the table
  bool Fill();

  DosFile file_;
  RecordFileTable* table_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t recordSize_ = 0;
  uint8_t* data() { return buffer_.bytes.get(); }
  size_t BufferBytes() const { return static_cast<size_t>(capacity_) * recordSize_; }

  RecordBuffer buffer_;          // at least capacity x record size bytes while open
  uint32_t base_ = 0;            // file record number of the first buffered record
  uint32_t position_ = 0;        // current record, relative to base
  uint32_t count_ = 0;           // valid records in the buffer
  bool dirty_ = false;
  bool writeFailed_ = false;
  uint64_t diskRecordsSeen_ = 0;  // the file held at least this many records when last looked at
};

// Opens an existing file for reading and writing, shared, and registers it.
// Fails (IsOpen false) when the file cannot be opened, when all slots of the
// table are taken, or when capacity or record size is 0 or the buffer would
// exceed kMaxRecordBufferBytes.
RecordFile OpenRecordFile(RecordFileTable& table, const DosFileSystem& fs, std::string_view dosPath, uint32_t capacity,
                          uint32_t recordSize);
// OpenRecordFile, creating the file when it is missing (EnsureFileExists
// and OpenRecordFile in one open).
RecordFile OpenOrCreateRecordFile(RecordFileTable& table, const DosFileSystem& fs, std::string_view dosPath,
                                  uint32_t capacity, uint32_t recordSize);
// Both, with the DosFile open flags.
RecordFile OpenRecordFileWith(RecordFileTable& table, const DosFileSystem& fs, std::string_view dosPath,
                              uint32_t capacity, uint32_t recordSize, unsigned openFlags);
// Creates the file when missing; an existing file keeps its contents.
bool EnsureFileExists(const DosFileSystem& fs, std::string_view dosPath);
// Copies the current record (recordSize bytes) and advances: 0, or -1 at the
// end of the file (a trailing partial record is not a record) or when not open.
int ReadRecord(RecordFile& file, void* destination);
// Stores recordSize bytes as the current record and advances: 0, or -1 when
// not open or when the write-back this store caused failed.
int WriteRecord(RecordFile& file, const void* source);
// Up to maxRecords records from the current one without copying them: a
// pointer into the buffer (valid until the next call on the file) and their
// count in got, 0 at the end of the file. The file moves on as after got
// ReadRecord calls; bulk copies use it a buffer's run at a time.
const uint8_t* ReadRecords(RecordFile& file, uint32_t maxRecords, uint32_t& got);
// Stores n records from source exactly as n WriteRecord calls would, copying
// a run at a time: 0, or -1 when not open or a write-back failed.
int WriteRecords(RecordFile& file, const void* source, uint32_t n);
// Rewrites one record in place without disturbing the buffering: straight to
// the disk (or into the buffer when that holds written records and this one),
// and into the buffered copy, so reading on needs no fresh read. The current
// record stays where it was. 0, or -1 when not open or the write failed.
int WriteRecordAt(RecordFile& file, uint32_t record, const void* source);
// Reads size bytes at offset as they are on disk, past the buffer, which is
// left as it was (records written to it and not yet flushed are not seen):
// a file's own header, read without a buffer's run. The bytes read, or -1.
int64_t ReadFileBytesAt(RecordFile& file, void* destination, size_t size, int64_t offset);
// Makes the record current; within the buffered run without disk access.
void SeekRecord(RecordFile& file, uint32_t record);
// Writes the buffer back if it holds changes and restarts buffering at the
// current record. False when the write failed.
bool FlushRecordFile(RecordFile& file);
// Flushes, closes and frees the slot: 0, or -1 when nothing was open or when
// a write since the open or the close itself failed (writeFailed()).
int CloseRecordFile(RecordFile& file);
// Flushes and closes every registered file: the door's one way to leave its
// files on every way out of a call.
void CloseAllRecordFiles(RecordFileTable& table);

}  // namespace tw
