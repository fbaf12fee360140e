/*
 * Turns a file of a PCBoard host, its door or a QWK packet into readable text and tells whether it
 * looked sound. DetectHostFileKind settles the kind from the file name, or from the contents when
 * the name says nothing; DumpHostFile then hands the path or the bytes to the dump function for
 * that kind. The dump functions write into one Out, which gathers the text and remembers whether a
 * problem was reported. Text taken from the files passes through ReadableText, so CP437 bytes come
 * out as UTF-8 and control bytes as visible codes.
 */
#include "board/host_dump.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <vector>

#include "board/base_walk.h"
#include "platform/dos_file.h"
#include "platform/text.h"
#include "shared/board_identity.h"
#include "shared/conference_table.h"
#include "shared/day_number.h"
#include "shared/door_config.h"
#include "shared/drop_file.h"
#include "shared/host_config.h"
#include "shared/host_users.h"
#include "shared/le.h"
#include "shared/line_reader.h"
#include "shared/mbf.h"
#include "shared/message_base.h"
#include "shared/message_header.h"
#include "shared/user_file.h"
#include "shared/user_info_file.h"

namespace tw {

namespace {

// HostFileKindFromName and HostFileKindName both search this table, and HostFileKinds hands out a
// span of it. A new kind needs a row here and a case in DumpHostFile: without the row its name
// prints as "?", without the case the dump is just the title line and still counts as good.
constexpr HostFileKindInfo kKinds[] = {
    {HostFileKind::kDropFile, "drop", "PCBOARD.SYS, the record of the current call"},
    {HostFileKind::kUserExchange, "users-sys", "USERS.SYS, the caller's data for the door"},
    {HostFileKind::kDoorConfig, "config", "TARNWICK.DAT, the door's configuration"},
    {HostFileKind::kBoardIdentity, "identity", "TARNWICK.CFG, the board identity"},
    {HostFileKind::kConferenceFile, "conferences", "the conference file (*.@@@)"},
    {HostFileKind::kHostConfig, "pcboard-dat", "PCBOARD.DAT, the host configuration"},
    {HostFileKind::kMessageBase, "message-base", "a message base (with its .NDX beside it)"},
    {HostFileKind::kBaseIndex, "base-index", "a message base's .NDX (4-byte records)"},
    {HostFileKind::kQwkIndex, "qwk-index", "a QWK packet's NNN.NDX or PERSONAL.NDX (5-byte records)"},
    {HostFileKind::kQwkMessages, "qwk-messages", "a QWK packet's MESSAGES.DAT or a reply packet's .MSG"},
    {HostFileKind::kHostUsers, "users", "USERS, the host's user file (400-byte records)"},
    {HostFileKind::kUserInfo, "users-inf", "USERS.INF, the host's user-information file"},
    {HostFileKind::kNameIndex, "name-index", "PCBNDX.x, the host's user name index"},
    {HostFileKind::kDirectoryList, "dir-list", "a conference's directory list (96-byte records)"},
    {HostFileKind::kBulletinList, "bulletin-list", "a conference's bulletin list (30-byte records)"},
};

// Files larger than this are not read whole.
constexpr int64_t kMaxWholeFile = 64 << 20;

// Unicode code points for the upper half of CP437, indexed by the byte less 0x80, so byte 0x80
// takes entry 0, U+00C7. The order is the code page's own and the entries must not be sorted. The
// entries lie between 0x80 and 0xFFFF, which is why ReadableText gets by with the two- and
// three-byte forms of UTF-8.
constexpr uint16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// ---------------------------------------------------------------- output helpers

class Out {
 public:
  void Line(const std::string& s = "") { text_ += s + "\n"; }
  // Lays out a name and value pair with the values lined up: two blanks, the name padded to 38
  // characters in all, one blank, then the value. A label such as "  compress" brings two more
  // blanks of its own and so appears nested under the field before it.
  void Field(const std::string& name, const std::string& value) {
    std::string n = "  " + name;
    // The size test matters because resize would also cut: a label longer than 38 characters is
    // kept whole and pushes its value to the right.
    if (n.size() < 38) n.resize(38, ' ');
    text_ += n + " " + value + "\n";
  }
  // Marks a finding that makes the dump count as failed. The dump goes on after it unless the
  // caller returns, so one run can report several problems. Oddities that are tolerated, such as
  // the leavings of an unfinished append, go through Line instead and do not touch the result.
  void Problem(const std::string& s) {
    text_ += "!! " + s + "\n";
    ok_ = false;
  }
  DumpResult Done() { return {text_, ok_}; }
  bool ok() const { return ok_; }

 private:
  std::string text_;
  // Starts true and is cleared by Problem; nothing sets it back, so one problem anywhere decides
  // the result that Done returns.
  bool ok_ = true;
};

std::string Quote(std::string_view bytes) { return "\"" + ReadableText(bytes) + "\""; }
// Strips blanks and NULs from the end, in any mixture, since fixed-size fields are padded with
// either. Leading blanks and those inside the text stay. A field of padding alone becomes empty,
// which callers use as the test for "not filled in".
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}
std::string Num(long long v) { return std::to_string(v); }
// The digits argument is a minimum width, not a limit: 5 prints as 0x05 with the default, and a
// value that needs more digits gets them. The buffer holds the longest case, 0x with eight digits.
std::string Hex(unsigned v, int digits = 2) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%0*X", digits, v);
  return buf;
}
std::string YesNo(bool b) { return b ? "yes" : "no"; }

std::string DayNumberText(uint16_t n) {
  // Zero stands for "no date" and is caught before the conversion, which would otherwise print it
  // as if it were a real day.
  if (n == 0) return "0 (none)";
  int m = 0, d = 0, y = 0;
  DayNumberToDate(n, m, d, y);
  char buf[48];
  // DayNumberToDate counts its years from 1900, so a y of 95 is printed as 1995. The raw number
  // stays in front so that it can be compared with the bytes in the file.
  std::snprintf(buf, sizeof buf, "%u (%02d-%02d-%04d)", n, m, d, y + 1900);
  return buf;
}

std::string DosDateText(uint16_t packed) {
  int y = 0, m = 0, d = 0;
  // Unlike DayNumberToDate, this conversion yields the full year, so nothing is added to y. A
  // packed value of 0 gets no special text here and is shown as whatever it unpacks to.
  UnpackDosDate(packed, y, m, d);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%s (%02d-%02d-%04d)", Hex(packed, 4).c_str(), m, d, y);
  return buf;
}

std::string TimeText(uint32_t seconds) {
  if (seconds == 0) return "0 (never)";
  time_t t = static_cast<time_t>(seconds);
  struct tm tm {};
  // The conversion uses the time zone of the machine that runs the dump, so the same file can show
  // other hours elsewhere. The raw seconds are printed beside it and do not depend on that.
  localtime_r(&t, &tm);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%u (%04d-%02d-%02d %02d:%02d local)", seconds, tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min);
  return buf;
}

std::string ConferenceLetters(uint8_t flags) {
  // A conference without flags gives "-" rather than nothing, so that a listed pair such as "3: -"
  // still reads as a pair.
  std::string s = ConferenceFlagLetters(flags);
  return s.empty() ? "-" : s;
}

// ---------------------------------------------------------------- file access

std::string BaseName(const std::string& path) {
  // Host paths are split at '/' alone. A backslash is taken as part of the name, and a path
  // without a slash is returned unchanged.
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The whole file, or empty with a problem reported.
std::optional<std::string> ReadWhole(const std::string& path, Out& out) {
  DosFile f = DosFile::OpenHost(path, kOpenRead);
  if (!f) {
    out.Problem("cannot open " + path);
    return std::nullopt;
  }
  int64_t size = f.Size();
  // The size is checked before any memory is taken for it. The limit of 64 << 20 is 67108864
  // bytes, and a file of just that size is still read. A negative size must stop here as well,
  // because the cast to size_t below would make it enormous.
  if (size < 0 || size > kMaxWholeFile) {
    out.Problem(path + " is too large to dump (" + Num(size) + " bytes)");
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(size), '\0');
  int64_t got = f.ReadFully(bytes.data(), bytes.size());
  if (got < 0) {
    out.Problem("cannot read " + path);
    return std::nullopt;
  }
  // The string is cut to what was really read, so the dump functions judge the file by the bytes
  // they hold and not by the size asked for earlier.
  bytes.resize(static_cast<size_t>(got));
  return bytes;
}

// Gives the decoders the unsigned view they work on. The pointer belongs to the string and is good
// only while that string lives and is not changed, so the string has to be a named one that
// outlasts the decoding.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// A file beside path whose name is path's name + suffix, matched without regard to case.
std::optional<std::string> Beside(const std::string& path, const std::string& suffix) {
  namespace fs = std::filesystem;
  fs::path p(path);
  std::string want = p.filename().string() + suffix;
  std::error_code ec;
  // A bare file name has no parent path, and an empty path cannot be listed, so the current
  // directory is named explicitly.
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  // The exact spelling wins when it exists. The scan below it serves case-sensitive file systems:
  // for GENERAL it also finds general.ndx. If several names differ only in case, the first one the
  // directory listing yields is taken.
  if (fs::exists(dir / want, ec)) return (dir / want).string();
  // With the error code passed, a directory that cannot be opened gives an empty loop instead of
  // an exception, and the caller simply learns that there is no such file.
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (EqualsIgnoreCase(e.path().filename().string(), want)) return e.path().string();
  }
  return std::nullopt;
}

// ---------------------------------------------------------------- PCBOARD.SYS

void DumpDropFile(const std::string& bytes, Out& out) {
  namespace f = drop_field;
  HostDropFile drop;
  // The copy is bounded by both sizes: a short file is not read past its end, and a long one
  // cannot run over the record.
  std::memcpy(drop.bytes.data(), bytes.data(), std::min(bytes.size(), drop.bytes.size()));
  out.Line("PCBOARD.SYS, " + Num(static_cast<long long>(bytes.size())) + " bytes");
  if (bytes.size() < kDropFileSize) out.Problem("short file: the missing bytes read as 0");
  if (bytes.size() > kDropFileSize) out.Line("  (bytes past " + Num(kDropFileSize) + " are not part of the record)");
  // Shows the bytes as they stand in the record, next to the meaning the accessors give them, so a
  // byte that the accessors take as "off" can still be recognised as unusual. The number in
  // brackets in each label is the field's offset in the record.
  auto chars = [&](size_t at, size_t n) { return Quote(le::Chars(drop.bytes.data() + at, n)); };
  out.Field("display (0)", chars(0, 2));
  out.Field("printer (2)", chars(2, 2) + "  " + (drop.PrinterOn() ? "on" : "off"));
  out.Field("page bell (4)", chars(4, 2) + "  " + (drop.PageBell() ? "on" : "off"));
  out.Field("alarm (6)", chars(6, 2));
  out.Field("next-caller flag (8)", chars(f::kNextCaller, 1));
  out.Field("error corrected (9)", chars(9, 2) + "  " + YesNo(drop.ErrorCorrected()));
  out.Field("graphics (11)", chars(f::kGraphics, 1) + "  " + YesNo(drop.Graphics()));
  out.Field("port speed (13)", chars(f::kPortSpeed, f::kPortSpeedSize));
  out.Field("connect speed (18)", chars(f::kConnectSpeed, f::kConnectSpeedSize));
  out.Field("record number (23)", Num(drop.RecordNumber()) + (drop.RecordNumber() == 1 ? "  (the sysop)" : ""));
  out.Field("first name (25)", chars(f::kFirstName, f::kFirstNameSize));
  out.Field("password (40)", chars(40, 12));
  char clock[16];
  // The logon minute counts from midnight: 825 is shown as 13:45. Taking the hours modulo 100
  // holds them to two digits for a value that is no time of day, so 6000 is shown as 00:00, with
  // the raw number in front to tell them apart.
  std::snprintf(clock, sizeof clock, "%02d:%02d", drop.LogonMinute() / 60 % 100, drop.LogonMinute() % 60);
  out.Field("logon minute (52)", Num(drop.LogonMinute()) + "  (" + clock + ")");
  out.Field("minutes used (54)", Num(drop.MinutesUsed()));
  out.Field("logon time (56)", chars(f::kLogonTime, f::kLogonTimeSize));
  out.Field("minutes allowed (61)", Num(drop.MinutesAllowed()));
  out.Field("download allowance (63)",
            Num(drop.DownloadAllowance()) + " K" + (drop.DownloadAllowance() == 32767 ? "  (unlimited)" : ""));
  out.Field("conference minutes (76)", Num(drop.ConferenceMinutes()));
  out.Field("credit minutes (78)", Num(drop.CreditMinutes()));
  out.Field("full name (84)", chars(f::kFullName, f::kFullNameSize));
  out.Field("com port (125)", chars(f::kComPort, 1));
  out.Field("ANSI terminal (128)", Num(drop.bytes[f::kAnsi]) + "  " + YesNo(drop.AnsiTerminal()));
  // The remaining inputs of the derivation are passed empty or as 0, so the lines below show what
  // the drop file yields by itself, without settings from elsewhere that could change it.
  CallParameters p = DeriveCallParameters(drop, {}, {}, 0, 0);
  out.Line("As the door takes it:");
  out.Field("call", std::string(p.local ? "local login" : "remote, port " + p.portSettings) + ", connect " +
                        Quote(p.connectSpeed) + ", speed class " + Num(p.speedClass) + ", transfer rate " +
                        Num(p.transferRate));
  out.Field("caller",
            Quote(p.firstName) + (p.sysopCaller ? ", the sysop" : "") + (p.ansi ? ", graphics" : ", no graphics"));
}

// ---------------------------------------------------------------- USERS.SYS

void DumpUserExchange(const std::string& bytes, Out& out) {
  out.Line("USERS.SYS, " + Num(static_cast<long long>(bytes.size())) + " bytes");
  // Decoding the header reads its full 40 bytes, so a shorter file has to be turned away before
  // that.
  if (bytes.size() < kUserFileHeaderSize) {
    out.Problem("shorter than its 40-byte header");
    return;
  }
  UserFileHeader h = UserFileHeader::Decode(Bytes(bytes));
  out.Line("Header:");
  out.Field("host version", Num(h.hostVersion));
  out.Field("record number", Num(h.recordNumber));
  out.Field("user record size", Num(h.userRecordSize));
  out.Field("conference areas", Num(h.conferenceAreas));
  out.Field("bit fields", Num(h.bitFieldCount) + " of " + Num(h.bitFieldSize) + " bytes");
  out.Field("application name",
            Quote(h.ApplicationName()) + (EqualsIgnoreCase(h.ApplicationName(), kTpaName) ? "" : "  (not TARNWICK)"));
  out.Field("application version", Num(h.applicationVersion));
  out.Field("application record size", Num(h.applicationRecordSize));
  out.Field("application conference record", Num(h.applicationConfRecordSize) + " bytes");
  out.Field("application data offset", Num(h.applicationDataOffset));
  out.Field("updated", Num(h.updated));

  const uint64_t areas = h.conferenceAreas;
  // Adds up the parts in the order they have in the file. With a user record of 400 bytes, 10
  // areas, 3 bit fields of 5 bytes, an application record of 20 and 1 byte per conference it is 40
  // + 400 + 40 + 15 + 20 + 10 = 525. The sum is made in 64 bits so that large sizes from a damaged
  // header cannot wrap round and match by accident.
  const uint64_t expected = kUserFileHeaderSize + uint64_t{h.userRecordSize} + areas * 4 +
                            uint64_t{h.bitFieldCount} * h.bitFieldSize + h.applicationRecordSize +
                            areas * h.applicationConfRecordSize;
  // A mismatch is reported but does not end the dump: the parts that are there can still be read,
  // and the reader below fills in the rest.
  if (expected != bytes.size()) {
    out.Problem("the header describes " + Num(static_cast<long long>(expected)) + " bytes, the file has " +
                Num(static_cast<long long>(bytes.size())) + "; missing bytes read as 0");
  }
  // Must come before the parts are taken, because each part is allocated at the size the header
  // claims. The subtraction cannot go below zero, as expected already contains the header size.
  if (expected - kUserFileHeaderSize > kMaxUserFileDataSize) {
    out.Problem("the header's sizes are not those of a caller's data; nothing more is shown");
    return;
  }
  // Each part at the size the header gives, zero-filled past the end of the file.
  size_t at = kUserFileHeaderSize;
  // Every call moves `at` on by the full described size, even beyond the end of the file, so the
  // calls below have to stay in file order: user record, pointers, bit fields, application record,
  // conference records. With 500 bytes in the file, `at` at 480 and a size of 40, 20 bytes are
  // copied and 20 stay 0.
  auto part = [&](uint64_t size) {
    std::vector<uint8_t> p(static_cast<size_t>(size), 0);
    // The comparison protects the unsigned subtraction after it: once `at` lies past the end,
    // bytes.size() - at would wrap to a huge count.
    if (at < bytes.size()) std::memcpy(p.data(), bytes.data() + at, std::min<size_t>(p.size(), bytes.size() - at));
    at += static_cast<size_t>(size);
    return p;
  };
  HostUserRecord u;
  u.bytes = part(h.userRecordSize);
  std::vector<uint8_t> pointers = part(areas * 4);
  std::vector<uint8_t> fields = part(uint64_t{h.bitFieldCount} * h.bitFieldSize);
  UserTpaRecord tpa;
  tpa.bytes = part(h.applicationRecordSize);
  std::vector<uint8_t> confs = part(areas * h.applicationConfRecordSize);

  out.Line("User record:");
  if (u.bytes.size() < user_field::kUsedSize) {
    out.Line("  (" + Num(static_cast<long long>(u.bytes.size())) + " bytes: fields past the end read as 0)");
  }
  out.Field("name", Quote(u.Name()));
  out.Field("city", Quote(u.City()));
  out.Field("business phone", Quote(u.BusinessPhone()));
  out.Field("home phone", Quote(u.HomePhone()));
  out.Field("last date on", DayNumberText(u.LastDateOn()));
  out.Field("last time on", Quote(u.LastTimeOn()));
  out.Field("last new-files scan", DosDateText(u.LastFileScanDate()));
  out.Field("security level", Num(u.SecurityLevel()));
  out.Field("number of calls", Num(u.NumberOfCalls()));
  out.Field("page length", Num(u.PageLength()));
  out.Field("uploads / downloads", Num(u.Uploads()) + " / " + Num(u.Downloads()));
  out.Field("bytes downloaded today", Num(u.BytesToday()));
  out.Field("minutes used today", Num(u.MinutesToday()));
  out.Field("account expires", DayNumberText(u.ExpiryDate()));
  out.Field("current conference", Num(u.CurrentConference()));
  out.Field("total bytes down / up", Num(u.TotalDownloadBytes()) + " / " + Num(u.TotalUploadBytes()));
  out.Field("record number", Num(u.RecordNumber()));
  out.Field("messages read / left", Num(u.MessagesRead()) + " / " + Num(u.MessagesLeft()));

  out.Line("Last-read pointers (conference: message):");
  std::string line;
  for (uint64_t c = 0; c < areas; ++c) {
    line += "  " + Num(static_cast<long long>(c)) + ": " + Num(le::I32(&pointers[c * 4]));
    // Pairs are gathered until the line has passed 64 characters, so a pair is never split between
    // lines. The second condition prints what is left after the last conference.
    if (line.size() > 64 || c + 1 == areas) {
      out.Line(" " + line);
      line.clear();
    }
  }
  static const char* const kFieldNames[] = {"registered", "expelled", "scan", "conference sysop"};
  constexpr uint16_t kFieldsShown = 16;
  if (h.bitFieldCount > kFieldsShown) out.Line("  (the first " + Num(kFieldsShown) + " bit fields)");
  // The bit fields are whole bytes and can have more bits than there are conferences. With 5 bytes
  // and 38 areas, bits 38 and 39 belong to no conference and are left out. The other way round,
  // conferences beyond the field's bits are not looked up.
  const uint32_t bitsShown = std::min<uint32_t>(uint32_t{h.bitFieldSize} * 8, h.conferenceAreas);
  for (uint16_t fld = 0; fld < std::min(h.bitFieldCount, kFieldsShown); ++fld) {
    std::string set;
    for (uint32_t c = 0; c < bitsShown; ++c) {
      // The fields lie one after another, each bitFieldSize bytes long, with the lowest bit of a
      // byte for the lowest conference. For field 2, size 5 and conference 11 this is byte 2 * 5 +
      // 1 = 11, and the test below looks at bit 3.
      size_t byte = size_t{fld} * h.bitFieldSize + c / 8;
      if (fields[byte] & (1u << (c % 8))) set += " " + Num(c);
    }
    // Names exist for the first four fields alone, so the test on fld also keeps the index inside
    // kFieldNames.
    std::string name = "bit field " + Num(fld) + (fld < 4 ? std::string(" (") + kFieldNames[fld] + ")" : "");
    out.Field(name, set.empty() ? "none" : set.substr(1));
  }

  out.Line("Door record:");
  out.Field("last packet", TimeText(tpa.LastPacketTime()));
  out.Field("packet size limit", tpa.PacketSizeLimit() == 0 ? "0 (none)" : Num(tpa.PacketSizeLimit()) + " K");
  out.Field("messages per conference", tpa.MsgsPerConf() == 0 ? "0 (speed default)" : Num(tpa.MsgsPerConf()));
  out.Field("messages per packet", tpa.MsgsPerPacket() == 0 ? "0 (speed default)" : Num(tpa.MsgsPerPacket()));
  char proto = tpa.DefaultProtocol();
  out.Field("default protocol", proto == 0 ? "none" : Quote(std::string(1, proto)));
  out.Field("packets / replies", Num(tpa.PacketsReceived()) + " / " + Num(tpa.RepliesSent()));
  // The compression method is stored counting from 0 and shown counting from 1, so a stored 0
  // appears as method 1.
  std::string flags = Hex(tpa.Flags()) + "  method " + Num(tpa.CompressionMethod() + 1);
  if (tpa.OwnMessages()) flags += ", own mail";
  if (tpa.OfflinePackets()) flags += ", off-line packets";
  if (tpa.Expert()) flags += ", expert";
  if (tpa.UsedDoor()) flags += ", used the door";
  if (tpa.NetSysop()) flags += ", network sysop";
  if (tpa.NewFilesScan()) flags += ", new-files scan";
  out.Field("flags", flags);
  std::string more = Hex(tpa.MoreFlags());
  if (tpa.BulletinScan()) more += "  bulletin scan";
  if (tpa.EmptyPackets()) more += (tpa.BulletinScan() ? ", " : "  ") + std::string("empty packets");
  out.Field("more flags", more);
  out.Line("Conference flags (conference: letters):");
  line.clear();
  // A conference record size of 0 leaves confs empty, and the loop must not run then because it
  // would index into nothing. With larger records it steps by the record size and shows the first
  // byte of each, which holds the flag letters.
  for (uint64_t c = 0; c < areas && h.applicationConfRecordSize > 0; ++c) {
    line += "  " + Num(static_cast<long long>(c)) + ": " + ConferenceLetters(confs[c * h.applicationConfRecordSize]);
    if (line.size() > 64 || c + 1 == areas) {
      out.Line(" " + line);
      line.clear();
    }
  }
}

// ---------------------------------------------------------------- TARNWICK.DAT

std::string ConfFlagLetters(const ConferenceConfig& c) {
  // The letters are explained in the "Conferences" heading that DumpDoorConfig prints, so a letter
  // added or changed here has to be changed there too. A conference with no flag set gives an
  // empty string.
  std::string s;
  if (c.ForceConference()) s += 'F';
  if (c.NewUserConference()) s += 'N';
  if (c.IgnoreEcho()) s += 'E';
  if (c.IgnoreRegistration()) s += 'P';
  if (c.YourMailAllowed()) s += 'Y';
  if (c.CheckDupes()) s += 'D';
  return s;
}

// Lists the set bits of one conference's map inside the shared selection block, numbered from 0
// within that map. With offset 4, length 2, block[4] = 0x05 and block[5] = 0x01 the result is " 0
// 2 8". The leading blank is part of the result, as callers append it straight to a word.
std::string BitmapItems(const std::vector<uint8_t>& block, uint16_t offset, uint8_t length) {
  std::string s;
  for (size_t b = 0; b < length; ++b) {
    size_t at = size_t{offset} + b;
    // Offset and length come from the file and may point outside the block. Each byte is tested
    // before use, and the items found so far are kept with a remark behind them.
    if (at >= block.size()) return s + " (past the block)";
    for (int bit = 0; bit < 8; ++bit) {
      if (block[at] & (1u << bit)) s += " " + Num(static_cast<long long>(b * 8 + static_cast<size_t>(bit)));
    }
  }
  return s.empty() ? " none" : s;
}

void DumpDoorConfig(const std::string& path, Out& out) {
  DosFile f = DosFile::OpenHost(path, kOpenRead);
  if (!f) {
    out.Problem("cannot open " + path);
    return;
  }
  const int64_t size = f.Size();
  DoorConfig c;
  // Loading goes through the shared loader in the door's role, so the values shown below are the
  // ones the loader delivers rather than a second reading of the layout. The size was taken
  // beforehand and serves for the comparison that follows.
  LoadConfigFile(f, path, 0, ConfigUser::kDoor, c);
  const ConfigHeader& h = c.header;
  // The length that the header's counts and block sizes call for, with 9 bytes for a conference:
  // three conferences add 27. A shorter file is a problem, since values are missing; a longer one
  // earns just a remark, because the extra bytes lie past everything that is described.
  const int64_t expected = int64_t{kConfigHeaderSize} + kGeneralConfigSize + int64_t{h.conferenceCount} * 9 +
                           int64_t{h.protocolCount} * kProtocolEntrySize + int64_t{h.networkCount} * kNetworkEntrySize +
                           h.fileBlockSize + h.bulletinBlockSize;
  out.Line("TARNWICK.DAT, " + Num(size) + " bytes");
  if (h.generalSize != kGeneralConfigSize) out.Problem("general size " + Num(h.generalSize) + ", not 840");
  if (size < expected) out.Problem("the header describes " + Num(expected) + " bytes: the missing ones read as 0");
  if (size > expected) out.Line("  (" + Num(size - expected) + " bytes past the blocks are never read)");
  out.Line("Header:");
  out.Field("conferences / protocols / networks",
            Num(h.conferenceCount) + " / " + Num(h.protocolCount) + " / " + Num(h.networkCount));
  out.Field("file / bulletin selection bytes", Num(h.fileBlockSize) + " / " + Num(h.bulletinBlockSize));
  const GeneralConfig& g = c.general;
  out.Line("General:");
  out.Field("help files", Quote(g.helpFilesDir));
  out.Field("NEWS file", Quote(g.newsFile));
  out.Field("NEWUSER file", Quote(g.newUserFile));
  out.Field("MENU file", Quote(g.menuFile));
  out.Field("TCAN file", Quote(g.trashCanFile));
  out.Field("local uploads", Quote(g.localUploadsDir));
  out.Field("local downloads", Quote(g.localDownloadsDir));
  out.Field("offline packet storage", Quote(g.packetStorageDir));
  // Drives count from 0 for A:, so 2 is shown as C:. From 26 on there is no letter left, and
  // computing one would give a character beyond Z.
  out.Field("work drive", Num(g.workDrive) + (g.workDrive < 26 ? std::string(" (") + char('A' + g.workDrive) + ":)"
                                                               : std::string(" (no drive)")));
  // Four right-aligned columns of six characters, to match the heading line "speed columns"
  // printed below. The widths in both places have to change together.
  auto speeds = [](const std::array<uint16_t, kSpeedColumns>& v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%6u %6u %6u %6u", v[0], v[1], v[2], v[3]);
    return std::string(buf);
  };
  out.Field("speed columns", "   300   1200   2400  9600+");
  out.Field("default messages per conference", speeds(g.defaultMsgsPerConf));
  out.Field("default messages per packet", speeds(g.defaultMsgsPerPacket));
  out.Field("maximum messages per conference", speeds(g.maxMsgsPerConf));
  out.Field("maximum messages per packet", speeds(g.maxMsgsPerPacket));
  out.Field("replies for upload credit", Num(g.repsForUploadCredit) + (g.repsForUploadCredit ? "" : " (no credit)"));
  for (size_t i = 0; i < kArchiverSlots; ++i) {
    const ArchiverSlot& a = g.archivers[i];
    std::string label = "archiver " + Num(static_cast<long long>(i + 1));
    // An empty name marks an unused slot, so its commands are not shown. The slot keeps its
    // number, and the archivers after it do not move up.
    if (a.name.empty()) {
      out.Field(label, "(empty)");
      continue;
    }
    out.Field(label, Quote(a.name) + (i == 0 ? "  (default)" : ""));
    out.Field("  compress", Quote(a.compressCommand));
    out.Field("  uncompress", Quote(a.uncompressCommand));
  }
  std::string flags = Hex(g.flags);
  if (g.AllowUploadAndGoodbye()) flags += ", upload and goodbye";
  if (g.SaveNetPointerFiles()) flags += ", pointer files for net users";
  if (g.SaveUserPointerFiles()) flags += ", pointer files for normal users";
  out.Field("flags", flags);

  out.Line(
      "Conferences (flags: F force, N new user, E ignore echo, P ignore registration, Y your mail allowed, D dupes):");
  for (size_t n = 0; n < c.conferences.size(); ++n) {
    const ConferenceConfig& e = c.conferences[n];
    std::string net = e.network < c.header.networkCount ? c.networks[e.network].name : "(no such network)";
    std::string line = "network " + Num(e.network) + " " + Quote(net) + ", flags " + ConfFlagLetters(e);
    // The number of days is shown when duplicates are checked, even if it is 0, and also when it
    // is set without the check, so that a stored value does not go unseen.
    if (e.CheckDupes() || e.DaysToKeep()) line += ", keep " + Num(e.DaysToKeep()) + " days";
    // A length of 0 means that the conference has no map, and the line leaves the directories out.
    // A map that is present but has no bit set is shown as "directories none". The bulletin map
    // below is treated the same way.
    if (e.fileMapLength) {
      line += ", directories" + BitmapItems(c.fileSelection, e.fileMapOffset, e.fileMapLength);
    }
    if (e.bulletinMapLength) {
      line += ", bulletins" + BitmapItems(c.bulletinSelection, e.bulletinMapOffset, e.bulletinMapLength);
    }
    out.Field("conference " + Num(static_cast<long long>(n)), line);
  }
  out.Line("Protocols:");
  for (size_t i = 0; i < c.protocols.size(); ++i) {
    const ProtocolEntry& p = c.protocols[i];
    out.Field(Quote(p.letter) + " " + Quote(p.name), "ARQ " + Quote(p.arq));
    out.Field("  send", Quote(p.transmitCommand));
    out.Field("  receive", Quote(p.receiveCommand));
  }
  out.Line("Networks:");
  for (size_t i = 0; i < c.header.networkCount && i < c.networks.size(); ++i) {
    const NetworkEntry& nw = c.networks[i];
    out.Field(Num(static_cast<long long>(i)) + " " + Quote(nw.name), "code " + Quote(nw.code));
    out.Field("  tagline", Quote(nw.tagline));
  }
}

// ---------------------------------------------------------------- TARNWICK.CFG

void DumpBoardIdentity(const std::string& bytes, Out& out) {
  // The names are matched to BoardIdentity::texts by position, so the order here must follow that
  // array. If kWorkingTextCount grows without a new name, the added entry is a null pointer, and
  // Field cannot make a string from that.
  static const char* const kNames[kWorkingTextCount] = {
      "owner's name",       "QWK packet name",    "reply packet name",  "reply message file",
      "pointer file",       "reply board id",     "CONTROL.DAT line 1", "CONTROL.DAT line 2",
      "CONTROL.DAT line 3", "CONTROL.DAT line 4", "CONTROL.DAT line 5"};
  out.Line("TARNWICK.CFG, " + Num(static_cast<long long>(bytes.size())) + " bytes");
  BoardIdentity id;
  if (bytes.size() > kBoardIdentityFileMax) {
    out.Problem("larger than " + Num(kBoardIdentityFileMax) + " bytes: the programs refuse it");
    return;
  }
  // The shared parser does the reading, so what it rejects is reported here in its own words. Its
  // blanks at the end are trimmed to keep the problem line tidy.
  if (Status bad = ParseBoardIdentity(bytes, id); !bad.ok()) {
    out.Problem(Trimmed(bad.failure().text));
    return;
  }
  out.Field("board id", Quote(id.boardId));
  for (size_t i = 0; i < kWorkingTextCount; ++i) out.Field(kNames[i], Quote(id.texts[i]));
  // Notes are remarks the parser made about a file it accepted, so they are printed as plain lines
  // and leave the result good.
  for (const std::string& note : id.notes) out.Line("  note: " + ReadableText(note));
}

// ---------------------------------------------------------------- conference file

void DumpConferenceFile(const std::string& bytes, Out& out) {
  out.Line("Conference file, " + Num(static_cast<long long>(bytes.size())) + " bytes");
  // The record size takes the first two bytes, and without them there is nothing to divide the
  // file by.
  if (bytes.size() < 2) {
    out.Problem("no record size");
    return;
  }
  const size_t r = le::U16(Bytes(bytes));
  out.Field("record size",
            Num(static_cast<long long>(r)) + (r == kConferenceRecordSize ? "" : "  (the programs expect 548)"));
  // The test for 0 has to stand before the divisions below. A size other than 548 that is still
  // within the limit gets a remark above, and the records are then stepped through at the size the
  // file states.
  if (r == 0 || r > kMaxConferenceRecordSize) {
    out.Problem("a record size of " + Num(static_cast<long long>(r)) + " is not a conference file's");
    return;
  }
  // The two size bytes are not part of any record, so they come off first: 5482 bytes with a
  // record size of 548 are 5480 / 548 = 10 records, conferences 0 to 9. A conference's number is
  // nothing but its position.
  const size_t count = (bytes.size() - 2) / r;
  out.Field("records",
            Num(static_cast<long long>(count)) + " (conferences 0 to " + Num(static_cast<long long>(count) - 1) + ")");
  if ((bytes.size() - 2) % r)
    out.Problem(Num(static_cast<long long>((bytes.size() - 2) % r)) + " bytes after the last whole record");
  for (size_t n = 0; n < count; ++n) {
    ConferenceInfo c(std::span<const uint8_t>(Bytes(bytes) + 2 + n * r, r));
    out.Line("Conference " + Num(static_cast<long long>(n)) + ": " + Quote(c.Name()));
    out.Field("public / private / echo",
              YesNo(c.IsPublic()) + " / " + YesNo(c.PrivateMessages()) + " / " + YesNo(c.Echo()));
    out.Field("join level / added level", Num(c.JoinLevel()) + " / " + Num(c.AddedLevel()));
    out.Field("message base", Quote(c.MessageBase()));
    if (!c.NewsFile().empty()) out.Field("news file", Quote(c.NewsFile()));
    if (!c.UploadDir().empty()) out.Field("upload directory", Quote(c.UploadDir()));
    if (!c.BulletinList().empty()) out.Field("bulletin list", Quote(c.BulletinList()));
    if (!c.DirectoryList().empty()) out.Field("directory list", Quote(c.DirectoryList()));
  }
}

// ---------------------------------------------------------------- PCBOARD.DAT

struct KnownLine {
  int line;
  const char* meaning;
};
// Labels for the raw listing, keyed by line number. The values themselves are read by
// ReadHostConfig, so a row missing here costs a label, not a value. The order of the rows does not
// matter, since DumpHostConfig puts them in a map, where a second row for the same line would
// replace the first.
constexpr KnownLine kKnownLines[] = {
    {host_line::kSysopName, "sysop name"},
    {host_line::kUseRealSysopName, "sysop shown by the record's name"},
    {host_line::kCommentReadLevel, "level to read comments"},
    {host_line::kPrivateReadLevel, "level to read private mail"},
    {host_line::kSysopLevel, "sysop level"},
    {host_line::kUserIndexDir, "user index directory"},
    {host_line::kUserFile, "user file (home directory)"},
    {host_line::kCallerLog, "caller log"},
    {host_line::kConferenceFile, "conference file (+ .@@@)"},
    {host_line::kWelcomeFile, "welcome file"},
    {host_line::kGoodbyeFile, "goodbye file"},
    {host_line::kModemString, "modem string after hang-up"},
    {host_line::kExitAfterCall, "exit to DOS after the call"},
    {host_line::kNewsOnlyWhenChanged, "news only when changed"},
    {host_line::kKeyboardTimeout, "keyboard timeout"},
    {host_line::kMultiNode, "multi-node"},
    {host_line::kNodeNumber, "node number"},
    {host_line::kLockRetryTime, "lock retry seconds"},
    {host_line::kHighestConference, "highest conference"},
    {host_line::kTextColour, "text colour"},
    {host_line::kTextIntensity, "text intensity"},
    {host_line::kEventActive, "event active"},
    {host_line::kEventTime, "event time"},
    {host_line::kEventMargin, "event margin"},
    {host_line::kNoEventShortening, "time not cut for the event"},
    {host_line::kPageLevel, "page level"},
    {host_line::kPortIrq, "port IRQ"},
    {host_line::kPortAddress, "port address (hex)"},
    {host_line::kUserInfoFile, "user information file"},
    {host_line::kPageStart, "page start"},
    {host_line::kPageEnd, "page end"},
};

// Shows the file twice: first as numbered raw lines with the known ones labelled, then as the
// values the shared reader makes of them. Comparing the two halves shows how a line was
// understood.
void DumpHostConfig(const std::string& path, Out& out) {
  DosFile f = DosFile::OpenHost(path, kOpenRead);
  if (!f) {
    out.Problem("cannot open " + path);
    return;
  }
  out.Line("PCBOARD.DAT, " + Num(f.Size()) + " bytes; lines as the programs count them (80 characters at most):");
  std::map<int, const char*> known;
  for (const KnownLine& k : kKnownLines) known[k.line] = k.meaning;
  LineReader reader;
  reader.Reset();
  std::string line;
  int number = 0;
  int lastKnown = known.rbegin()->first;
  // The fixed limit ends the listing for a file of endless short lines, or one that is not a text
  // file at all.
  while (number < 100000) {
    size_t got = reader.ReadTextLine(f, line, LineReader::kHostConfigLineLength);
    // The end is reached when the reader returns 0 and hands over no text. A last line that still
    // brings text is counted and shown.
    if (got == 0 && line.empty()) break;
    ++number;
    auto k = known.find(number);
    // Blank lines without a label are left out but have already been counted, so the printed
    // numbers can jump and still agree with the file. A blank line with a label is shown, because
    // its emptiness is itself a setting.
    if (k == known.end() && line.empty()) continue;
    char num[16];
    std::snprintf(num, sizeof num, "%4d  ", number);
    std::string shown = std::string(num) + ReadableText(line);
    if (k != known.end()) {
      if (shown.size() < 44) shown.resize(44, ' ');
      shown += "  <- " + std::string(k->second);
    }
    out.Line(shown);
  }
  // Fewer lines than the highest labelled number means that settings are absent from the end of
  // the file, which is a problem even though the reader goes on.
  if (number < lastKnown) out.Problem("the file ends at line " + Num(number) + "; later values read as 0");

  // The values as the programs read them: through the reader itself, which
  // looks for PCBOARD.DAT in the current directory.
  if (!EqualsIgnoreCase(BaseName(path), "PCBOARD.DAT")) {
    out.Line("(the values as read are shown for a file named PCBOARD.DAT)");
    return;
  }
  DosFileSystem fs;
  std::error_code ec;
  // The path is made absolute first because a bare file name has no parent path to take. That
  // directory then becomes the current one of a private DosFileSystem, where the reader looks for
  // the file.
  std::string dir = std::filesystem::absolute(std::filesystem::path(path), ec).parent_path().string();
  fs.SetCurrentFromHost(dir);
  HostConfig hc;
  if (Status bad = ReadHostConfig(fs, hc); !bad.ok()) {
    out.Problem(Trimmed(bad.failure().text));
    return;
  }
  out.Line("Values as read:");
  out.Field("sysop name", Quote(hc.sysopName));
  out.Field("comment / private / sysop level",
            Num(hc.commentReadLevel) + " / " + Num(hc.privateReadLevel) + " / " + Num(hc.sysopLevel));
  out.Field("home path", Quote(hc.homePath));
  out.Field("caller log", Quote(hc.callerLogName));
  out.Field("conference file", Quote(hc.conferenceFile));
  out.Field("welcome / goodbye", Quote(hc.welcomeFile) + " / " + Quote(hc.goodbyeFile));
  out.Field("modem string", Quote(hc.modemString));
  out.Field("keyboard timeout", Num(hc.keyboardTimeout) + " minutes");
  out.Field("node number", Num(hc.nodeNumber));
  out.Field("lock retry time", Num(hc.lockRetryTime) + " seconds");
  out.Field("highest conference", Num(hc.highestConference));
  out.Field("text colour", Quote(hc.textColour));
  auto clock = [](int minutes) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d", minutes / 60 % 100, minutes % 60);
    return std::string(buf);
  };
  out.Field("event time / margin", clock(hc.eventTime) + " / " + Num(hc.eventMargin) + " minutes");
  out.Field("page level", Num(hc.pageLevel));
  out.Field("page hours", clock(hc.pageStart) + " to " + clock(hc.pageEnd));
  out.Field("port IRQ / address", Num(hc.portIrq) + " / " + Hex(hc.portAddress, 3));
  out.Field("user index directory", Quote(hc.userIndexDir));
  out.Field("user information file", Quote(hc.userInfoFile));
  std::string flags = Hex(hc.flags);
  if (hc.Has(HostConfig::kUseRealSysopName)) flags += ", sysop by name";
  if (hc.Has(HostConfig::kNewsOnlyWhenChanged)) flags += ", news only when changed";
  if (hc.Has(HostConfig::kExitAfterCall)) flags += ", exit after call";
  if (hc.Has(HostConfig::kMultiNode)) flags += ", multi-node";
  if (hc.Has(HostConfig::kEventActive)) flags += ", event active";
  if (hc.Has(HostConfig::kNoEventShortening)) flags += ", time not cut for the event";
  out.Field("flags", flags);
}

// ---------------------------------------------------------------- message bases

std::string StatusText(char status) {
  // Serves both the host's message bases and QWK files, whose headers use the same status
  // characters. A character outside the list is not reported as a problem; it is shown quoted, as
  // a \x code if it is a control byte.
  switch (status) {
    case ' ':
      return "' ' public";
    case '-':
      return "'-' public, received";
    case '*':
      return "'*' private";
    case '+':
      return "'+' private, received";
    case '~':
      return "'~' comment to the sysop";
    case '`':
      return "'`' comment, received";
    case '#':
      return "'#' group-protected";
    case '$':
      return "'$' group-protected, received";
    case '%':
      return "'%' password-protected";
    case '^':
      return "'^' password-protected, received";
    default:
      return Quote(std::string(1, status));
  }
}

// Message text: 0xE3 ends a line; the blanks that pad the last record are dropped.
void MessageTextLines(std::string text, Out& out) {
  // Trimming first brings the last 0xE3 to the end of the text. "Hi", 0xE3, "Yo", 0xE3 and padding
  // then give the two lines Hi and Yo.
  text = Trimmed(text);
  size_t at = 0;
  // The comparison includes the end itself, as `at` stands there after a final 0xE3, and substr
  // accepts that position. The empty rest is then dropped by the test below, while empty lines
  // between two 0xE3 bytes are kept as blank lines of the message.
  while (at <= text.size()) {
    size_t end = text.find('\xE3', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (end == std::string::npos && line.empty()) break;
    out.Line("    | " + ReadableText(line));
    if (end == std::string::npos) break;
    at = end + 1;
  }
}

void DumpMessageBase(const std::string& path, const DumpOptions& options, Out& out) {
  DosFile msgs = DosFile::OpenHost(path, kOpenRead);
  if (!msgs) {
    out.Problem("cannot open " + path);
    return;
  }
  const int64_t size = msgs.Size();
  // Whole records only, and a negative size counts as none. This number is the bound for every
  // record the index names further down.
  const uint64_t records = static_cast<uint64_t>(std::max<int64_t>(size, 0)) / kMessageRecordSize;
  uint8_t head[kBaseHeaderSize] = {};
  if (msgs.ReadFully(head, sizeof head) != static_cast<int64_t>(sizeof head)) {
    out.Problem("shorter than a base header");
    return;
  }
  BaseCounts counts = ParseBaseHeader(head);
  out.Line("Message base " + BaseName(path) + ", " + Num(size) + " bytes (" + Num(static_cast<long long>(records)) +
           " records)");
  out.Field("high / low / active", Num(counts.high) + " / " + Num(counts.low) + " / " + Num(counts.active));
  // What a post that was killed part way leaves (records past the counted
  // messages, index records past the high number) is noted, not a fault:
  // readers stop at the high number and the next post reuses it.
  if (size % static_cast<int64_t>(kMessageRecordSize)) {
    out.Line("  (the file ends in part of a record: an append that did not finish)");
  }

  std::optional<std::string> ndxPath = Beside(path, ".NDX");
  if (!ndxPath) {
    out.Problem("no index " + BaseName(path) + ".NDX beside it");
    return;
  }
  // ReadWhole's own message goes into an Out that is thrown away, so a failure is reported once,
  // in the words used here.
  Out ignored;
  std::optional<std::string> ndx = ReadWhole(*ndxPath, ignored);
  if (!ndx) {
    out.Problem("cannot read " + *ndxPath);
    return;
  }
  const size_t stored = ndx->size() / kIndexRecordSize;
  out.Field("index", BaseName(*ndxPath) + ", " + Num(static_cast<long long>(stored)) + " records");
  // How many message numbers the header covers: low 101 and high 120 make 20. A low of 0 or a high
  // below low means that there are none. The sum is made in 64 bits because both numbers come from
  // the file.
  const int64_t span = counts.high >= counts.low && counts.low > 0 ? int64_t{counts.high} - counts.low + 1 : 0;
  if (static_cast<int64_t>(stored) < span) {
    out.Problem("the index has " + Num(static_cast<long long>(stored)) + " records, high - low + 1 is " + Num(span));
  } else if (static_cast<int64_t>(stored) > span || ndx->size() % kIndexRecordSize) {
    out.Line("  (" + Num(static_cast<long long>(stored - static_cast<size_t>(span))) +
             " index records past the high number: an append that did not finish)");
  }
  // Index records past the high number are not listed, in keeping with the readers, and a short
  // index ends the list early.
  const size_t entries = std::min(stored, static_cast<size_t>(span));
  const int32_t low = counts.low == 0 ? 1 : counts.low;
  int active = 0, gaps = 0;
  for (size_t k = 0; k < entries; ++k) {
    // The index holds no message numbers; a number follows from the position. With low 101, entry
    // 4 belongs to message 105.
    const int32_t number = static_cast<int32_t>(std::min<int64_t>(int64_t{low} + static_cast<int64_t>(k), INT32_MAX));
    const int32_t value = MbfToLong(Bytes(*ndx) + k * kIndexRecordSize);
    // The stored value is the header's record number plus 1. Record 0 holds the base header and
    // can never be a message, so 1 and anything below it mean that the number has no message.
    // Without this test the subtraction below could also go negative and wrap.
    if (value <= 1) {
      ++gaps;
      out.Line("#" + Num(number) + ": no message (index value " + Num(value) + ")");
      continue;
    }
    const uint32_t record = static_cast<uint32_t>(value - 1);
    MessageHeader h;
    // The bound is tested first, so the seek is made only for a record that lies in the file. The
    // read leaves the file position just behind the header, which the text reading further down
    // relies on.
    if (record >= records || !msgs.Seek(int64_t{record} * kMessageRecordSize) ||
        msgs.ReadFully(h.bytes.data(), h.bytes.size()) != static_cast<int64_t>(h.bytes.size())) {
      out.Problem("#" + Num(number) + ": the index names record " + Num(record) + ", past the end of the file");
      continue;
    }
    // Counted as soon as the index names a readable record, even if the record then proves to hold
    // something else. The count is compared with the header's active number at the end, and that
    // comparison is about what the index names.
    ++active;
    out.Line("#" + Num(number) + " at record " + Num(record) + ": " + StatusText(h.status()));
    if (!LooksLikeMessageHeader(h, number, record, records)) {
      out.Problem("#" + Num(number) + ": record " + Num(record) + " does not hold this message (number " +
                  Num(h.number()) + ", " + Num(h.blockCount()) + " blocks)");
      continue;
    }
    out.Field("  date / time", Quote(h.date()) + " " + Quote(h.time()));
    out.Field("  to", Quote(Trimmed(h.to())));
    out.Field("  from", Quote(Trimmed(h.from())));
    out.Field("  subject", Quote(Trimmed(h.subject())));
    std::string extra = "blocks " + Num(h.blockCount());
    if (h.replyTo() != 0) extra += ", reply to #" + Num(h.replyTo());
    if (h.IsEcho()) extra += ", echo";
    if (h.activeFlag() != kMessageActive) extra += ", active flag " + Hex(h.activeFlag());
    // 0x2020 is two blanks, the field's unused state, so a tag is shown for other values alone.
    if (h.networkTag() != 0x2020) extra += ", network tag " + Hex(h.networkTag(), 4);
    if (!Trimmed(h.password()).empty()) extra += ", password " + Quote(Trimmed(h.password()));
    out.Field("  details", extra);
    // A status that ReceivedForm leaves unchanged is already the "received" form. The date is
    // tested as well, so that no empty date and time are printed.
    const bool received = h.status() == ReceivedForm(h.status()) && h.receivedDate() != 0;
    if (received) out.Field("  received", Num(h.receivedDate()) + " " + Quote(h.receivedTime()));
    if (options.messageText && h.blockCount() > 1) {
      // The block count includes the header, so a message of 3 blocks has 2 blocks of text. They
      // are read from where the header read left off; a seek or a positioned change added in
      // between would fetch the wrong text.
      std::string text(size_t{h.blockCount() - 1u} * kMessageRecordSize, ' ');
      int64_t got = msgs.ReadFully(text.data(), text.size());
      // A failed read gives an empty text and a short one just the bytes that arrived, so no
      // filler is printed as message text.
      text.resize(static_cast<size_t>(std::max<int64_t>(got, 0)));
      MessageTextLines(text, out);
    }
  }
  if (counts.active != active) {
    out.Problem("the header counts " + Num(counts.active) + " active messages, the index names " + Num(active));
  }
  out.Line(Num(active) + " messages, " + Num(gaps) + " numbers without a message");

  // Record by record, as a packer walks it: a torn base can read well through its index.
  {
    // The walk is handed the size, a way to read a header and the whole index. The callback
    // answers true only for a complete header, and it reads at a given offset instead of relying
    // on the file position.
    BaseWalk walk = WalkMessageBase(
        static_cast<uint64_t>(std::max<int64_t>(size, 0)),
        [&msgs](uint64_t record, MessageHeader& into) {
          return msgs.ReadFullyAt(into.bytes.data(), into.bytes.size(), static_cast<int64_t>(record * kMessageRecordSize)) ==
                 static_cast<int64_t>(into.bytes.size());
        },
        std::span(Bytes(*ndx), ndx->size()));
    // countedEnd is the first record behind the counted messages, hence the 1 taken off for
    // display.
    out.Line("Walked record by record: " + Num(static_cast<long long>(walk.messages.size())) + " messages in records 1 to " +
             Num(walk.countedEnd - 1));
    for (const std::string& p : walk.problems) out.Problem(p);
    if (walk.leftoverRecords > 0) {
      out.Line("  (" + Num(static_cast<long long>(walk.leftoverRecords)) +
               " records past the counted messages: an append that did not finish)");
    }
  }
}

void DumpBaseIndex(const std::string& bytes, Out& out) {
  const size_t n = bytes.size() / kIndexRecordSize;
  out.Line("Message base index, " + Num(static_cast<long long>(n)) +
           " records (record k belongs to message low + k; the value is the header's record + 1):");
  if (bytes.size() % kIndexRecordSize) out.Problem("the file does not end on a whole record");
  // The index is shown without its base here, so the low number is unknown and the entries go by
  // their position. To get a message number, add the low number from the base's header.
  for (size_t k = 0; k < n; ++k) {
    int32_t v = MbfToLong(Bytes(bytes) + k * kIndexRecordSize);
    out.Line("  " + Num(static_cast<long long>(k)) + ": " + Num(v) + (v <= 1 ? "  (no message)" : ""));
  }
}

// ---------------------------------------------------------------- QWK packets

constexpr size_t kQwkIndexRecord = 5;

void DumpQwkIndex(const std::string& bytes, Out& out) {
  const size_t n = bytes.size() / kQwkIndexRecord;
  out.Line("QWK index, " + Num(static_cast<long long>(n)) + " records (header block in MESSAGES.DAT, conference):");
  if (bytes.size() % kQwkIndexRecord) out.Problem("the file does not end on a whole record");
  for (size_t k = 0; k < n; ++k) {
    const uint8_t* r = Bytes(bytes) + k * kQwkIndexRecord;
    // Each record is a four-byte MBF number for the block, followed by one byte for the
    // conference, so r[4] is the last byte of the record.
    out.Line("  " + Num(static_cast<long long>(k)) + ": block " + Num(MbfToLong(r)) + ", conference " + Num(r[4]));
  }
}

void DumpQwkMessages(const std::string& bytes, const DumpOptions& options, Out& out) {
  const size_t blocks = bytes.size() / kMessageRecordSize;
  out.Line("QWK message file, " + Num(static_cast<long long>(bytes.size())) + " bytes (" +
           Num(static_cast<long long>(blocks)) + " blocks)");
  if (bytes.size() % kMessageRecordSize) out.Problem("the file does not end on a whole block");
  if (blocks == 0) {
    out.Problem("no first block");
    return;
  }
  out.Field("block 1", Quote(Trimmed(bytes.substr(0, kMessageRecordSize))));
  // The first block is the file's own heading and not a message, so reading starts at index 1. The
  // index counts from 0 while the printed block numbers count from 1.
  size_t b = 1;
  int messages = 0;
  while (b < blocks) {
    const std::string block = bytes.substr(b * kMessageRecordSize, kMessageRecordSize);
    const std::string countText = Trimmed(block.substr(116, 6));
    char* end = nullptr;
    long count = std::strtol(countText.c_str(), &end, 10);
    out.Line("Block " + Num(static_cast<long long>(b + 1)) + ": " + StatusText(block[0]) + ", number " +
             Quote(Trimmed(block.substr(1, 7))) + ", conference " + Num(le::U16(Bytes(block) + 123)));
    // The block count is text in six characters, and "3" followed by blanks is read as 3. It is
    // the only guide to the next header, so an empty field, trailing characters or a number below
    // 1 ends the reading: going on would take message text for headers. At least 1 also guarantees
    // that the loop moves forward.
    if (countText.empty() || *end != '\0' || count < 1) {
      out.Problem("block " + Num(static_cast<long long>(b + 1)) + ": the block count " + Quote(countText) +
                  " is not a number of blocks; the rest is not read");
      return;
    }
    out.Field("  date / time", Quote(block.substr(8, 8)) + " " + Quote(block.substr(16, 5)));
    out.Field("  to", Quote(Trimmed(block.substr(21, 25))));
    out.Field("  from", Quote(Trimmed(block.substr(46, 25))));
    out.Field("  subject", Quote(Trimmed(block.substr(71, 25))));
    std::string extra = "blocks " + Num(count);
    std::string reply = Trimmed(block.substr(108, 8));
    if (!reply.empty()) extra += ", reply to " + Quote(reply);
    if (!Trimmed(block.substr(96, 12)).empty()) extra += ", password " + Quote(Trimmed(block.substr(96, 12)));
    extra += ", active " + Hex(static_cast<uint8_t>(block[122]));
    if (block[127] != ' ') extra += ", mark " + Quote(block.substr(127, 1));
    out.Field("  details", extra);
    // Limits the text blocks to those the file still has. With 10 blocks, a header at index 7 and
    // a count of 5, the message needs 4 but 2 remain. The problem line then says that the file
    // ends after 3, and the 2 blocks are still shown.
    const size_t have = std::min<size_t>(static_cast<size_t>(count) - 1, blocks - b - 1);
    if (have + 1 < static_cast<size_t>(count)) {
      out.Problem("message of " + Num(count) + " blocks, the file ends after " + Num(static_cast<long long>(have + 1)));
    }
    if (options.messageText)
      MessageTextLines(bytes.substr((b + 1) * kMessageRecordSize, have * kMessageRecordSize), out);
    ++messages;
    // Steps over the header and the text blocks that were present. For a message cut off by the
    // end of the file this lands exactly on the block total and the loop ends.
    b += 1 + have;
  }
  out.Line(Num(messages) + " messages");
}

// ---------------------------------------------------------------- the host's user files

void DumpHostUsers(const std::string& bytes, Out& out) {
  const size_t n = bytes.size() / kHostUserRecordSize;
  out.Line("Host user file, " + Num(static_cast<long long>(n)) + " records of 400 bytes");
  if (bytes.size() % kHostUserRecordSize) out.Problem("the file does not end on a whole record");
  for (size_t i = 0; i < n; ++i) {
    const HostUserEntry e = HostUserEntry::Decode(Bytes(bytes) + i * kHostUserRecordSize);
    // Records are numbered from 1, in the way the drop file counts them, where record 1 is the
    // sysop. The information record is the caller's link into USERS.INF, whose dump also numbers
    // from 1.
    out.Line("  " + Num(static_cast<long long>(i + 1)) + ": " + Quote(Trimmed(e.name)) + ", level " +
             Num(e.securityLevel) + ", information record " + Num(e.infoRecord));
  }
}

void DumpUserInfo(const std::string& bytes, Out& out) {
  out.Line("User information file, " + Num(static_cast<long long>(bytes.size())) + " bytes");
  UserInfoLayout l;
  if (Status s = DecodeUserInfoLayout(std::span(Bytes(bytes), bytes.size()), bytes.size(), l); !s.ok()) {
    // When the layout is refused, the application count is still worth showing as a hint to the
    // cause. It can be read only if the whole header is there, hence the size test.
    if (bytes.size() >= kUserInfoHeaderSize) {
      out.Field("applications", Num(le::U16(Bytes(bytes) + user_info_header_field::kApplicationCount)));
    }
    out.Problem(s.failure().text);
    return;
  }
  out.Field("conferences beyond 40", Num(l.header.extraConferences));
  out.Field("applications", Num(l.header.applicationCount));
  out.Field("record size", Num(l.header.recordSize));
  for (size_t a = 0; a < l.applications.size(); ++a) {
    const UserInfoAppEntry& e = l.applications[a];
    out.Field("application " + Num(static_cast<long long>(a)), Quote(e.name) + ", record size " + Num(e.recordSize) +
                                                                   ", per conference " + Num(e.confRecordSize) +
                                                                   ", area at " + Num(e.areaOffset));
  }
  const uint64_t records = l.RecordCount(bytes.size());
  // The records begin behind the application directory, so that part is taken off before testing
  // for a broken last record.
  if ((bytes.size() - l.DirectoryEnd()) % l.header.recordSize) out.Problem("the file does not end on a whole record");
  if (!l.doorAreaOffset) out.Line("  (no application named TARNWICK)");
  // Runs from 1 because RecordStart and DoorAreaStart are given record numbers counted that way.
  for (uint64_t k = 1; k <= records; ++k) {
    const auto record = static_cast<uint32_t>(k);
    const uint8_t* r = Bytes(bytes) + l.RecordStart(record);
    std::string line = Num(static_cast<long long>(k)) + ": " +
                       Quote(Trimmed(le::Chars(r, std::min<size_t>(kUserInfoNameSize, l.header.recordSize))));
    // An empty answer has two causes. When no application named TARNWICK exists, that was said
    // once above and nothing is added here; when it does exist but its area goes beyond the
    // record, the branch below says so for each caller.
    if (std::optional<uint64_t> at = l.DoorAreaStart(record, bytes.size())) {
      const DoorArea area = DoorArea::FromBytes(std::span(Bytes(bytes) + *at, l.DoorAreaSize()));
      line += area.fixed.UsedDoor() ? ", used the door" : ", not in the door yet";
      line += ", flags " + Hex(area.fixed.Flags()) + ", packets " + Num(area.fixed.PacketsReceived());
      std::string confs;
      for (size_t c = 0; c < area.conferences.size(); ++c) {
        // Conferences with no flags are skipped to keep the line short, so a conference that is
        // not listed has a flag byte of 0.
        if (uint8_t f = area.conferences[c]) confs += " " + Num(static_cast<long long>(c)) + ":" + ConferenceLetters(f);
      }
      line += ", conferences" + (confs.empty() ? std::string(" none") : confs);
    } else if (l.doorAreaOffset) {
      line += ", (the door's area does not fit the record)";
    }
    out.Line("  " + line);
  }
}

void DumpNameIndex(const std::string& bytes, Out& out) {
  const size_t n = bytes.size() / kNameIndexRecordSize;
  out.Line("User name index, " + Num(static_cast<long long>(n)) + " records");
  if (bytes.size() % kNameIndexRecordSize) out.Problem("the file does not end on a whole record");
  for (size_t i = 0; i < n; ++i) {
    const NameIndexEntry e = NameIndexEntry::Decode(Bytes(bytes) + i * kNameIndexRecordSize);
    // Entries are printed in the order the index stores them, which lets the sorting be checked by
    // eye. The record number refers to the user file, as listed by DumpHostUsers.
    out.Line("  " + Quote(Trimmed(e.name)) + " -> record " + Num(e.userRecord));
  }
}

void DumpDirectoryList(const std::string& bytes, Out& out) {
  const size_t n = bytes.size() / 96;
  out.Line("Directory list, " + Num(static_cast<long long>(n)) + " directories");
  if (bytes.size() % 96) out.Problem("the file does not end on a whole record");
  for (size_t i = 0; i < n; ++i) {
    // A record of 96 bytes holds two padded fields of 30 and a NUL-terminated text of up to 35.
    // The last byte, at offset 95, is not shown.
    const uint8_t* r = Bytes(bytes) + i * 96;
    out.Line("  " + Num(static_cast<long long>(i + 1)) + ": list " + Quote(Trimmed(le::Chars(r, 30))) + ", downloads " +
             Quote(Trimmed(le::Chars(r + 30, 30))) + ", " + Quote(Trimmed(le::CString(r + 60, 35))));
  }
}

void DumpBulletinList(const std::string& bytes, Out& out) {
  const size_t n = bytes.size() / 30;
  out.Line("Bulletin list, " + Num(static_cast<long long>(n)) + " bulletins");
  if (bytes.size() % 30) out.Problem("the file does not end on a whole record");
  for (size_t i = 0; i < n; ++i) {
    // Bulletins are numbered from 1 by position. Each record is a single file name that ends at a
    // NUL or fills all 30 bytes.
    out.Line("  " + Num(static_cast<long long>(i + 1)) + ": " + Quote(Trimmed(le::CString(Bytes(bytes) + i * 30, 30))));
  }
}

bool AllDigits(std::string_view s) {
  // An empty text is not a number. The test for it is needed because all_of is true for an empty
  // range, and a file called just ".NDX" would then pass for a QWK index.
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A base header whose three numbers are whole and not negative.
bool LooksLikeBaseHeader(const uint8_t* p) {
  for (size_t at = 0; at < kBaseHeaderSize; at += 4) {
    uint8_t exponent = p[at + 3];
    // MBF keeps the exponent in the fourth byte. 0 means the number zero, 0x81 is the exponent of
    // 1 and 0x9F the last one whose numbers stay below 2 to the 31st. Anything between zero and 1,
    // or too large for a 32-bit count, rules a base header out.
    if (exponent != 0 && (exponent < 0x81 || exponent > 0x9F)) return false;
    // The sign is the top bit of the third byte; none of the counts can be negative.
    if (exponent != 0 && (p[at + 2] & 0x80)) return false;
  }
  BaseCounts c = ParseBaseHeader(p);
  // Low may be one above high, as in a base with no messages yet: high 0, low 1, active 0. There
  // can be no more active messages than the highest number. These tests matter because arbitrary
  // bytes often pass as MBF numbers.
  return c.low <= c.high + 1 && c.active <= c.high;
}

}  // namespace

std::span<const HostFileKindInfo> HostFileKinds() { return kKinds; }

std::optional<HostFileKind> HostFileKindFromName(std::string_view name) {
  for (const HostFileKindInfo& k : kKinds) {
    if (EqualsIgnoreCase(k.name, name)) return k.kind;
  }
  return std::nullopt;
}

const char* HostFileKindName(HostFileKind kind) {
  for (const HostFileKindInfo& k : kKinds) {
    if (k.kind == kind) return k.name;
  }
  return "?";
}

// Goes from the surest sign to the weakest: full name, extension, then contents. The name is put
// in upper case first, so the spelling on the host's disk does not matter. Nothing is returned if
// no rule fits, and the caller has to name the kind.
std::optional<HostFileKind> DetectHostFileKind(const std::string& hostPath) {
  const std::string name = UpperAscii(BaseName(hostPath));
  const size_t dot = name.rfind('.');
  // Without a dot, rfind gives npos and substr takes the whole name, so stem is then the full name
  // and ext is empty.
  const std::string stem = name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
  static const std::map<std::string, HostFileKind> kByName = {
      {"PCBOARD.SYS", HostFileKind::kDropFile},    {"USERS.SYS", HostFileKind::kUserExchange},
      {"TARNWICK.DAT", HostFileKind::kDoorConfig}, {"TARNWICK.CFG", HostFileKind::kBoardIdentity},
      {"PCBOARD.DAT", HostFileKind::kHostConfig},  {"MESSAGES.DAT", HostFileKind::kQwkMessages},
      {"PERSONAL.NDX", HostFileKind::kQwkIndex},   {"USERS", HostFileKind::kHostUsers},
      {"USERS.INF", HostFileKind::kUserInfo},      {"DIR.LST", HostFileKind::kDirectoryList},
      {"BLT.LST", HostFileKind::kBulletinList},
  };
  // Full names must be tried before extensions: PERSONAL.NDX is a QWK index, but the .NDX rule
  // below would call it a base index because its stem is not made of digits.
  if (auto it = kByName.find(name); it != kByName.end()) return it->second;
  if (ext == "@@@") return HostFileKind::kConferenceFile;
  if (ext == "MSG") return HostFileKind::kQwkMessages;
  // QWK indexes are named by conference number, so 12.NDX is one, while GENERAL.NDX is taken as
  // the index of a message base called GENERAL.
  if (ext == "NDX") return AllDigits(stem) ? HostFileKind::kQwkIndex : HostFileKind::kBaseIndex;
  if (stem == "PCBNDX" && ext.size() == 1) return HostFileKind::kNameIndex;

  DosFile f = DosFile::OpenHost(hostPath, kOpenRead);
  uint8_t head[kBaseHeaderSize];
  // A message base has no telling name, so its first bytes must look like a base header and an
  // index must lie beside it. The cheap tests come first, and the directory is searched only when
  // they have passed.
  if (f && f.ReadFully(head, sizeof head) == static_cast<int64_t>(sizeof head) && LooksLikeBaseHeader(head) &&
      Beside(hostPath, ".NDX")) {
    return HostFileKind::kMessageBase;
  }
  return std::nullopt;
}

DumpResult DumpHostFile(const std::string& hostPath, HostFileKind kind, const DumpOptions& options) {
  Out out;
  out.Line("== " + hostPath + " (" + HostFileKindName(kind) + ")");
  std::error_code ec;
  // Tested before anything is opened, because opening a directory can succeed on some systems and
  // the trouble would show up later as a confusing read error.
  if (std::filesystem::is_directory(hostPath, ec)) {
    out.Problem(hostPath + " is a directory");
    return out.Done();
  }
  // These three kinds work from the path: the configurations go through their shared readers, and
  // a message base needs positioned reads and a second file. They return from here and so are not
  // held to the size limit of ReadWhole.
  switch (kind) {
    case HostFileKind::kDoorConfig:
      DumpDoorConfig(hostPath, out);
      return out.Done();
    case HostFileKind::kHostConfig:
      DumpHostConfig(hostPath, out);
      return out.Done();
    case HostFileKind::kMessageBase:
      DumpMessageBase(hostPath, options, out);
      return out.Done();
    default:
      break;
  }
  std::optional<std::string> bytes = ReadWhole(hostPath, out);
  // ReadWhole has already reported why there are no bytes, so the result is failed and needs no
  // further message.
  if (!bytes) return out.Done();
  switch (kind) {
    case HostFileKind::kDropFile:
      DumpDropFile(*bytes, out);
      break;
    case HostFileKind::kUserExchange:
      DumpUserExchange(*bytes, out);
      break;
    case HostFileKind::kBoardIdentity:
      DumpBoardIdentity(*bytes, out);
      break;
    case HostFileKind::kConferenceFile:
      DumpConferenceFile(*bytes, out);
      break;
    case HostFileKind::kBaseIndex:
      DumpBaseIndex(*bytes, out);
      break;
    case HostFileKind::kQwkIndex:
      DumpQwkIndex(*bytes, out);
      break;
    case HostFileKind::kQwkMessages:
      DumpQwkMessages(*bytes, options, out);
      break;
    case HostFileKind::kHostUsers:
      DumpHostUsers(*bytes, out);
      break;
    case HostFileKind::kUserInfo:
      DumpUserInfo(*bytes, out);
      break;
    case HostFileKind::kNameIndex:
      DumpNameIndex(*bytes, out);
      break;
    case HostFileKind::kDirectoryList:
      DumpDirectoryList(*bytes, out);
      break;
    case HostFileKind::kBulletinList:
      DumpBulletinList(*bytes, out);
      break;
    default:
      break;
  }
  return out.Done();
}

// Makes bytes from the files fit for a UTF-8 terminal. Control bytes, NUL and 0x7F become codes
// such as \x1B, so they can neither act on the terminal nor vanish from the output. Other bytes
// below 0x80 pass unchanged, and the rest go through kCp437High. The result may be longer than the
// input, so lengths of fields should be taken before the call.
std::string ReadableText(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (char ch : cp437) {
    const auto b = static_cast<uint8_t>(ch);
    if (b < 0x20 || b == 0x7F) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", b);
      out += buf;
    } else if (b < 0x80) {
      out.push_back(ch);
    } else {
      const uint16_t u = kCp437High[b - 0x80];
      // Code points below 0x800 take two bytes and the others three. U+00C7 becomes C3 87, and
      // U+2591 becomes E2 96 91.
      if (u < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (u >> 6)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xE0 | (u >> 12)));
        out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
      }
    }
  }
  return out;
}

}  // namespace tw
