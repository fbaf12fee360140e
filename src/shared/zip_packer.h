// A directory's files packed into one ZIP there, as DOS offline readers
// expect it (shared/zip_archive.h), with Deflate on several cores
// (shared/parallel_deflate.h). The archive is written under a temporary name
// and renamed once whole; on any failure neither is left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/work_directory.h"

namespace tw {

inline constexpr char kZipTemporaryName[] = "TWPACK.$$$";

// The compress command that chooses this packer instead of a program:
// exactly this word, after trimming.
inline constexpr char kInternalMethod[] = "INTERNAL";
bool IsInternalMethod(std::string_view command);

struct ZipPackOptions {
  int level = 4;
  int threads = 1;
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

// Every regular file of the directory but the archive itself, in name order.
ZipPackResult PackDirectory(const WorkDirectory& dir, std::string_view archiveName, const ZipPackOptions& options);

}  // namespace tw
