// Host files as readable text, field by field: what hostdump prints. Every
// dump checks the sizes a file gives about itself against the file, reports
// what does not fit (lines starting with "!! ") and never reads past the end.
// Texts are shown in UTF-8, control bytes as \xNN.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tw {

enum class HostFileKind {
  kDropFile,        // PCBOARD.SYS
  kUserExchange,    // USERS.SYS
  kDoorConfig,      // TARNWICK.DAT
  kBoardIdentity,   // TARNWICK.CFG
  kConferenceFile,  // *.@@@
  kHostConfig,      // PCBOARD.DAT
  kMessageBase,     // a message file with "<name>.NDX" beside it
  kBaseIndex,       // a message base's .NDX
  kQwkIndex,        // a packet's NNN.NDX or PERSONAL.NDX
  kQwkMessages,     // a packet's MESSAGES.DAT, or a reply packet's message file
  kHostUsers,       // USERS, 400-byte records
  kUserInfo,        // USERS.INF
  kNameIndex,       // PCBNDX.x
  kDirectoryList,   // 96-byte directory records
  kBulletinList,    // 30-byte bulletin names
};

struct HostFileKindInfo {
  HostFileKind kind;
  const char* name;         // for --kind
  const char* description;  // for --help
};
std::span<const HostFileKindInfo> HostFileKinds();
std::optional<HostFileKind> HostFileKindFromName(std::string_view name);
const char* HostFileKindName(HostFileKind kind);

// The kind a file has by its name; a file of any other name is a message
// base when its first 12 bytes read as a base header and "<name>.NDX" lies
// beside it. Empty when the kind cannot be told.
std::optional<HostFileKind> DetectHostFileKind(const std::string& hostPath);

struct DumpOptions {
  bool messageText = true;  // message bases and packets: the texts too, not only the headers
};

struct DumpResult {
  std::string text;
  bool ok = true;  // false when the file could not be read or does not fit its kind
};

DumpResult DumpHostFile(const std::string& hostPath, HostFileKind kind, const DumpOptions& options = {});

// Code-page 437 bytes as UTF-8; control bytes (and DEL) as \xNN.
std::string ReadableText(std::string_view cp437);

}  // namespace tw
