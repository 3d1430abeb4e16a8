// File names as the programs' users type them. NormalizeFileName gives a full name of the right
// shape (C:\ in front, at most 128 characters, no lower-case letter, 8.3 components) that it
// gives back unchanged when asked again, or raises 64 or 68 and nothing else. Opening the name
// on a small tree of host folders and files then opens it or raises one of the open's errors,
// and leaves no descriptor open.
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/check.h"
#include "platform/system_calls.h"
#include "runtime/frame.h"
#include "runtime/text_input.h"
#include "tests/support/temp_dir.h"

namespace pellix::fuzz {
namespace {

// The working folder named as the drive's current directory: upper case and 8.3 already, so
// that every component of a full name must obey the rules.
int FixedCurrentDirectory(std::string* path) {
  *path = "/PELLIX/VERSES";
  return 0;
}

// A tree with long, short, mixed-case and dotted names, and a file where a folder may be named.
void BuildTree() {
  static testing::TempDir* tree = [] {
    auto* made = new testing::TempDir;
    made->Write("PELLTEXT.DAT", "PELLIX VERSE FILE 1.0\r\n");
    made->Write("verses/pelltext.dat", "x");
    made->Write("Documents/Long Name File.text", "x");
    made->Write("Documents/a.b", "x");
    made->Write("DOCUMENT.SX/inner.txt", "x");
    made->Write("plainfile", "x");
    made->MakeDirectory("empty");
    made->Enter();
    return made;
  }();
  (void)tree;
}

bool IsDeviceName(std::string_view name) {
  static const char* const kDevices[] = {"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                         "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  for (const char* device : kDevices) {
    bool same = true;
    for (int i = 0; i < 4; ++i) {
      same = same && std::toupper(static_cast<unsigned char>(name[i])) == device[i];
    }
    if (same) return true;
  }
  return false;
}

void CheckShape(const std::string& fullName, const std::string& name) {
  const std::string context = Escaped(name) + " gave " + Escaped(fullName);
  FUZZ_CHECK(fullName.size() >= 3 && fullName.compare(0, 2, "C:") == 0 &&
                 (fullName[2] == '\\' || fullName[2] == '/'),
             context);
  FUZZ_CHECK(fullName.size() <= 128, context);
  std::vector<std::string> components(1);
  for (char c : fullName.substr(3)) {
    FUZZ_CHECK(!(c >= 'a' && c <= 'z'), context);
    FUZZ_CHECK(static_cast<unsigned char>(c) >= 0x20, context);
    if (c == '\\' || c == '/') {
      components.emplace_back();
    } else {
      components.back() += c;
    }
  }
  for (const std::string& component : components) {
    const std::size_t dot = component.find('.');
    const std::string base = component.substr(0, dot);
    FUZZ_CHECK(base.size() <= 8, context + ": component " + Escaped(component));
    if (dot != std::string::npos) {
      FUZZ_CHECK(dot > 0, context + ": component " + Escaped(component));
      const std::string extension = component.substr(dot + 1);
      FUZZ_CHECK(extension.size() <= 3 && extension.find('.') == std::string::npos,
                 context + ": component " + Escaped(component));
    }
  }
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellix;
  using namespace pellix::fuzz;
  BuildTree();
  const std::string name(reinterpret_cast<const char*>(data), size);
  {
    platform::ScopedSystemCalls scoped;
    platform::systemCalls.currentDirectory = FixedCurrentDirectory;
    try {
      const std::string fullName = NormalizeFileName(name).written();
      CheckShape(fullName, name);
      const std::string again = NormalizeFileName(fullName).written();
      FUZZ_CHECK(again == fullName,
                 Escaped(name) + " gave " + Escaped(fullName) + ", then " + Escaped(again));
    } catch (const RuntimeError& error) {
      FUZZ_CHECK(error.number() == 64 || error.number() == 68,
                 "error " + std::to_string(error.number()) + " for " + Escaped(name));
    }
  }
  // Device names start programs or open terminals: not something to do with random input.
  if (IsDeviceName(name)) return 0;
  platform::ScopedSystemCalls scoped;
  platform::systemCalls.open = CountedOpen;
  platform::systemCalls.close = CountedClose;
  descriptorsOpen = 0;
  try {
    OpenInput("I", 1, name);
  } catch (const RuntimeError& error) {
    const int n = error.number();
    FUZZ_CHECK(n == 52 || n == 53 || n == 64 || n == 68 || n == 70 || n == 75 || n == 76,
               "error " + std::to_string(n) + " opening " + Escaped(name));
  }
  CloseAll();
  FUZZ_CHECK(descriptorsOpen == 0, std::to_string(descriptorsOpen) + " descriptors left open");
  return 0;
}
