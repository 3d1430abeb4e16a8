/*
 * Makes a uniquely named folder under the system's temporary directory and writes files and
 * folders below it. It can become the working directory. On destruction, the earlier working
 * directory comes back and the folder is removed with its contents.
 */
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace pellix::testing {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place, so the pattern is copied into a writable,
  // NUL-terminated buffer.
  std::string pattern = (std::filesystem::temp_directory_path() / "pxXXXXXX").string();
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (::mkdtemp(buffer.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = buffer.data();
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The working directory is restored before removal, and errors are ignored so the destructor
  // never throws.
  if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  // Owner rights are given back to the top folder in case a test took them away, so remove_all can
  // enter it.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::Write(std::string_view relative, std::string_view bytes) const {
  std::filesystem::path file = path_ / relative;
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return file;
}

void TempDir::MakeDirectory(std::string_view relative) const {
  std::filesystem::create_directories(path_ / relative);
}

void TempDir::Enter() {
  // Only the first call records where to return, so a second Enter still leads back to the
  // directory before the first.
  if (previous_.empty()) previous_ = std::filesystem::current_path();
  std::filesystem::current_path(path_);
}

}  // namespace pellix::testing
