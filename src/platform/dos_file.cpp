#include "platform/dos_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "platform/work_directory.h"

namespace tw {

// With neither kOpenRead nor kOpenWrite the mode is O_RDONLY. kOpenReadWrite | kOpenCreate, for
// instance, becomes O_CLOEXEC | O_RDWR | O_CREAT.
int PosixOpenFlags(unsigned flags) {
  int f = O_CLOEXEC;
  bool r = flags & kOpenRead, w = flags & kOpenWrite;
  f |= (r && w) ? O_RDWR : w ? O_WRONLY : O_RDONLY;
  if (flags & kOpenCreate) f |= O_CREAT;
  if (flags & kOpenTruncate) f |= O_TRUNC;
  if (flags & kOpenAppend) f |= O_APPEND;
  return f;
}

DosFile::~DosFile() { Close(); }

// The member initialisers run first, so the Close inside the assignment finds fd_ at -1 and closes
// nothing.
DosFile::DosFile(DosFile&& other) noexcept { *this = std::move(other); }

DosFile& DosFile::operator=(DosFile&& other) noexcept {
  if (this != &other) {
    Close();
    fd_ = std::exchange(other.fd_, -1);
    failures_ = std::move(other.failures_);
    observer_ = std::exchange(other.observer_, nullptr);
    text_ = other.text_;
    sawCtrlZ_ = other.sawCtrlZ_;
    pendingCr_ = other.pendingCr_;
    sizeAtOpen_ = std::exchange(other.sizeAtOpen_, -1);
  }
  return *this;
}

bool ApplyFileModel(int fd, const FileModel& model) {
  // The group first: a change of group may clear the set-group-ID bit, never the read and write bits.
  if (model.group >= 0) (void)!::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(model.group));
  return ::fchmod(fd, static_cast<mode_t>(model.mode & 0666)) == 0;
}

namespace {

// An open that creates the file with the model's group and mode, and leaves
// an existing file's as they are: only a file this open made is changed.
int OpenCreatingLike(const std::string& hostPath, int posixFlags, const FileModel& model) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    int fd = ::open(hostPath.c_str(), posixFlags & ~(O_CREAT | O_TRUNC | O_EXCL), 0);
    if (fd >= 0) {
      if ((posixFlags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return -1;
      }
      return fd;
    }
    if (errno != ENOENT) return -1;
    fd = ::open(hostPath.c_str(), posixFlags | O_CREAT | O_EXCL, 0600);
    if (fd >= 0) {
      ApplyFileModel(fd, model);
      return fd;
    }
    if (errno != EEXIST) return -1;  // made by another between the two opens: open it as it is
  }
  return -1;
}

}  // namespace

DosFile DosFile::OpenHost(const std::string& hostPath, unsigned flags, const FileModel* newFile) {
  DosFile f;
  const bool regularOnly = (flags & kOpenRegularOnly) != 0;
  struct stat st;
  // Not even opened when it is plainly no regular file (opening a device can
  // act on it); the check after the open is the one that counts.
  if (regularOnly && ::stat(hostPath.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return f;
  const int wait = regularOnly ? O_NONBLOCK : 0;
  if (newFile != nullptr && (flags & kOpenCreate)) {
    f.fd_ = OpenCreatingLike(hostPath, PosixOpenFlags(flags) | wait, *newFile);
  } else {
    f.fd_ = ::open(hostPath.c_str(), PosixOpenFlags(flags) | wait, 0666);
  }
  if (f.fd_ < 0 && (flags & kOpenReadOnlyFallback) && (flags & kOpenWrite) && (errno == EACCES || errno == EROFS)) {
    f.fd_ = ::open(hostPath.c_str(), PosixOpenFlags(flags & ~kOpenWrite) | wait, 0666);
  }
  if (f.fd_ >= 0) {
    if (fstat(f.fd_, &st) != 0 || S_ISDIR(st.st_mode) || (regularOnly && !S_ISREG(st.st_mode))) {
      f.Close();
    } else if (regularOnly) {
      fcntl(f.fd_, F_SETFL, fcntl(f.fd_, F_GETFL) & ~O_NONBLOCK);
    }
    if (f.fd_ >= 0 && S_ISREG(st.st_mode)) f.sizeAtOpen_ = st.st_size;
  }
  f.text_ = (flags & kOpenText) != 0;
  return f;
}

DosFile DosFile::Adopt(int fd, unsigned flags, int64_t knownSize) {
  DosFile f;
  f.fd_ = fd;
  f.sizeAtOpen_ = knownSize;
  f.text_ = (flags & kOpenText) != 0;
  return f;
}

DosFile DosFile::Open(const DosFileSystem& fs, std::string_view dosPath, unsigned flags, const FileModel* newFile) {
  DosFile f;
  // What lies in the work directory is opened through its descriptor.
  const WorkDirectory* work = fs.workDirectory();
  struct stat parent;
  if (auto name = work != nullptr ? fs.WorkDirEntry(dosPath, &parent) : std::nullopt) {
    f = work->OpenFile(*name, flags, parent.st_ino != 0 ? &parent : nullptr);
  } else if (auto exact = (flags & (kOpenCreate | kOpenRegularOnly)) ? std::nullopt : fs.ExactHostPath(dosPath);
             exact && (f = OpenHost(*exact, flags))) {
    // A path that opens as written is the one the walk would find (an exact
    // name wins): the walk's look at it first is spared.
  } else if (auto host = (flags & kOpenCreate) ? fs.ResolveForCreate(dosPath) : fs.Resolve(dosPath)) {
    f = OpenHost(*host, flags, newFile);
  }
  if (f) f.observer_ = fs.writeObserver();
  return f;
}

int64_t DosFile::Read(void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  if (!text_) {
    ssize_t n;
    do n = ::read(fd_, buffer, size);
    while (n < 0 && errno == EINTR);
    return n;
  }
  if (sawCtrlZ_ || size == 0) return 0;
  auto* out = static_cast<unsigned char*>(buffer);
  size_t produced = 0;
  std::vector<unsigned char> raw(size);
  // A return of 0 means the end of the file, so a raw read that yields nothing yet, such as a lone
  // CR, must be followed by another.
  while (produced == 0) {
    ssize_t n;
    do n = ::read(fd_, raw.data(), size - produced);
    while (n < 0 && errno == EINTR);
    if (n < 0) return -1;
    if (n == 0) {
      if (pendingCr_) {
        pendingCr_ = false;
        out[produced++] = '\r';
      }
      break;
    }
    ssize_t i = 0;
    for (; i < n && produced < size; ++i) {
      unsigned char c = raw[i];
      // The byte after a held CR decides its fate: LF swallows it, anything else releases it
      // first. With size 2, a held CR and raw bytes "AB", the buffer gets CR and 'A', and 'B' goes
      // back to the file.
      if (pendingCr_) {
        pendingCr_ = false;
        if (c != '\n') out[produced++] = '\r';
        if (produced == size) {
          // No room for c: give it back to the file.
          ::lseek(fd_, static_cast<off_t>(i - n), SEEK_CUR);
          return static_cast<int64_t>(produced);
        }
      }
      if (c == 0x1A) {
        // Later reads return 0 at once, even if more bytes follow in the file.
        sawCtrlZ_ = true;
        return static_cast<int64_t>(produced);
      }
      if (c == '\r') {
        pendingCr_ = true;
        continue;
      }
      out[produced++] = c;
    }
    // A CR held back from the last read takes a place in the buffer, so the
    // buffer can fill before the raw bytes are used up: give the rest back.
    if (i < n) ::lseek(fd_, static_cast<off_t>(i - n), SEEK_CUR);
  }
  return static_cast<int64_t>(produced);
}

int64_t DosFile::ReadFully(void* buffer, size_t size) {
  auto* p = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < size) {
    int64_t n = Read(p + got, size - got);
    // An error ends the loop just as the end of the file does, so a short count does not tell
    // which it was.
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(got);
}

int64_t DosFile::Write(const void* buffer, size_t size) {
  if (fd_ < 0) return -1;
  const auto* p = static_cast<const unsigned char*>(buffer);
  std::vector<unsigned char> converted;
  if (text_) {
    converted.reserve(size + size / 16 + 1);
    for (size_t i = 0; i < size; ++i) {
      if (p[i] == '\n') converted.push_back('\r');
      converted.push_back(p[i]);
    }
    p = converted.data();
  }
  size_t total = text_ ? converted.size() : size;
  if (observer_ != nullptr) {
    if (std::optional<WriteFault> fault = observer_->OnWrite(fd_, p, total, -1)) return Faulted(*fault, p, total, -1);
  }
  size_t done = 0;
  while (done < total) {
    ssize_t n = ::write(fd_, p + done, total - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failed();
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(size);
}

int64_t DosFile::ReadFullyAt(void* buffer, size_t size, int64_t offset) {
  if (fd_ < 0 || offset < 0) return -1;
  if (text_) return Seek(offset) ? ReadFully(buffer, size) : -1;
  auto* p = static_cast<unsigned char*>(buffer);
  size_t got = 0;
  while (got < size) {
    const size_t asked = size - got;
    ssize_t n = ::pread(fd_, p + got, asked, static_cast<off_t>(offset + static_cast<int64_t>(got)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
    // A short read of a regular file that reaches the size seen at the open
    // has met the end: asking again would only read nothing.
    if (static_cast<size_t>(n) < asked && sizeAtOpen_ >= 0 && offset + static_cast<int64_t>(got) >= sizeAtOpen_) break;
  }
  return static_cast<int64_t>(got);
}

int64_t DosFile::WriteAt(const void* buffer, size_t size, int64_t offset) {
  if (fd_ < 0 || offset < 0) return Failed();
  if (text_) return Seek(offset) ? Write(buffer, size) : Failed();
  const auto* p = static_cast<const unsigned char*>(buffer);
  if (observer_ != nullptr) {
    if (std::optional<WriteFault> fault = observer_->OnWrite(fd_, p, size, offset)) {
      return Faulted(*fault, p, size, offset);
    }
  }
  size_t done = 0;
  while (done < size) {
    ssize_t n = ::pwrite(fd_, p + done, size - done, static_cast<off_t>(offset + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return Failed();
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(size);
}

int64_t DosFile::Faulted(const WriteFault& fault, const unsigned char* p, size_t size, int64_t offset) {
  const size_t n = fault.stored < size ? fault.stored : size;
  if (n > 0) {
    ssize_t ignored = offset >= 0 ? ::pwrite(fd_, p, n, static_cast<off_t>(offset)) : ::write(fd_, p, n);
    (void)ignored;
  }
  errno = fault.systemErrno;
  return Failed();
}

bool DosFile::Truncate(int64_t size) {
  if (fd_ < 0 || size < 0) return false;
  int r;
  do r = ::ftruncate(fd_, static_cast<off_t>(size));
  while (r != 0 && errno == EINTR);
  return r == 0;
}

bool DosFile::Seek(int64_t offset) {
  // What was held back or seen belongs to the old position. Without the reset, a file read up to
  // its Ctrl-Z would stay at its end after a rewind.
  pendingCr_ = false;
  sawCtrlZ_ = false;
  return fd_ >= 0 && offset >= 0 && ::lseek(fd_, offset, SEEK_SET) == offset;
}

bool DosFile::SeekEnd() { return fd_ >= 0 && ::lseek(fd_, 0, SEEK_END) >= 0; }

int64_t DosFile::Tell() const { return fd_ >= 0 ? ::lseek(fd_, 0, SEEK_CUR) : -1; }

int64_t DosFile::Size() const {
  struct stat st;
  return (fd_ >= 0 && fstat(fd_, &st) == 0) ? st.st_size : -1;
}

int64_t DosFile::Modified() const {
  struct stat st;
  return (fd_ >= 0 && fstat(fd_, &st) == 0) ? st.st_mtime : -1;
}

std::optional<FileModel> DosFile::Model() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return std::nullopt;
  return FileModel{static_cast<unsigned>(st.st_mode & 0666), static_cast<int64_t>(st.st_gid)};
}

bool DosFile::SyncData() const {
  if (fd_ < 0) return false;
  int r;
  do r = ::fdatasync(fd_);
  while (r != 0 && errno == EINTR);
  return r == 0;
}

int64_t DosFile::Failed() {
  if (failures_) ++*failures_;
  return -1;
}

bool DosFile::Close() {
  bool ok = true;
  // A close interrupted by a signal has still closed the descriptor on Linux.
  if (fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR) {
    ok = false;
    Failed();
  }
  fd_ = -1;
  sizeAtOpen_ = -1;
  failures_.reset();
  observer_ = nullptr;
  pendingCr_ = false;
  sawCtrlZ_ = false;
  return ok;
}

}  // namespace tw
