// The mount table read by `sysman check` (normally the kernel's, but a
// saved one can be given): any text parses without a fault, every entry has
// an absolute mount point, and every path finds a mount or none.
//
// Input: the table's text.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "platform/mount_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<tw::MountEntry> mounts = tw::ParseMountTable(text);
  for (const tw::MountEntry& m : mounts) {
    TW_FUZZ_CHECK(!m.mountPoint.empty() && m.mountPoint.front() == '/');
    tw::LockConcernOf(m);
    TW_FUZZ_CHECK(tw::MountOf(mounts, m.mountPoint) != nullptr);
  }
  tw::MountOf(mounts, "/srv/bbs/c/PCB/MSGS");
  return 0;
}
