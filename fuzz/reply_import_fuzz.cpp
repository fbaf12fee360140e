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

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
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
using fuzz::WriteHost;

// The board: made once, its bases put back before every input. On a memory
// file system where there is one, since every import ends in a flush.
struct Board {
  std::string root;
  DosFileSystem fs;
  FakeClock clock;
  FakeChildRunner children;
  LocalConsole console;
  std::array<std::string, kConferences> messages, index;
  // What the last input changed: only those files are put back.
  std::array<bool, kConferences> touched{};
  // The base and index as put back: a file whose size and times are still
  // these holds the pristine bytes, which need no second reading.
  std::array<std::array<struct stat, 2>, kConferences> pristine{};
  bool logged = false;

  Board() {
    std::string dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm/twreply-XXXXXX" : "/tmp/twreply-XXXXXX";
    std::vector<char> name(dir.begin(), dir.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) __builtin_trap();
    root = name.data();
    mkdir((root + "/NODE").c_str(), 0700);
    mkdir((root + "/MSGS").c_str(), 0700);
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
      NotePristine(c);
    }
    if (!WriteConferenceFile(fs, "C:\\CNAMES.@@@", records)) __builtin_trap();
    WriteHost(root + "/CALLER", "");
  }
  ~Board() { fuzz::RemoveTree(root); }
  std::string BaseHost(int c) const { return root + "/MSGS/CONF" + std::to_string(c); }

  void NotePristine(int c) {
    auto& p = pristine[static_cast<size_t>(c)];
    if (stat(BaseHost(c).c_str(), &p[0]) != 0 || stat((BaseHost(c) + ".NDX").c_str(), &p[1]) != 0) __builtin_trap();
  }
  // True when neither file was written since it was put back and no
  // duplicate index was made.
  bool Untouched(int c) const {
    auto same = [](const struct stat& a, const struct stat& b) {
      return a.st_ino == b.st_ino && a.st_size == b.st_size && a.st_mtim.tv_sec == b.st_mtim.tv_sec &&
             a.st_mtim.tv_nsec == b.st_mtim.tv_nsec && a.st_ctim.tv_sec == b.st_ctim.tv_sec &&
             a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
    };
    const auto& p = pristine[static_cast<size_t>(c)];
    struct stat m, n;
    return stat(BaseHost(c).c_str(), &m) == 0 && stat((BaseHost(c) + ".NDX").c_str(), &n) == 0 && same(m, p[0]) &&
           same(n, p[1]) && access((BaseHost(c) + ".MDX").c_str(), F_OK) != 0;
  }

  void Reset() {
    for (int c = 0; c < kConferences; ++c) {
      if (!touched[static_cast<size_t>(c)]) continue;
      WriteHost(BaseHost(c), messages[static_cast<size_t>(c)]);
      WriteHost(BaseHost(c) + ".NDX", index[static_cast<size_t>(c)]);
      unlink((BaseHost(c) + ".MDX").c_str());
      NotePristine(c);
      touched[static_cast<size_t>(c)] = false;
    }
    if (logged) WriteHost(root + "/CALLER", "");
    logged = false;
  }

  void SetUp(DoorCall& call, bool sysop, bool netSysop, int keepDays) {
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
    HostUserData& user = call.user;
    fuzz::ShapeCallerData(user, kConferences);
    user.tpa.SetNetSysop(netSysop);
    for (int c = 0; c < kConferences - 1; ++c) user.SetWorkBit(WorkField::kUsable, c);
    call.state.sysopCaller = sysop;
    call.state.local = true;
    call.config.conferences.resize(kConferences);
    for (ConferenceConfig& cc : call.config.conferences) {
      cc.SetFlag(kConfCheckDupes, true);
      cc.SetDaysToKeep(keepDays);
    }
    call.identity = DefaultBoardIdentity();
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
  WriteHost(board.root + "/NODE/TARNWICK.MSG", file);

  DoorCall call;
  board.SetUp(call, caller & 1, caller & 2, keep);
  std::array<BaseCounts, kConferences> before;
  for (int c = 0; c < kConferences; ++c) {
    const std::string& m = board.messages[static_cast<size_t>(c)];
    before[static_cast<size_t>(c)] = ParseBaseHeader(reinterpret_cast<const uint8_t*>(m.data()));
  }
  const int posted = ImportReplies(call, "TARNWICK.MSG");

  int grew = 0;
  for (int c = 0; c < kConferences; ++c) {
    if (board.Untouched(c)) continue;  // as put back, and that was whole
    const std::string m = ReadHost(board.BaseHost(c)), ndx = ReadHost(board.BaseHost(c) + ".NDX");
    const std::string mdx = ReadHost(board.BaseHost(c) + ".MDX");
    board.touched[static_cast<size_t>(c)] =
        m != board.messages[static_cast<size_t>(c)] || ndx != board.index[static_cast<size_t>(c)] ||
        access((board.BaseHost(c) + ".MDX").c_str(), F_OK) == 0;
    TW_FUZZ_CHECK(m.size() % kMessageRecordSize == 0 && m.size() >= kMessageRecordSize);
    TW_FUZZ_CHECK(ndx.size() % 4 == 0);
    TW_FUZZ_CHECK(mdx.size() % 6 == 0);
    const BaseCounts counts = ParseBaseHeader(reinterpret_cast<const uint8_t*>(m.data()));
    const BaseCounts& was = before[static_cast<size_t>(c)];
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
  struct stat log;
  board.logged = stat((board.root + "/CALLER").c_str(), &log) != 0 || log.st_size != 0;
  return 0;
}
