// A directory's files packed into one ZIP there, as DOS offline readers
// expect it (shared/zip_archive.h), with Deflate on several cores
// (shared/parallel_deflate.h). The archive is written under a temporary name
// and renamed once whole; on any failure neither is left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/work_directory.h"

namespace tw {

inline constexpr char kZipTemporaryName[] = "TWPACK.$$$";

// The compress command that chooses this packer instead of a program:
// exactly this word, after trimming.
inline constexpr char kInternalMethod[] = "INTERNAL";
bool IsInternalMethod(std::string_view command);

// A member the packer is given in memory instead of as a file of the directory.
struct HeldMember {
  std::string name;
  std::string bytes;
  int64_t modified = 0;  // seconds since 1970
};

struct ZipPackOptions {
  int level = 4;
  int threads = 1;
  // Packed with the directory's files, in one name order; a name both held
  // and in the directory is refused.
  std::vector<HeldMember> held;
  // Told of each member as it is added.
  std::function<void(std::string_view name)> adding;
  // Runs between blocks; may throw to end the packing (a lost call).
  std::function<void()> watch;
};

struct ZipPackResult {
  std::string error;  // empty when the archive is whole
  size_t members = 0;
  uint64_t bytes = 0;
  bool ok() const { return error.empty(); }
};

// Every regular file of the directory but the archive itself, and the held
// members, in name order.
ZipPackResult PackDirectory(const WorkDirectory& dir, std::string_view archiveName, const ZipPackOptions& options);

}  // namespace tw
