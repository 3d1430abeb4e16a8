// DOS-style file names: the 8.3 rules of one component, the full name (C:\DIR\NAME.EXT) that a
// name typed by a user stands for, built from the working directory for a relative name
// (file_names.cpp), and the host path that a full name is found as (host_names.cpp).
// A full name keeps, beside each component's written form, the host name it came from: the
// real name of a folder of the working directory, or the text typed for it, so that finding it
// on the host never has to work the written form back out.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix {

// A full name holds at most this many characters, drive included.
inline constexpr std::size_t kPathLimit = 128;

// One component of a full name.
struct NameComponent {
  char separator = '\\';  // as written in front of it
  std::string written;    // its 8.3 form, upper case
  std::string typed;      // the text typed for it, as typed; empty for a working folder
  std::optional<std::string> workingFolder;  // the host name of a folder of the working directory
};

class FullName {
 public:
  // C:\DIR\NAME.EXT: the form every message, rule and limit uses.
  std::string written() const;
  // The components from the root on; an empty last one stands for a final separator.
  const std::vector<NameComponent>& components() const { return components_; }
  // The working directory's folders as the host names them, when the name was built from it.
  const std::optional<std::vector<std::string>>& workingDirectory() const {
    return workingDirectory_;
  }

 private:
  friend FullName NormalizeFileName(std::string_view name);
  std::vector<NameComponent> components_;
  std::optional<std::vector<std::string>> workingDirectory_;
};

// The full name that a name stands for; raises 64 for a name the rules refuse or one longer
// than kPathLimit, 68 for another drive or a working directory the host cannot tell.
FullName NormalizeFileName(std::string_view name);

// The device that a name opens (KYBD, SCRN, CONS, COM1, COM2, LPT1, LPT2, LPT3, PIPE), when its
// first five characters are one of them and a colon.
std::optional<std::string_view> DeviceName(std::string_view name);

// The full name of a file to open: NormalizeFileName, and a wildcard in its last component is
// no name (64).
FullName FileNameToOpen(std::string_view name);

// The host path of a full name, found component by component: exactly the name, else one that
// matches it ignoring case, else one whose 8.3 name it is. A directory on the way that cannot
// be found raises 76; the last component, when no entry matches, is passed on as written, so
// that the open reports it missing.
std::string HostPath(const FullName& fullName);

// The host path that opening the name would open: its full name found on the host, raising the
// run-time errors that opening it raises on the way there. A device name names no file: 64.
std::string HostPathOf(std::string_view name);

// The entry of a host folder that a name finds, as opening finds each component.
std::optional<std::string> FindFolderEntry(const std::string& hostFolder, std::string_view name);

// The name a host entry has under the 8.3 rules; empty when it has none.
std::string ShortName(std::string_view hostName);

// A folder of the working directory as a full name writes it: its 8.3 form, every folder having
// one.
std::string WrittenForm(std::string_view hostName);

// The folders of a host path from "/", without empty ones.
std::vector<std::string> HostComponents(std::string_view path);

}  // namespace pellix
