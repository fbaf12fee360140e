// A board's node directory for the host-file tests: drive C is a scratch
// directory and C:\PCB\NODE1 is current, as when the host starts the door.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "test_support/temp_dir.h"

namespace tw {

struct NodeDir {
  TempDir tmp;
  DosFileSystem fs;
  const std::string dosDir = "C:\\PCB\\NODE1";

  NodeDir() {
    tmp.MakeDir("PCB/NODE1");
    fs.MapDrive('C', tmp.root());
    fs.SetCurrentFromHost(tmp.Path("PCB/NODE1"));
  }
  void Write(std::string_view name, std::string_view bytes) const {
    tmp.WriteFile("PCB/NODE1/" + std::string(name), bytes);
  }
  std::string Read(std::string_view name) const { return tmp.ReadFile("PCB/NODE1/" + std::string(name)); }
  bool Exists(std::string_view name) const { return tmp.Exists("PCB/NODE1/" + std::string(name)); }
};

}  // namespace tw
