// Finding the verse file a command line names.
#include "author/verse_path.h"

#include <algorithm>

#include "author/attempt.h"
#include "runtime/file_names.h"
#include "runtime/file_replace.h"
#include "runtime/frame.h"
#include "runtime/text_input.h"
#include "runtime/text_output.h"
#include "versefile/verse_file.h"

namespace pellix::author {
namespace {

std::string ErrorText(ErrorCode code) {
  return MessageText(static_cast<std::uint16_t>(code));
}

}  // namespace

// An empty folder or "." gives the name alone, so names found in the current folder stay relative;
// a folder that already ends in '/' gets no second slash, so "/" and "x" give "/x".
std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

// Examples: "a/b" gives "a", "/x" gives "/", and "x" with no slash gives ".".
std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// Everything after the last slash; "a/" gives an empty name.
std::string NamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// A path that is not there as written, found as the daily program finds the names on its way:
// each component that is missing matched ignoring case. The last one may stay missing, for a
// file still to make; unchanged when a folder on the way cannot be found.
std::string FoundIgnoringCase(const std::string& written) {
  PathInfo asWritten;
  // A path that exists in any form, or that cannot be described at all, is returned as written;
  // only a missing path is searched component by component.
  if (Attempt([&] { asWritten = DescribePath(written); }) || asWritten.kind != PathKind::kMissing) {
    return written;
  }
  // An absolute path keeps its leading slash, and `start` begins after it.
  std::string found = written.starts_with('/') ? "/" : "";
  std::size_t start = found.size();
  // The `<=` lets the last component run, with `slash` clamped to the size: "a/b" gives "a" (start
  // 2), then "b" with `last` true (start 4), which ends the loop.
  while (start <= written.size()) {
    const std::size_t slash = std::min(written.find('/', start), written.size());
    const std::string component = written.substr(start, slash - start);
    const bool last = slash == written.size();
    start = slash + 1;
    // Empty components from doubled or trailing slashes are dropped, so "a//b" is rebuilt as
    // "a/b".
    if (component.empty()) continue;
    const std::string folder = found.empty() ? "." : found;
    std::string name = component;
    PathInfo info;
    // "." and "..", and components already there as written, keep their spelling; only a missing
    // one is looked up in its folder.
    if (component != "." && component != ".." &&
        !Attempt([&] { info = DescribePath(JoinPath(found, component)); }) &&
        info.kind == PathKind::kMissing) {
      std::optional<std::string> entry;
      // A failed lookup or no match gives up and returns the path unchanged, except for the last
      // component, which keeps its written spelling so that a file still to make can be named.
      if (Attempt([&] { entry = FindFolderEntry(folder, component); }) || !entry) {
        if (!last) return written;
      } else {
        name = *entry;
      }
    }
    found = found.empty() ? name : JoinPath(found, name);
  }
  // An empty written path, or one of slashes only past the root, leaves nothing built and comes
  // back unchanged.
  return found.empty() ? written : found;
}

}  // namespace

std::optional<VerseFile> FindVerseFile(const std::optional<std::string>& given, bool mayBeMissing,
                                       std::string& failure) {
  const std::string path = given ? FoundIgnoringCase(*given) : std::string(".");
  VerseFile file;
  PathInfo info;
  // Any failure to describe the path, not only a missing path, is reported with the run-time's
  // message text.
  if (auto error = Attempt([&] { info = DescribePath(path); })) {
    failure = path + ": " + ErrorText(*error);
    return std::nullopt;
  }
  if (info.kind == PathKind::kFolder) {
    std::optional<std::string> name;
    if (auto error = Attempt([&] { name = FindFolderEntry(path, verse_file::kFileName); })) {
      failure = path + ": " + ErrorText(*error);
      return std::nullopt;
    }
    // With no path given, the folder is "." and JoinPath drops it, so messages name the bare file.
    const std::string folder = given ? path : ".";
    file.shown = JoinPath(folder, name.value_or(std::string(verse_file::kFileName)));
    file.path = JoinPath(path, name.value_or(std::string(verse_file::kFileName)));
    file.exists = name.has_value();
    if (given) file.typedFolder = *given;
    // An entry that was found but cannot be described counts as not a regular file.
    if (file.exists && Attempt([&] { info = DescribePath(file.path); }))
      info.kind = PathKind::kOther;
    if (file.exists && info.kind != PathKind::kFile) {
      failure = file.shown + ": not a regular file";
      return std::nullopt;
    }
  } else if (info.kind == PathKind::kFile) {
    file.path = file.shown = path;
    file.exists = true;
  } else if (info.kind == PathKind::kOther) {
    failure = path + ": not a regular file";
    return std::nullopt;
  } else {
    // Only a name the verse file may have, in a folder that is there, is a file still to make.
    std::string upper = NamePart(path);
    // ASCII upper-casing: only a to z change, so the comparison with kFileName ignores the case of
    // those letters only.
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    PathInfo folder;
    const bool folderThere = !Attempt([&] { folder = DescribePath(FolderPart(path)); }) &&
                             folder.kind == PathKind::kFolder;
    // All three must hold: a missing file allowed, the verse file's name, and a folder that exists
    // (a failure to describe it counts as absent).
    if (!mayBeMissing || upper != verse_file::kFileName || !folderThere) {
      failure = path + ": " + ErrorText(ErrorCode::kFileNotFound);
      return std::nullopt;
    }
    file.path = file.shown = path;
  }
  // When the typed path names the file itself, typedFolder is the folder part of what was typed;
  // "docs/pelltext.dat" gives "docs", and a bare name gives ".".
  if (given && info.kind != PathKind::kFolder) {
    std::string upper = NamePart(path);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (upper == verse_file::kFileName) file.typedFolder = FolderPart(*given);
  }
  // A folder that holds no verse file reaches this point with `exists` false.
  if (!file.exists && !mayBeMissing) {
    failure = file.shown + ": " + ErrorText(ErrorCode::kFileNotFound);
    return std::nullopt;
  }
  return file;
}

// Examples: "PELLTEXT.DAT" gives "PELLTEXT.BAK" and "notes.txt" gives "notes.bak"; a leading dot
// is not taken as an extension, and a name with no lower-case letters gets ".BAK".
std::string BackupName(const std::string& hostPath) {
  const std::string name = NamePart(hostPath);
  const std::size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const bool lower =
      std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
      std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string backup = stem + (lower ? ".bak" : ".BAK");
  // A file already named like its backup, such as "X.BAK", gets a second extension, "X.BAK.BAK",
  // so the two never coincide.
  if (backup == name) backup = name + (lower ? ".bak" : ".BAK");
  std::optional<std::string> existing;
  // An existing entry of the same length keeps its own spelling of the case, so the old backup is
  // replaced rather than a second one made beside it.
  if (!Attempt([&] { existing = FindFolderEntry(FolderPart(hostPath), backup); }) && existing &&
      existing->size() == backup.size()) {
    backup = *existing;
  }
  return backup;
}

std::string FolderNameTrouble(const std::string& typedFolder, const std::string& realFolder) {
  // pellix2 upper-cases its command tail, ends it with a separator and adds the file's name.
  std::string name = typedFolder;
  for (char& c : name) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  if (!name.ends_with('\\') && !name.ends_with('/')) name += '\\';
  name += verse_file::kFileName;
  std::string found;
  // A failure here means the name rules refuse the built name, and its message is the answer.
  if (auto error = Attempt([&] { found = HostPathOf(name); })) return ErrorText(*error);
  std::string foundFolder;
  // If the found folder cannot be resolved, the unresolved folder is named in the message.
  if (Attempt([&] { foundFolder = RealPath(FolderPart(found)); }) || foundFolder != realFolder) {
    return "the name leads to " + (foundFolder.empty() ? FolderPart(found) : foundFolder);
  }
  return {};
}

}  // namespace pellix::author
