// PCBOARD.DAT, the host's configuration: a text file with one value per line,
// read by line number into HostConfig. Both programs read it the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "shared/failure.h"

namespace tw {

// Line numbers (1-based) of the values taken from PCBOARD.DAT.
namespace host_line {
inline constexpr int kSysopName = 2;
inline constexpr int kUseRealSysopName = 4;
inline constexpr int kCommentReadLevel = 6;
inline constexpr int kPrivateReadLevel = 7;
inline constexpr int kSysopLevel = 8;
inline constexpr int kUserIndexDir = 28;
inline constexpr int kUserFile = 29;
inline constexpr int kCallerLog = 30;
inline constexpr int kConferenceFile = 31;
inline constexpr int kWelcomeFile = 36;
inline constexpr int kGoodbyeFile = 47;
inline constexpr int kModemString = 56;
inline constexpr int kExitAfterCall = 78;
inline constexpr int kNewsOnlyWhenChanged = 87;
inline constexpr int kKeyboardTimeout = 89;
inline constexpr int kMultiNode = 90;
inline constexpr int kNodeNumber = 91;
inline constexpr int kLockRetryTime = 92;
inline constexpr int kHighestConference = 108;
inline constexpr int kTextColour = 110;
inline constexpr int kTextIntensity = 111;
inline constexpr int kEventActive = 112;
inline constexpr int kEventTime = 113;
inline constexpr int kEventMargin = 114;
inline constexpr int kNoEventShortening = 116;
inline constexpr int kPageLevel = 135;
inline constexpr int kPortIrq = 158;
inline constexpr int kPortAddress = 159;
inline constexpr int kUserInfoFile = 180;
inline constexpr int kPageStart = 189;
inline constexpr int kPageEnd = 190;
}  // namespace host_line

struct HostConfig {
  // Text capacities, terminator included: a value keeps at most capacity - 1 characters.
  static constexpr size_t kSysopNameSize = 13;
  static constexpr size_t kPathSize = 32;
  static constexpr size_t kModemStringSize = 15;
  static constexpr size_t kTextColourSize = 5;

  // flags
  static constexpr uint8_t kUseRealSysopName = 0x01;     // sysop shown under the user record's name
  static constexpr uint8_t kNewsOnlyWhenChanged = 0x08;  // news file only when newer than the last packet
  static constexpr uint8_t kExitAfterCall = 0x10;        // the host exits to DOS after the call
  static constexpr uint8_t kMultiNode = 0x20;
  static constexpr uint8_t kEventActive = 0x40;
  static constexpr uint8_t kNoEventShortening = 0x80;  // the caller's time is not cut for the event

  std::string sysopName;
  int16_t commentReadLevel = 0;
  int16_t privateReadLevel = 0;
  int16_t sysopLevel = 0;
  std::string homePath;        // the host's user file; its directory is the home directory
  std::string callerLogName;   // with the node number appended on a multi-node board
  std::string conferenceFile;  // with ".@@@" appended
  std::string welcomeFile;
  // Not in PCBOARD.DAT: the door copies the news-file name of conference 0
  // here once the conference file has been read. ReadHostConfig leaves it empty.
  std::string newsFile;
  std::string goodbyeFile;
  std::string modemString;
  int16_t keyboardTimeout = 0;  // minutes; 0 in the file means 9999
  int16_t nodeNumber = 0;
  int16_t lockRetryTime = 0;  // seconds
  uint16_t highestConference = 0;
  std::string textColour;  // "@X0F" style code put in front of plain text
  int16_t eventTime = 0;   // minute of the day
  int16_t eventMargin = 0;
  int16_t printerPort = 0;  // no line holds it: stays 0
  int16_t pageLevel = 0;
  int16_t portIrq = 0;
  uint16_t portAddress = 0;
  int16_t pageStart = 0;  // minute of the day
  int16_t pageEnd = 0;    // minute of the day
  uint8_t flags = 0;

  // Read for the manager only.
  std::string userIndexDir;
  std::string userInfoFile;

  bool Has(uint8_t flag) const { return (flags & flag) != 0; }
};

// Reads "PCBOARD.DAT" in the current directory. A short file leaves the
// remaining fields 0 (keyboard timeout 9999, text colour @X07).
Status ReadHostConfig(const DosFileSystem& fs, HostConfig& out);

// "@X0%X" of 8 x intensity + the PC colour of ANSI colour 30-37; anything
// else gives "@X07".
std::string TextColourCode(int ansiColour, int intensity);

// Tools and tests: the bytes of a PCBOARD.DAT with lineCount lines (more when
// the map names a later line); lines not in the map are empty. Lines end CR LF.
std::string FormatHostConfigFile(const std::map<int, std::string>& lines, int lineCount);
// Writes it to dosPath, created or emptied. False when it cannot be written.
bool WriteHostConfigFile(const DosFileSystem& fs, std::string_view dosPath, const std::map<int, std::string>& lines,
                         int lineCount);

}  // namespace tw
