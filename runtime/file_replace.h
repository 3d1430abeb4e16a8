// Whole text files by their host paths: their facts, their bytes, and changing them safely, whole
// or not at all, one writer at a time. For programs that take real paths rather than DOS-style
// names.
// Failures are run-time errors, as for every support operation; which errno means which error
// is told by ErrorForSystemAnswer (SystemStep::kWholeFile).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/byte_source.h"
#include "runtime/frame.h"

namespace pellix {

namespace platform {
struct Stamp;
struct ReplaceRequest;
struct ReplaceAnswer;
}  // namespace platform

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

// Stop signals (interrupt, terminate, hang-up, quit) held back while a change is made, so that
// a change is never cut off between two of its steps: each step asks whether one came, and the
// change ends there, whole or not at all. One that came is dropped when the hold ends.
class StopSignalsHeld {
 public:
  StopSignalsHeld();
  ~StopSignalsHeld();
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
};
bool StopSignalCame();

// A write past the file-size limit, or to a pipe no one reads, fails as a write instead of
// ending the process.
void IgnoreFileSizeAndPipeSignals();

// Run by the superuser, works from now on with the user and group of the folder's owner, or, in
// a folder of the superuser's, of the owner of the entry `name` itself (a link is not followed)
// when that is another user: nothing is then done there that this owner could not do. Nothing
// changes for anyone else. Failures are run-time errors.
void WorkAsOwnerOf(const std::string& hostFolder, const std::string& name);

// The step of a replacement that failed.
enum class ReplaceStep {
  kNone,
  kFolder,        // no new file could be made in the folder
  kOwner,         // its owner, group or mode could not be kept
  kAttribute,     // an extended attribute could not be kept
  kWrite,         // the new file could not be written
  kChanged,       // the file changed since it was read (or appeared, for a new one)
  kBackup,        // the next backup could not be prepared
  kRename,        // the new file could not be put in place
  kBackupRename,  // the new file is in place; the old backup could not be replaced
  kInterrupted,   // a stop signal came before the new file was in place
};

// What a replacement did.
struct ReplaceOutcome {
  ReplaceStep step = ReplaceStep::kNone;
  ErrorCode error = ErrorCode::kPathFileAccessError;  // the failure as a run-time error
  bool tooLarge = false;                              // a write passed the file-size limit
  std::string attribute;                              // the attribute that could not be kept
  bool replaced = false;                              // the new file is in place
  bool interrupted = false;                           // a stop signal came after it was in place
};

// One file of a folder, every step made through the folder opened once, so that nothing swapped
// in between two steps can redirect one: reading, the lock shared by every writer of the folder,
// and replacing the file whole. Temporary files are named `temporaryPrefix` and 12 random
// letters and digits.
class FolderFile {
 public:
  // Opens the folder; failures are run-time errors.
  FolderFile(const std::string& hostFolder, std::string name, std::string temporaryPrefix);
  ~FolderFile();
  FolderFile(const FolderFile&) = delete;
  FolderFile& operator=(const FolderFile&) = delete;

  // Takes the folder's writer lock, waiting for it at most `waitMs`.
  enum class Lock { kTaken, kBusy, kInterrupted };
  Lock TakeLock(int waitMs);

  // Temporary files of this naming in the folder; under the lock they belong to no live writer.
  std::vector<std::string> Leftovers() const;
  void RemoveLeftovers();

  // Opens the file once it has been still for 200 ms (a file just changed may be in the middle
  // of being saved), at most 2 s, reading nothing: its bytes are then read a block at a time
  // with ReadAt. A file that is no regular file is a run-time error.
  enum class Read { kRead, kMissing, kKeepsChanging };
  Read Open();
  // The size of the file opened.
  std::uint64_t Size() const;
  // Up to `room` bytes from `offset`; 0 at the end. Failures are run-time errors.
  std::size_t ReadAt(std::uint64_t offset, char* into, std::size_t room);
  // The file is still as it was when opened.
  bool Unchanged() const;

  // Puts `bytes` in place of the file read (or of none, when it was missing), keeping its owner,
  // group, mode and extended attributes, and the old file as `backupName` when not empty.
  ReplaceOutcome Replace(std::string_view bytes, const std::string& backupName);
  // The same, the new bytes read from `source` as they are written; a failure to read them is
  // a failure at kWrite, told as its run-time error.
  ReplaceOutcome Replace(ByteSource& source, const std::string& backupName);

 private:
  // Runs `replace` with the request for this file and tells its answer as an outcome.
  ReplaceOutcome Replaced(
      const std::function<platform::ReplaceAnswer(const platform::ReplaceRequest&)>& replace,
      const std::string& backupName, const std::optional<ErrorCode>& readError);

  int folder_ = -1;
  int file_ = -1;  // the file as read; -1 when missing
  // Where the next read of file_ starts, when known: reading on from there needs no seek.
  std::optional<std::uint64_t> position_;
  std::string name_;
  std::string prefix_;
  std::unique_ptr<platform::Stamp> read_;
};

}  // namespace pellix
