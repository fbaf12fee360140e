// The reply reader over a reply message file from anywhere, posting into four
// small bases with duplicate checking on: the door never reads or writes out
// of bounds whatever the headers say, and the bases stay whole: every number
// from the low to the high number has its index entry, pointing at a header of
// that number inside the file, the active count is the messages, the index
// and the duplicate index hold whole records, and the count returned is what
// the bases grew by.
//
// Input: u8 caller (bit 0 sysop, bit 1 network sysop), u8 days to keep, then
// the reply message file.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/message_base_writer.h"
#include "door/call/door_call.h"
#include "door/reply/reply_import.h"
#include "fuzz_support.h"
#include "platform/child_process.h"
#include "shared/conference_table.h"
#include "shared/mbf.h"
#include "shared/message_base.h"

namespace {

using namespace tw;

constexpr int kConferences = 4;

using fuzz::ReadHost;

// A file of the board that the harness keeps open, so that putting it back
// is a write and a truncate, and reading it back one read, with no path
// walked for either: those walks were half the harness's own time. A
// file that lost its name (the door removed or replaced it) is opened again
// by its path, so what is read is always what the name now holds.
class KeptFile {
 public:
  explicit KeptFile(std::string host) : host_(std::move(host)) { Open(); }
  ~KeptFile() { close(fd_); }
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  void Put(std::string_view bytes) {
    Follow();
    if (pwrite(fd_, bytes.data(), bytes.size(), 0) != static_cast<ssize_t>(bytes.size()) ||
        ftruncate(fd_, static_cast<off_t>(bytes.size())) != 0) {
      __builtin_trap();
    }
  }
  std::string Read() {
    const off_t size = Follow();
    std::string out(static_cast<size_t>(size), '\0');
    if (pread(fd_, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) __builtin_trap();
    return out;
  }
  off_t Size() { return Follow(); }

 private:
  void Open() {
    fd_ = open(host_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) __builtin_trap();
  }
  // The file's size, after opening it again if it has no name left.
  off_t Follow() {
    struct stat st;
    if (fstat(fd_, &st) != 0) __builtin_trap();
    if (st.st_nlink > 0) return st.st_size;
    close(fd_);
    Open();
    if (fstat(fd_, &st) != 0) __builtin_trap();
    return st.st_size;
  }

  std::string host_;
  int fd_ = -1;
};

// The board: made once, its bases put back before every input. On a memory
// file system where there is one, since every import ends in a flush.
struct Board {
  std::string root;
  DosFileSystem fs;
  FakeClock clock;
  FakeChildRunner children;
  std::array<std::string, kConferences> messages, index;
  std::vector<std::unique_ptr<KeptFile>> baseFiles, indexFiles;
  std::unique_ptr<KeptFile> input, callerLog;
  // The bases' directory, kept open: one listing of it says which duplicate
  // indexes the door made, where a look for each name would cost a lookup
  // that a memory file system never caches.
  DIR* msgs = nullptr;
  std::array<std::string, kConferences> dupeNames;
  // What the last input changed: only those files are put back.
  std::array<bool, kConferences> touched{};
  bool logged = false;
  // What every call starts with, made once.
  BoardIdentity identity = DefaultBoardIdentity();
  HostUserData user;

  Board() {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/twreply-XXXXXX" : "/tmp/twreply-XXXXXX";
    std::vector<char> name(dir.begin(), dir.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) __builtin_trap();
    root = name.data();
    mkdir((root + "/NODE").c_str(), 0700);
    mkdir((root + "/MSGS").c_str(), 0700);
    msgs = opendir((root + "/MSGS").c_str());
    if (msgs == nullptr) __builtin_trap();
    fs.MapDrive('C', root);
    fs.SelectDrive(3);
    if (!fs.ChangeDirectory("C:\\NODE")) __builtin_trap();
    clock.SetLocal({2026, 12, 22, 12, 0, 0});
    std::vector<ConferenceRecordFields> records;
    for (int c = 0; c < kConferences; ++c) {
      ConferenceRecordFields r;
      r.name = "CONF" + std::to_string(c);
      r.isPublic = true;
      r.privateMessages = c == 3;
      r.echo = c == 2;
      r.messageBase = "C:\\MSGS\\CONF" + std::to_string(c);
      records.push_back(r);
      MessageBaseWriter w;
      for (int n = 1; n <= c; ++n) {
        NewMessage m;
        m.number = 10 * c + n;
        m.from = "SOMEONE";
        m.subject = "Old " + std::to_string(n);
        m.lines = {"old text"};
        w.Add(m);
      }
      if (!w.Write(fs, r.messageBase).ok()) __builtin_trap();
      messages[static_cast<size_t>(c)] = ReadHost(BaseHost(c));
      index[static_cast<size_t>(c)] = ReadHost(BaseHost(c) + ".NDX");
      dupeNames[static_cast<size_t>(c)] = "CONF" + std::to_string(c) + ".MDX";
      baseFiles.push_back(std::make_unique<KeptFile>(BaseHost(c)));
      indexFiles.push_back(std::make_unique<KeptFile>(BaseHost(c) + ".NDX"));
    }
    if (!WriteConferenceFile(fs, "C:\\CNAMES.@@@", records)) __builtin_trap();
    callerLog = std::make_unique<KeptFile>(root + "/CALLER");
    input = std::make_unique<KeptFile>(root + "/NODE/TARNWICK.MSG");
    fuzz::ShapeCallerData(user, kConferences);
  }
  ~Board() {
    baseFiles.clear();
    indexFiles.clear();
    input.reset();
    callerLog.reset();
    closedir(msgs);
    fuzz::RemoveTree(root);
  }
  std::string BaseHost(int c) const { return root + "/MSGS/CONF" + std::to_string(c); }
  const std::string& DupeName(int c) const { return dupeNames[static_cast<size_t>(c)]; }

  // Which conferences have a duplicate index now.
  std::array<bool, kConferences> DupesPresent() const {
    std::array<bool, kConferences> present{};
    rewinddir(msgs);
    while (const dirent* e = readdir(msgs)) {
      for (int c = 0; c < kConferences; ++c) present[static_cast<size_t>(c)] |= DupeName(c) == e->d_name;
    }
    return present;
  }
  std::string ReadDupes(int c) const {
    const int fd = openat(dirfd(msgs), DupeName(c).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) __builtin_trap();
    struct stat st;
    if (fstat(fd, &st) != 0) __builtin_trap();
    std::string out(static_cast<size_t>(st.st_size), '\0');
    if (pread(fd, out.data(), out.size(), 0) != static_cast<ssize_t>(out.size())) __builtin_trap();
    close(fd);
    return out;
  }

  void Reset() {
    for (int c = 0; c < kConferences; ++c) {
      const auto i = static_cast<size_t>(c);
      if (!touched[i]) continue;
      baseFiles[i]->Put(messages[i]);
      indexFiles[i]->Put(index[i]);
      unlinkat(dirfd(msgs), DupeName(c).c_str(), 0);
      touched[i] = false;
    }
    if (logged) callerLog->Put("");
    logged = false;
  }

  void SetUp(DoorCall& call, LocalConsole& console, bool sysop, bool netSysop, int keepDays) {
    call.services.clock = &clock;
    call.services.fs = &fs;
    call.services.console = &console;
    call.services.children = &children;
    call.host.highestConference = kConferences - 1;
    call.host.conferenceFile = "C:\\CNAMES.@@@";
    call.host.callerLogName = "C:\\CALLER";
    call.host.lockRetryTime = 1;
    call.host.textColour = "@X07";
    call.drop.SetText(drop_field::kFullName, drop_field::kFullNameSize, "JOHN CALLER");
    call.user = user;
    call.user.tpa.SetNetSysop(netSysop);
    for (int c = 0; c < kConferences - 1; ++c) call.user.SetWorkBit(WorkField::kUsable, c);
    call.state.sysopCaller = sysop;
    call.state.local = true;
    call.config.conferences.resize(kConferences);
    for (ConferenceConfig& cc : call.config.conferences) {
      cc.SetFlag(kConfCheckDupes, true);
      cc.SetDaysToKeep(keepDays);
    }
    call.identity = identity;
    call.conferences = std::make_unique<ConferenceTable>(fs, call.host.conferenceFile);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Board board;
  tw::fuzz::Input in(data, size);
  const uint8_t caller = in.U8();
  const uint8_t keep = in.U8();
  const std::string file = in.Rest();
  board.Reset();
  board.input->Put(file);

  // A screen of its own for every input, as a call has: what one input
  // printed never moves where the next one's lines land.
  LocalConsole console;
  DoorCall call;
  board.SetUp(call, console, caller & 1, caller & 2, keep);
  std::array<BaseCounts, kConferences> before;
  for (int c = 0; c < kConferences; ++c) {
    const std::string& m = board.messages[static_cast<size_t>(c)];
    before[static_cast<size_t>(c)] = ParseBaseHeader(reinterpret_cast<const uint8_t*>(m.data()));
  }
  const int posted = ImportReplies(call, "TARNWICK.MSG");

  int grew = 0;
  const std::array<bool, kConferences> dupes = board.DupesPresent();
  for (int c = 0; c < kConferences; ++c) {
    const auto i = static_cast<size_t>(c);
    const std::string m = board.baseFiles[i]->Read(), ndx = board.indexFiles[i]->Read();
    board.touched[i] = m != board.messages[i] || ndx != board.index[i] || dupes[i];
    if (!board.touched[i]) continue;  // as put back, and that was whole
    const std::string mdx = dupes[i] ? board.ReadDupes(c) : "";
    TW_FUZZ_CHECK(m.size() % kMessageRecordSize == 0 && m.size() >= kMessageRecordSize);
    TW_FUZZ_CHECK(ndx.size() % 4 == 0);
    TW_FUZZ_CHECK(mdx.size() % 6 == 0);
    const BaseCounts counts = ParseBaseHeader(reinterpret_cast<const uint8_t*>(m.data()));
    const BaseCounts& was = before[i];
    TW_FUZZ_CHECK(counts.high >= was.high);
    TW_FUZZ_CHECK(counts.active - was.active == counts.high - was.high);
    grew += counts.high - was.high;
    if (counts.high == 0) continue;
    TW_FUZZ_CHECK(counts.low >= 1 && counts.low <= counts.high);
    TW_FUZZ_CHECK(ndx.size() == static_cast<size_t>(counts.high - counts.low + 1) * 4);
    for (int32_t n = counts.low; n <= counts.high; ++n) {
      const int32_t value = MbfToLong(reinterpret_cast<const uint8_t*>(ndx.data()) + (n - counts.low) * 4);
      TW_FUZZ_CHECK(value >= 2 && static_cast<size_t>(value) * kMessageRecordSize <= m.size());
      MessageHeader h;
      std::copy_n(m.begin() + static_cast<std::ptrdiff_t>(value - 1) * 128, 128, h.bytes.begin());
      TW_FUZZ_CHECK(h.number() == n);
      TW_FUZZ_CHECK(h.blockCount() >= 1 && static_cast<size_t>(value - 1 + h.blockCount()) * 128 <= m.size());
    }
  }
  TW_FUZZ_CHECK(grew == posted);
  board.logged = board.callerLog->Size() != 0;
  return 0;
}
