// The working directory as a full name writes it, for any folder names the host may have: a
// full name of the right shape (C:\ in front, at most 128 characters, 8.3 components, one per
// folder), or 64 when it is too deep. Opening a name built from it asks the host about the
// working directory itself and nothing else: no folder on the way is matched again by its
// short form, so no sibling that shares the short form can be taken.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/system_calls.h"
#include "runtime/frame.h"
#include "runtime/text_input.h"

namespace pellix::fuzz {
namespace {

std::string workingDirectory;
std::vector<std::string> listed;
std::vector<std::string> opened;

int GivenDirectory(std::string* path) {
  *path = workingDirectory;
  return 0;
}

int RecordedListing(const char* path, std::vector<std::string>* names) {
  listed.emplace_back(path);
  names->clear();
  return 0;
}

int RecordedOpen(const char* path, int) {
  opened.emplace_back(path);
  errno = ENOENT;
  return -1;
}

// The host path of the working directory as it is, and its folders.
std::vector<std::string> Folders(const std::string& path) {
  std::vector<std::string> folders(1);
  for (char c : path.substr(1)) {
    if (c == '/') {
      folders.emplace_back();
    } else {
      folders.back() += c;
    }
  }
  std::erase(folders, std::string());
  return folders;
}

void CheckShape(const std::string& fullName, std::size_t folders, const std::string& context) {
  FUZZ_CHECK(fullName.size() <= 128 && fullName.compare(0, 3, "C:\\") == 0, context);
  std::vector<std::string> components(1);
  for (char c : fullName.substr(3)) {
    FUZZ_CHECK(!(c >= 'a' && c <= 'z') && static_cast<unsigned char>(c) >= 0x20, context);
    if (c == '\\') {
      components.emplace_back();
    } else {
      components.back() += c;
    }
  }
  FUZZ_CHECK(components.size() == folders + 1, context + ": a folder lost or gained");
  for (const std::string& component : components) {
    FUZZ_CHECK(!component.empty() && component.front() != '.', context);
    const std::size_t dot = component.find('.');
    FUZZ_CHECK(component.substr(0, dot).size() <= 8, context);
    if (dot != std::string::npos) {
      FUZZ_CHECK(
          component.size() - dot - 1 <= 3 && component.find('.', dot + 1) == std::string::npos,
          context);
    }
  }
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellix;
  using namespace pellix::fuzz;
  // Any bytes but NUL can name a folder; the path is absolute and ends in no separator.
  workingDirectory = "/";
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] != 0) workingDirectory += static_cast<char>(data[i]);
  }
  while (workingDirectory.size() > 1 && workingDirectory.back() == '/') workingDirectory.pop_back();
  std::string canonical;
  for (const std::string& folder : Folders(workingDirectory)) canonical += "/" + folder;
  if (canonical.empty()) canonical = "/";
  workingDirectory = canonical;
  const std::string context = Escaped(workingDirectory);

  platform::ScopedSystemCalls scoped;
  platform::systemCalls.currentDirectory = GivenDirectory;
  platform::systemCalls.listDirectory = RecordedListing;
  platform::systemCalls.open = RecordedOpen;
  std::string fullName;
  try {
    fullName = NormalizeFileName("PELLTEXT.DAT").written();
  } catch (const RuntimeError& error) {
    FUZZ_CHECK(error.number() == 64, "error " + std::to_string(error.number()) + " in " + context);
    return 0;
  }
  CheckShape(fullName, Folders(workingDirectory).size(), context + " gave " + Escaped(fullName));
  FUZZ_CHECK(NormalizeFileName(fullName).written() == fullName,
             context + " gave " + Escaped(fullName));

  const std::string here = workingDirectory == "/" ? "/" : workingDirectory + "/";
  for (const std::string& name : {std::string("PELLTEXT.DAT"), fullName}) {
    listed.clear();
    opened.clear();
    try {
      OpenInput("I", 1, name);
    } catch (const RuntimeError& error) {
      FUZZ_CHECK(error.number() == 53,
                 "error " + std::to_string(error.number()) + " in " + context);
    }
    CloseAll();
    // Only the working directory itself is listed, for the file's own name.
    FUZZ_CHECK(listed.size() == 1 && listed[0] == workingDirectory,
               context + ": listed " + (listed.empty() ? "nothing" : Escaped(listed[0])));
    FUZZ_CHECK(opened.size() == 1 && opened[0] == here + "PELLTEXT.DAT",
               context + ": opened " + (opened.empty() ? "nothing" : Escaped(opened[0])));
  }
  return 0;
}
