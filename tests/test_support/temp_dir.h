// A scratch directory removed with its contents when the test ends.
#pragma once

#include <string>
#include <string_view>

namespace tw {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& root() const { return root_; }
  // root/relative ("" gives the root itself).
  std::string Path(std::string_view relative) const;
  void MakeDir(std::string_view relative) const;  // with parents
  void WriteFile(std::string_view relative, std::string_view bytes) const;
  std::string ReadFile(std::string_view relative) const;
  bool Exists(std::string_view relative) const;

 private:
  std::string root_;
};

}  // namespace tw
