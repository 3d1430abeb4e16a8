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

// How an entry matches a component, best first; kNone for an entry that does not.
enum class Match {
  kTypedExactly,
  kTypedIgnoringCase,
  kWrittenExactly,
  kWrittenIgnoringCase,
  kShortName,
  kNone
};

Match MatchOf(const std::string& name, const NameComponent& component) {
  if (name == component.typed) return Match::kTypedExactly;
  const std::string upper = AsciiUpper(name);
  if (!component.typed.empty() && upper == AsciiUpper(component.typed)) {
    return Match::kTypedIgnoringCase;
  }
  if (name == component.written) return Match::kWrittenExactly;
  if (upper == component.written) return Match::kWrittenIgnoringCase;
  if (ShortName(name) == component.written) return Match::kShortName;
  return Match::kNone;
}

// The host entry that a component stands for. The entries that may match are those whose name
// is its written form exactly, or ignoring case, or whose 8.3 name it is. In a shared folder
// anyone can make a twin that matches before ours (VERSES beside verses), so an entry of
// another user is taken only when no entry of ours or root's matches. Among those left, the
// entry named exactly as typed is taken, then one named so ignoring case, so that of two
// folders sharing a short form the one typed in full is the one read; then `preferred` (the
// folder of the working directory that the name follows, when it does), then the written form
// exactly, ignoring case, the short form; among equals, the first in byte order.
const std::string* MatchEntry(std::vector<std::string>& names, const NameComponent& component,
                              const std::string& directory, const std::string* preferred) {
  std::sort(names.begin(), names.end());
  struct Candidate {
    Match match;
    const std::string* name;
  };
  std::vector<Candidate> ours;
  std::vector<Candidate> strangers;
  for (const std::string& name : names) {
    const Match match = MatchOf(name, component);
    if (match == Match::kNone) continue;
    (OwnedByUs(directory, name) ? ours : strangers).push_back({match, &name});
  }
  const std::vector<Candidate>& left = ours.empty() ? strangers : ours;
  const auto best = [&](auto isWanted) -> const std::string* {
    const Candidate* found = nullptr;
    for (const Candidate& candidate : left) {
      if (isWanted(candidate.match) && (found == nullptr || candidate.match < found->match)) {
        found = &candidate;
      }
    }
    return found != nullptr ? found->name : nullptr;
  };
  if (const std::string* typed = best([](Match m) { return m <= Match::kTypedIgnoringCase; })) {
    return typed;
  }
  if (preferred != nullptr) return preferred;
  return best([](Match m) { return m != Match::kNone; });
}

// The working directory's folders as the host names them: those the name was built from, or
// for a name typed from the root, read now; none when the host cannot tell.
std::vector<std::string> WorkingFolders(const FullName& fullName) {
  if (fullName.workingDirectory()) return *fullName.workingDirectory();
  const platform::WorkingDirectory working = platform::CurrentDirectory();
  if (working.error != 0) return {};
  return HostComponents(working.path);
}

// The entry of a host folder that a typed component names (`workingFolder` when the name follows
// the working directory there); for the last component with no entry, the written form, so
// that the open reports it missing.
std::string FindEntry(const std::string& hostFolder, const NameComponent& component,
                      const std::string* workingFolder, bool last) {
  if (workingFolder != nullptr && *workingFolder == component.typed) return *workingFolder;
  platform::DirectoryListing listing = platform::ListDirectory(hostFolder);
  if (listing.error != 0) {
    if (workingFolder != nullptr) return *workingFolder;
    // A directory that may be searched but not read still finds an exact name.
    if (listing.error == EACCES) return component.written;
    RaiseSystemError(listing.error, SystemStep::kDirectory);
  }
  const std::string* match = MatchEntry(listing.names, component, hostFolder, workingFolder);
  if (match != nullptr) return *match;
  if (!last) RaiseSystemError(ENOENT, SystemStep::kDirectory);
  return component.written;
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
    if (component.workingFolder) {
      // A folder of the working directory the name was built from is that folder.
      hostPath = JoinHostPath(hostPath, *component.workingFolder);
      ++depth;
      continue;
    }
    const std::string* workingFolder = nullptr;
    if (following && depth < working.size() && component.written == WrittenForm(working[depth])) {
      workingFolder = &working[depth];
    }
    const std::string entry = FindEntry(hostPath, component, workingFolder, last);
    following = workingFolder != nullptr && entry == *workingFolder;
    if (following) ++depth;
    hostPath = JoinHostPath(hostPath, entry);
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
  NameComponent component;
  component.written = AsciiUpper(name);
  component.typed = std::string(name);
  const std::string* match = MatchEntry(listing.names, component, hostFolder, nullptr);
  if (match == nullptr) return std::nullopt;
  return *match;
}

}  // namespace pellix
