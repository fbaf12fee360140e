// HEADERS.DAT of a reply packet: the full fields of replies whose header
// block cuts them at 25 characters, in INI-style sections named by the hex
// byte offset of the reply's header block in the reply message file. The
// file is the caller's: one that is malformed or too large is not used at
// all, and the packet posts as though it had none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tw {

struct DoorCall;

inline constexpr char kReplyHeadersFileName[] = "HEADERS.DAT";
inline constexpr size_t kReplyHeadersMaxBytes = size_t{4} << 20;
inline constexpr size_t kReplyHeadersMaxLine = 4096;

// What one section says; the sender (Sender, From) is read and never used:
// who a reply is from is the door's to decide.
struct ReplyFields {
  std::optional<std::string> to;
  std::optional<std::string> subject;
  bool utf8 = false;
};

class ReplyHeadersFile {
 public:
  // The sections of the file, or none with `why` set when it is malformed:
  // a line longer than kReplyHeadersMaxLine, a NUL, a section name not
  // closed. Lines are "Key: value" or "Key = value", keys in any case; a
  // section whose name is not a hex number and lines of no key are passed over.
  static std::optional<ReplyHeadersFile> Parse(std::string_view bytes, std::string& why);

  // The section of the reply whose header block starts at this byte offset.
  const ReplyFields* Find(uint64_t offset) const;

 private:
  std::map<uint64_t, ReplyFields> sections_;
};

// The file of that name in the work directory, or none, with a caller-log
// line saying why, when it cannot be read or is not to be used.
std::optional<ReplyHeadersFile> LoadReplyHeaders(DoorCall& call, std::string_view name);

}  // namespace tw
