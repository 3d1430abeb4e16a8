// The host side of replacing a text file safely, and of the whole-file reads and facts that go
// with it: a temporary file in the same folder, written, synced and renamed over the old one,
// the old one kept as a backup, owner and mode kept; a file's facts; a file's whole bytes; bytes
// in memory opened as an input source.
//
// Everything here answers with host facts (errno, bytes, modes); which run-time error an answer
// means is decided by the run-time library. Every system call goes through the one table of
// platform/system_calls.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace pellix::platform {

struct PathFacts {
  int error = 0;  // errno of the look-up; ENOENT when nothing is there
  FileType type = FileType::kOther;
  unsigned mode = 0;  // permission bits
  unsigned owner = 0;
  unsigned group = 0;
  bool writable = false;  // the running user may write to it (write bits set, and access agrees)
};
// Follows symbolic links.
PathFacts FactsOf(const std::string& hostPath);

struct ResolvedPath {
  std::string path;  // absolute, without symbolic links
  int error = 0;
};
ResolvedPath Resolve(const std::string& hostPath);

struct WholeFile {
  std::string bytes;
  int error = 0;
};
WholeFile ReadWholeFile(const std::string& hostPath);

// Bytes in memory as a regular file open for reading from its start.
OpenedInput OpenMemoryFile(std::string_view bytes);

// Where the next read of a descriptor starts; -1 with errno.
std::int64_t ReadOffset(int descriptor);

// The step of a replacement that failed, and why.
enum class ReplaceStep { kNone, kTemporary, kWrite, kSync, kOwner, kBackup, kRename };
struct ReplaceAnswer {
  ReplaceStep step = ReplaceStep::kNone;
  int error = 0;
};

// Puts `bytes` in place of the file at `hostPath` (or creates it, when `keep` says nothing is
// there): a temporary file in the same folder with the owner and mode of `keep`, synced, then
// renamed over it; with a backup path, the old bytes are first kept there the same way. The
// folder is synced at the end. On any failure nothing but temporary files (removed again) has
// been made, and the file is as it was; a new file is never put over one that appeared meanwhile.
ReplaceAnswer ReplaceFile(const std::string& hostPath, std::string_view bytes,
                          const PathFacts& keep, const std::string& backupPath,
                          std::string_view oldBytes);

// The permission bits a new file gets: 0666 less the process's file creation mask.
unsigned NewFileMode();

}  // namespace pellix::platform
