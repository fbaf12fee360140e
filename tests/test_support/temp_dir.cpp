/*
 * Makes a uniquely named directory under the system's temporary path and resolves the names given
 * to the other methods below it. The directory lives exactly as long as the object.
 */
#include "test_support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace tw {

TempDir::TempDir() {
  // mkdtemp replaces the X's in place, so the string must be writable and holds the real name
  // afterwards.
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = tmpl;
}

TempDir::~TempDir() {
  // The error_code overload reports a failed removal without throwing, which in a destructor would
  // end the program.
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string TempDir::Path(std::string_view relative) const {
  return relative.empty() ? root_ : root_ + "/" + std::string(relative);
}

void TempDir::MakeDir(std::string_view relative) const { std::filesystem::create_directories(Path(relative)); }

void TempDir::WriteFile(std::string_view relative, std::string_view bytes) const {
  std::filesystem::path p = Path(relative);
  std::filesystem::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string TempDir::ReadFile(std::string_view relative) const {
  // A file that cannot be opened reads as an empty string; Exists tells the two apart.
  std::ifstream in(Path(relative), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool TempDir::Exists(std::string_view relative) const { return std::filesystem::exists(Path(relative)); }

}  // namespace tw
