// A temporary folder, removed with everything in it at the end of the test; while it lives it
// is the process's working directory when asked. Its name has eight characters, so that the
// DOS-style names of the programs reach it without 8.3 shortening.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pellix::testing {

// Every byte of a file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // Writes bytes exactly as given to a file below the folder, creating folders on the way.
  std::filesystem::path Write(std::string_view relative, std::string_view bytes) const;
  void MakeDirectory(std::string_view relative) const;
  // Makes the folder the working directory until the TempDir ends.
  void Enter();

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

}  // namespace pellix::testing
