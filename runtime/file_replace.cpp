// Whole text files by their host paths, and changing one file of a folder through the folder.
#include "runtime/file_replace.h"

#include <algorithm>
#include <cerrno>

#include "platform/file_replace.h"
#include "runtime/frame.h"
#include "runtime/system_answer.h"

namespace pellix {
namespace {

// Never returns: the errno is turned into a run-time error through ErrorForSystemAnswer at the
// whole-file step, as every failure in this file is.
[[noreturn]] void RaiseFileError(int error) {
  RaiseError(ErrorForSystemAnswer(error, SystemStep::kWholeFile));
}

// Clock values here are in nanoseconds, so kMs is one millisecond (1,000,000 ns): kStillFor is 200
// ms and kStillWithin 2 s.
constexpr std::int64_t kMs = 1000000;
constexpr std::int64_t kStillFor = 200 * kMs;
constexpr std::int64_t kStillWithin = 2000 * kMs;
constexpr std::size_t kRandomLetters = 12;

// Changed in the last 200 ms, or dated in the future.
bool RecentlyChanged(const platform::Stamp& stamp) {
  // Takes the later of the modification and status-change times. With now at 10,000 ms and latest
  // at 9,850 ms, 150 < 200, so the file counts as recent; at 9,700 ms it does not.
  const std::int64_t now = platform::WallClockNs();
  const std::int64_t latest = std::max(stamp.modifiedNs, stamp.changedNs);
  return latest > now || now - latest < kStillFor;
}

// Only names made of the exact prefix followed by exactly 12 ASCII letters or digits match. With
// prefix "T", "Tab12cd34ef56" matches, while "Tab12" and "Tab12cd34ef5-" do not.
bool IsLeftoverName(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix) || name.size() != prefix.size() + kRandomLetters) return false;
  name.remove_prefix(prefix.size());
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

// The platform's kTemporary step becomes kFolder; a value outside the listed cases falls back to
// kWrite.
ReplaceStep StepOf(platform::ReplaceStep step) {
  switch (step) {
    case platform::ReplaceStep::kNone:
      return ReplaceStep::kNone;
    case platform::ReplaceStep::kTemporary:
      return ReplaceStep::kFolder;
    case platform::ReplaceStep::kOwner:
      return ReplaceStep::kOwner;
    case platform::ReplaceStep::kAttribute:
      return ReplaceStep::kAttribute;
    case platform::ReplaceStep::kWrite:
      return ReplaceStep::kWrite;
    case platform::ReplaceStep::kChanged:
      return ReplaceStep::kChanged;
    case platform::ReplaceStep::kBackup:
      return ReplaceStep::kBackup;
    case platform::ReplaceStep::kRename:
      return ReplaceStep::kRename;
    case platform::ReplaceStep::kBackupRename:
      return ReplaceStep::kBackupRename;
    case platform::ReplaceStep::kInterrupted:
      return ReplaceStep::kInterrupted;
  }
  return ReplaceStep::kWrite;
}

}  // namespace

// A path that names nothing gives the default info (kMissing, not writable) rather than an error.
// Anything that is neither a regular file nor a directory becomes kOther.
PathInfo DescribePath(const std::string& hostPath) {
  const platform::PathFacts facts = platform::FactsOf(hostPath);
  PathInfo info;
  if (facts.error == ENOENT) return info;
  if (facts.error != 0) RaiseFileError(facts.error);
  switch (facts.type) {
    case platform::FileType::kRegular:
      info.kind = PathKind::kFile;
      break;
    case platform::FileType::kDirectory:
      info.kind = PathKind::kFolder;
      break;
    default:
      info.kind = PathKind::kOther;
  }
  info.writable = facts.writable;
  return info;
}

std::string RealPath(const std::string& hostPath) {
  platform::ResolvedPath resolved = platform::Resolve(hostPath);
  if (resolved.error != 0) RaiseFileError(resolved.error);
  return resolved.path;
}

// The path's facts are checked before any byte is read, so a directory or any other non-regular
// file raises the path/file access error without being opened.
std::string ReadWholeFile(const std::string& hostPath) {
  // A device or a FIFO reached through a path is no text file, and reading it may never end.
  const platform::PathFacts facts = platform::FactsOf(hostPath);
  if (facts.error != 0) RaiseFileError(facts.error);
  if (facts.type == platform::FileType::kDirectory) RaiseError(ErrorCode::kPathFileAccessError);
  if (facts.type != platform::FileType::kRegular) RaiseError(ErrorCode::kPathFileAccessError);
  platform::WholeFile file = platform::ReadWholeFile(hostPath);
  if (file.error != 0) RaiseFileError(file.error);
  return std::move(file.bytes);
}

// Holds for the lifetime of the object; the destructor releases the hold, so the scope of a
// StopSignalsHeld is the span of the change.
StopSignalsHeld::StopSignalsHeld() {
  platform::HoldStopSignals();
}

StopSignalsHeld::~StopSignalsHeld() {
  platform::ReleaseStopSignals();
}

bool StopSignalCame() {
  return platform::StopSignalPending();
}

void IgnoreFileSizeAndPipeSignals() {
  platform::IgnoreFileSizeAndPipeSignals();
}

// The folder is looked at through one descriptor, and it is closed before any stamp error is
// raised so that the descriptor never leaks. When the entry cannot be stamped, for example because
// it is missing, the folder's owner stands. An owner of 0 after both looks changes nothing.
void WorkAsOwnerOf(const std::string& hostFolder, const std::string& name) {
  if (platform::EffectiveUser() != 0) return;
  const platform::Opened folder = platform::OpenFolder(hostFolder);
  if (folder.error != 0) RaiseFileError(folder.error);
  platform::Stamp owner = platform::StampOf(folder.descriptor);
  if (owner.error == 0 && owner.owner == 0) {
    const platform::Stamp entry = platform::StampAt(folder.descriptor, name, false);
    if (entry.error == 0) owner = entry;
  }
  platform::CloseDescriptor(folder.descriptor);
  if (owner.error != 0) RaiseFileError(owner.error);
  if (owner.owner == 0) return;
  if (int error = platform::TakeIds(owner.owner, owner.group); error != 0) RaiseFileError(error);
}

// The stamp behind read_ is allocated here, empty until Open records one. A folder that cannot be
// opened raises before folder_ is set, so folder_ stays -1.
FolderFile::FolderFile(const std::string& hostFolder, std::string name, std::string temporaryPrefix)
    : name_(std::move(name)),
      prefix_(std::move(temporaryPrefix)),
      read_(std::make_unique<platform::Stamp>()) {
  const platform::Opened folder = platform::OpenFolder(hostFolder);
  if (folder.error != 0) RaiseFileError(folder.error);
  folder_ = folder.descriptor;
}

FolderFile::~FolderFile() {
  platform::CloseDescriptor(file_);
  // Closing the folder lets go of the lock.
  platform::CloseDescriptor(folder_);
}

// Polls the lock every 20 ms against a monotonic deadline. EWOULDBLOCK means another writer holds
// it, and any other error is raised. A pending stop signal is checked before the deadline, so it
// wins over kBusy. With waitMs 0 the lock is tried exactly once.
FolderFile::Lock FolderFile::TakeLock(int waitMs) {
  const std::int64_t deadline = platform::MonotonicNs() + waitMs * kMs;
  for (;;) {
    const int error = platform::TryLock(folder_);
    if (error == 0) return Lock::kTaken;
    if (error != EWOULDBLOCK) RaiseFileError(error);
    if (platform::StopSignalPending()) return Lock::kInterrupted;
    if (platform::MonotonicNs() >= deadline) return Lock::kBusy;
    platform::Pause(20);
  }
}

std::vector<std::string> FolderFile::Leftovers() const {
  std::vector<std::string> names;
  if (int error = platform::ListFolder(folder_, &names); error != 0) RaiseFileError(error);
  // Names that do not fit the temporary naming are dropped, and the rest are sorted so the list
  // comes back in a fixed order.
  std::erase_if(names, [&](const std::string& name) { return !IsLeftoverName(name, prefix_); });
  std::sort(names.begin(), names.end());
  return names;
}

void FolderFile::RemoveLeftovers() {
  for (const std::string& name : Leftovers()) {
    // ENOENT is tolerated: an entry already gone counts as removed.
    if (int error = platform::RemoveInFolder(folder_, name); error != 0 && error != ENOENT) {
      RaiseFileError(error);
    }
  }
}

// The 2 s deadline runs from the call. A file opened before is closed first, so Open can be called
// again to read afresh. A missing file gives kMissing with file_ at -1.
FolderFile::Read FolderFile::Open() {
  const std::int64_t deadline = platform::MonotonicNs() + kStillWithin;
  platform::CloseDescriptor(file_);
  file_ = -1;
  const platform::Opened opened = platform::OpenInFolder(folder_, name_);
  if (opened.error == ENOENT) return Read::kMissing;
  if (opened.error != 0) RaiseFileError(opened.error);
  file_ = opened.descriptor;
  position_ = 0;
  platform::Stamp stamp = platform::StampOf(file_);
  if (stamp.error != 0) RaiseFileError(stamp.error);
  // A device or a FIFO reached through a name is no text file, and reading it may never end.
  if (stamp.type != platform::FileType::kRegular) RaiseError(ErrorCode::kPathFileAccessError);
  // Still for 200 ms, watched from now, unless it was already still before.
  std::int64_t stillSince = platform::MonotonicNs();
  // The loop ends once the file's own times are 200 ms old, or once 200 ms pass with no stamp
  // change seen. Each change restarts the watch. A file rewritten every 100 ms keeps restarting it
  // until the deadline and gives kKeepsChanging, with read_ left unchanged.
  while (RecentlyChanged(stamp) && platform::MonotonicNs() - stillSince < kStillFor) {
    if (platform::MonotonicNs() >= deadline) return Read::kKeepsChanging;
    platform::Pause(20);
    const platform::Stamp now = platform::StampOf(file_);
    if (now.error != 0) RaiseFileError(now.error);
    if (now != stamp) {
      stamp = now;
      stillSince = platform::MonotonicNs();
    }
  }
  *read_ = stamp;
  return Read::kRead;
}

// The size is the one recorded in the stamp at Open, not a fresh look.
std::uint64_t FolderFile::Size() const {
  return static_cast<std::uint64_t>(read_->size);
}

std::size_t FolderFile::ReadAt(std::uint64_t offset, char* into, std::size_t room) {
  auto* buffer = reinterpret_cast<unsigned char*>(into);
  // The channel reads block after block: each read goes on where the last one ended.
  const platform::ReadAnswer answer = position_ == offset
                                          ? platform::Read(file_, buffer, room)
                                          : platform::ReadAt(file_, offset, buffer, room);
  // Cleared before the error check: after a failed read the position is unknown, so the next read
  // seeks.
  position_.reset();
  if (answer.error != 0) RaiseFileError(answer.error);
  position_ = offset + answer.count;
  return answer.count;
}

// Compares a fresh stamp of the same descriptor with the one recorded at Open, using the platform
// stamp's equality.
bool FolderFile::Unchanged() const {
  return platform::StampOf(file_) == *read_;
}

ReplaceOutcome FolderFile::Replace(std::string_view bytes, const std::string& backupName) {
  return Replaced(
      [&](const platform::ReplaceRequest& request) {
        return platform::ReplaceInFolder(request, bytes);
      },
      backupName, std::nullopt);
}

ReplaceOutcome FolderFile::Replace(ByteSource& source, const std::string& backupName) {
  std::optional<ErrorCode> readError;
  // The source is read under RunProtected, so a run-time error does not unwind through the
  // platform's replacement. It is recorded, and -1 tells the platform that reading failed.
  const platform::NextBytes next = [&](char* into, std::size_t room) -> long {
    std::size_t got = 0;
    const Ending ending = RunProtected([&] { got = source.Read(into, room); });
    if (ending.IsError()) {
      readError = static_cast<ErrorCode>(ending.error);
      return -1;
    }
    return static_cast<long>(got);
  };
  return Replaced(
      [&](const platform::ReplaceRequest& request) {
        return platform::ReplaceInFolder(request, next);
      },
      backupName, readError);
}

// Replaced receives readError by reference, so a failure recorded while replace runs is seen
// afterwards.
ReplaceOutcome FolderFile::Replaced(
    const std::function<platform::ReplaceAnswer(const platform::ReplaceRequest&)>& replace,
    const std::string& backupName, const std::optional<ErrorCode>& readError) {
  platform::ReplaceRequest request;
  request.folder = folder_;
  request.name = name_;
  request.old = file_;
  request.read = *read_;
  request.backupName = backupName;
  request.temporaryPrefix = prefix_;
  const platform::ReplaceAnswer answer = replace(request);
  ReplaceOutcome outcome;
  outcome.step = StepOf(answer.step);
  outcome.replaced = answer.replaced;
  outcome.interrupted = answer.interrupted;
  outcome.attribute = answer.attribute;
  if (answer.error != 0) {
    outcome.error = ErrorForSystemAnswer(answer.error, SystemStep::kWholeFile);
    // EFBIG is the write that passed the file-size limit, so it also sets tooLarge.
    outcome.tooLarge = answer.error == EFBIG;
  }
  // Set after the platform's answer, so a failure to read the new bytes is reported instead of the
  // write failure it caused.
  if (readError) outcome.error = *readError;
  return outcome;
}

}  // namespace pellix
