// Whole text files by their host paths: their facts, their bytes, and replacing them safely (a
// temporary file in the same folder, synced and renamed over the old one, the old one kept as a
// backup, owner and mode kept). For programs that take real paths rather than DOS-style names.
// Failures are run-time errors, as for every support operation; which errno means which error
// is told by ErrorForSystemAnswer (SystemStep::kWholeFile).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellix {

enum class PathKind { kMissing, kFile, kFolder, kOther };

struct PathInfo {
  PathKind kind = PathKind::kMissing;
  bool writable = false;  // the running user may change it
};

// What is at a path (symbolic links followed). A path that cannot be looked at, other than one
// that names nothing, is a run-time error.
PathInfo DescribePath(const std::string& hostPath);

// The absolute path without symbolic links, so that a file is replaced where it really lies.
std::string RealPath(const std::string& hostPath);

// The whole bytes of a regular file.
std::string ReadWholeFile(const std::string& hostPath);

// Puts `bytes` in place of the file, keeping its owner and mode and keeping `oldBytes` as
// `backupPath` first (none when empty); creates the file when nothing is there, with the mode a
// new file gets. Nothing has changed when it raises an error.
void ReplaceFileContents(const std::string& hostPath, std::string_view bytes,
                         const std::string& backupPath, std::string_view oldBytes);

// Which step of the last failed replacement failed, for the message.
enum class ReplaceFailure { kNone, kFolder, kWrite, kOwner, kBackup, kRename };
ReplaceFailure LastReplaceFailure();

}  // namespace pellix
