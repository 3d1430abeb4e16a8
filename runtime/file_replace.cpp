// Whole text files by their host paths.
#include "runtime/file_replace.h"

#include <cerrno>

#include "platform/file_replace.h"
#include "runtime/frame.h"
#include "runtime/system_answer.h"

namespace pellix {
namespace {

ReplaceFailure lastFailure = ReplaceFailure::kNone;

[[noreturn]] void RaiseFileError(int error) {
  RaiseError(ErrorForSystemAnswer(error, SystemStep::kWholeFile));
}

}  // namespace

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

void ReplaceFileContents(const std::string& hostPath, std::string_view bytes,
                         const std::string& backupPath, std::string_view oldBytes) {
  lastFailure = ReplaceFailure::kNone;
  const platform::PathFacts keep = platform::FactsOf(hostPath);
  if (keep.error != 0 && keep.error != ENOENT) RaiseFileError(keep.error);
  const platform::ReplaceAnswer answer =
      platform::ReplaceFile(hostPath, bytes, keep, backupPath, oldBytes);
  switch (answer.step) {
    case platform::ReplaceStep::kNone:
      return;
    case platform::ReplaceStep::kTemporary:
      lastFailure = ReplaceFailure::kFolder;
      break;
    case platform::ReplaceStep::kWrite:
    case platform::ReplaceStep::kSync:
      lastFailure = ReplaceFailure::kWrite;
      break;
    case platform::ReplaceStep::kOwner:
      lastFailure = ReplaceFailure::kOwner;
      break;
    case platform::ReplaceStep::kBackup:
      lastFailure = ReplaceFailure::kBackup;
      break;
    case platform::ReplaceStep::kRename:
      lastFailure = ReplaceFailure::kRename;
      break;
  }
  RaiseFileError(answer.error);
}

ReplaceFailure LastReplaceFailure() {
  return lastFailure;
}

}  // namespace pellix
