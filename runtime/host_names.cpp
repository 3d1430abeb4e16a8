// Finding a full name on the host, component by component, so that PELLTEXT.DAT finds
// pelltext.dat and DOCUMENT.S finds Documents.
#include <algorithm>
#include <cerrno>

#include "platform/files.h"
#include "runtime/ascii.h"
#include "runtime/file_names.h"
#include "runtime/frame.h"
#include "runtime/system_answer.h"

namespace pellix {
namespace {

std::string JoinHostPath(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (path.empty() || path.back() != '/') path += '/';
  path += name;
  return path;
}

// Whether an entry can be taken without a doubt: it belongs to the running user or to root.
// An entry that cannot be asked counts as a stranger's.
bool OwnedByUs(const std::string& directory, const std::string& name) {
  const platform::EntryOwnerAnswer answer = platform::EntryOwner(JoinHostPath(directory, name));
  return answer.error == 0 && (answer.owner == 0 || answer.owner == platform::RunningUser());
}

// The host entry that a component stands for: exactly its written form, else one that matches
// it ignoring case, else one whose 8.3 name it is; among several, the first in byte order. In a
// shared folder anyone can make a twin that matches before ours (VERSES beside verses), so an
// entry of another user is taken only when no entry of ours or root's matches in any way.
const std::string* MatchEntry(std::vector<std::string>& names, const std::string& written,
                              const std::string& directory) {
  std::sort(names.begin(), names.end());
  const std::string upper = AsciiUpper(written);
  const auto matchesIn = [&](int way, const std::string& name) {
    switch (way) {
      case 0:
        return name == written;
      case 1:
        return AsciiUpper(name) == upper;
      default:
        return ShortName(name) == upper;
    }
  };
  const std::string* stranger = nullptr;
  for (int way = 0; way < 3; ++way) {
    for (const std::string& name : names) {
      if (!matchesIn(way, name)) continue;
      if (OwnedByUs(directory, name)) return &name;
      if (stranger == nullptr) stranger = &name;
    }
  }
  return stranger;
}

// The working directory's folders as the host names them: those the name was built from, or
// for a name typed from the root, read now; none when the host cannot tell.
std::vector<std::string> WorkingFolders(const FullName& fullName) {
  if (fullName.workingDirectory()) return *fullName.workingDirectory();
  const platform::WorkingDirectory working = platform::CurrentDirectory();
  if (working.error != 0) return {};
  return HostComponents(working.path);
}

}  // namespace

std::string HostPath(const FullName& fullName) {
  const std::vector<NameComponent>& components = fullName.components();
  const std::vector<std::string> working = WorkingFolders(fullName);
  std::string hostPath = "/";
  // As far as the name follows the working directory as it is written, it is the working
  // directory itself (or one of the folders above it): matching the written forms again could
  // find a sibling of the same short form.
  std::size_t depth = 0;
  bool following = true;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const NameComponent& component = components[i];
    const bool last = i + 1 == components.size();
    if (component.written.empty()) {
      // A doubled separator means what it means to the host; a final one names a directory.
      following = false;
      if (last) hostPath = JoinHostPath(hostPath, "");
      continue;
    }
    if (following && depth < working.size() && component.written == WrittenForm(working[depth])) {
      hostPath = JoinHostPath(hostPath, working[depth++]);
      continue;
    }
    following = false;
    platform::DirectoryListing listing = platform::ListDirectory(hostPath);
    if (listing.error != 0) {
      // A directory that may be searched but not read still finds an exact name.
      if (listing.error == EACCES) {
        hostPath = JoinHostPath(hostPath, component.written);
        continue;
      }
      RaiseSystemError(listing.error, SystemStep::kDirectory);
    }
    const std::string* match = MatchEntry(listing.names, component.written, hostPath);
    if (match == nullptr && !last) RaiseSystemError(ENOENT, SystemStep::kDirectory);
    hostPath = JoinHostPath(hostPath, match != nullptr ? *match : component.written);
  }
  return hostPath;
}

std::string HostPathOf(std::string_view name) {
  if (name.empty()) RaiseError(ErrorCode::kBadFileNameOrNumber);
  if (DeviceName(name)) RaiseError(ErrorCode::kBadFileName);
  return HostPath(FileNameToOpen(name));
}

std::optional<std::string> FindFolderEntry(const std::string& hostFolder, std::string_view name) {
  platform::DirectoryListing listing = platform::ListDirectory(hostFolder);
  if (listing.error != 0) RaiseSystemError(listing.error, SystemStep::kDirectory);
  const std::string* match = MatchEntry(listing.names, std::string(name), hostFolder);
  if (match == nullptr) return std::nullopt;
  return *match;
}

}  // namespace pellix
