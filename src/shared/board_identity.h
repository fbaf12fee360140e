// The installation's identity: the eleven working texts (owner's name, the
// four packet file names, the reply board identifier and the five lines that
// open CONTROL.DAT), each at most 29 characters.
//
// They come from TARNWICK.CFG, a plain settings file looked for where
// TARNWICK.DAT is (current directory, then the home directory). Lines are
// "KEY = value"; blank lines and lines starting with '#' or ';' are comments;
// keys are case-insensitive; unknown keys are ignored; a repeated key's last
// value counts. Five base keys give everything:
//
//   BOARDID  1 to 8 letters and digits, kept upper case
//   NAME     the board's name         CITY   its location
//   PHONE    its phone number         SYSOP  the sysop's name
//
// and each text may be overridden by its own key (OWNER, QWKNAME, REPNAME,
// MSGNAME, PTRNAME, REPLYID, LINE1 .. LINE5). Two keys are limits:
// REPLYLIMIT, the bytes a reply upload may bring and unpack to in all, and
// CHILDLIMIT, the minutes an archiver or transfer program may run;
// PACKTHREADS, the most threads the built-in packer uses.
// EDITOR names the editor the manager starts for display files.
// DOOR32_TELNET = NO says a DOOR32.SYS socket carries a plain stream, not a
// telnet session.
// CHARSET is the callers' character set on the line (cp437, utf8 or auto).
// QWKE = NO leaves TOREADER.EXT out of packets.
// docs/identity.md has the details.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/caller_charset.h"
#include "platform/dos_path.h"
#include "shared/failure.h"

namespace tw {

inline constexpr char kBoardIdentityFileName[] = "TARNWICK.CFG";
inline constexpr size_t kWorkingTextCount = 11;
inline constexpr size_t kWorkingTextMax = 29;  // characters; the stored field is 30 bytes
inline constexpr size_t kBoardIdMax = 8;
inline constexpr size_t kBoardIdentityFileMax = 64 * 1024;  // larger files are refused
// CHILDLIMIT: the longest an archiver or transfer program may run, in
// minutes (0: no limit). Generous, so that only a hung program meets it.
inline constexpr int kDefaultChildLimitMinutes = 120;
inline constexpr int kMaxChildLimitMinutes = 1440;
// PACKTHREADS: at most this many threads pack a packet with the built-in
// method (0: half the machine's cores, at least 1).
inline constexpr int kMaxPackThreads = 256;

// Indexes of the working texts.
enum WorkingText : size_t {
  kTextOwnerName = 0,
  kTextQwkPacketName = 1,  // ends in K
  kTextReplyPacketName = 2,
  kTextReplyMessageName = 3,  // the message file inside the reply packet
  kTextPointerFileName = 4,
  kTextReplyBoardId = 5,   // must open a reply packet's first block
  kTextIdentityLine1 = 6,  // 6 to 10: the first five lines of CONTROL.DAT
};

// The base settings from which every text is derived.
struct BoardIdentitySettings {
  std::string boardId;
  std::string name;
  std::string city;
  std::string phone;
  std::string sysop;
};

// What a received reply packet and everything unpacked from it may take in
// the work directory, unless REPLYLIMIT says otherwise: far more than the
// replies of any caller, far less than a full disk.
inline constexpr int64_t kDefaultReplyLimitBytes = 32 << 20;
inline constexpr int64_t kMinReplyLimitBytes = 64 << 10;
inline constexpr int64_t kMaxReplyLimitBytes = int64_t{1} << 40;

struct BoardIdentity {
  std::array<std::string, kWorkingTextCount> texts;
  std::string boardId;
  int64_t replyLimitBytes = kDefaultReplyLimitBytes;
  std::string editor;              // EDITOR: a command line, "" when not set
  std::string path;                // where it was read from; empty for the defaults
  std::vector<std::string> notes;  // refused overrides and shortened values, one line each
  int childLimitMinutes = kDefaultChildLimitMinutes;
  CallerCharset charset = CallerCharset::kCp437;  // CHARSET
  int packThreads = 0;
  bool door32Telnet = true;  // DOOR32_TELNET: a DOOR32.SYS socket speaks telnet
  bool qwke = true;  // QWKE: packets carry TOREADER.EXT

  const std::string& OwnerName() const { return texts[kTextOwnerName]; }
  const std::string& QwkPacketName() const { return texts[kTextQwkPacketName]; }
  const std::string& ReplyPacketName() const { return texts[kTextReplyPacketName]; }
  const std::string& ReplyMessageName() const { return texts[kTextReplyMessageName]; }
  const std::string& PointerFileName() const { return texts[kTextPointerFileName]; }
  const std::string& ReplyBoardId() const { return texts[kTextReplyBoardId]; }
  // line 1 to 5 of CONTROL.DAT; "" for any other number
  const std::string& IdentityLine(int line) const;
};

// BOARDID TARNWICK, NAME "Tarnwick Demo BBS", CITY "Anytown, USA",
// PHONE "000-000-0000", SYSOP "Sysop".
BoardIdentitySettings DefaultBoardIdentitySettings();
BoardIdentity DefaultBoardIdentity();

// 1 to 8 ASCII letters and digits (either case).
bool IsValidBoardId(std::string_view id);

// The texts derived from the base settings (boardId already valid).
BoardIdentity DeriveBoardIdentity(const BoardIdentitySettings& settings);

// Parses the text of a settings file. A malformed line or a bad BOARDID is a
// failure naming the line (exit 255).
Status ParseBoardIdentity(std::string_view text, BoardIdentity& out);

// Reads TARNWICK.CFG from the current directory or else the directory of
// homePath (PCBOARD.DAT line 29); no file at all gives the defaults.
Status LoadBoardIdentity(const DosFileSystem& fs, const std::string& homePath, BoardIdentity& out);

// A settings file with the five base keys ("\n" line ends).
std::string FormatBoardIdentityFile(const BoardIdentitySettings& settings);

}  // namespace tw
