// The host side of replacing a text file safely, and of the whole-file reads and facts that go
// with it: a temporary file in the same folder, written, synced and renamed over the old one,
// the old one kept as a backup, owner, mode and extended attributes kept; a file's facts; a
// file's whole bytes.
//
// Everything here answers with host facts (errno, bytes, modes); which run-time error an answer
// means is decided by the run-time library. Every system call goes through the one table of
// platform/system_calls.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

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

// ============================================================================================
// Changing a file through its opened folder: once the folder is opened, no step looks a path up
// again, so that nothing swapped in between steps can redirect one.
// ============================================================================================

struct Opened {
  int descriptor = -1;
  int error = 0;  // errno when nothing was opened
};
// The folder itself, for reading its entries and for the steps below.
Opened OpenFolder(const std::string& hostPath);
// An entry of the folder for reading (links followed): never created, never waited for.
Opened OpenInFolder(int folder, const std::string& name);
void CloseDescriptor(int descriptor);

// An exclusive advisory lock on the descriptor, if it can be had at once: 0, EWOULDBLOCK when
// another holds it, else the errno.
int TryLock(int descriptor);

// What tells one state of a file from another.
struct Stamp {
  int error = 0;  // errno of the look-up; ENOENT when nothing is there
  FileType type = FileType::kOther;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::int64_t size = 0;
  std::int64_t modifiedNs = 0;  // since the epoch
  std::int64_t changedNs = 0;
  unsigned owner = 0;
  unsigned group = 0;
  bool operator==(const Stamp&) const = default;
};
Stamp StampOf(int descriptor);
// The entry itself when `followLinks` is false.
Stamp StampAt(int folder, const std::string& name, bool followLinks);

// The entries of the opened folder; errno or 0.
int ListFolder(int folder, std::vector<std::string>* names);
// Removes an entry of the folder; errno or 0.
int RemoveInFolder(int folder, const std::string& name);

// Nanoseconds since the epoch, and on the monotonic clock; a pause.
std::int64_t WallClockNs();
std::int64_t MonotonicNs();
void Pause(int milliseconds);

// SIGINT, SIGTERM, SIGHUP and SIGQUIT held back while a change is made, so that it is never
// cut off between two steps; each step asks whether one came. Released, a held signal that came
// is dropped: the change already told what happened.
void HoldStopSignals();
bool StopSignalPending();
void ReleaseStopSignals();
// A write past the file-size limit or to a closed pipe fails with its errno instead of ending
// the process.
void IgnoreFileSizeAndPipeSignals();

// Works from now on with these ids only (the supplementary groups too): 0 or the errno.
int TakeIds(unsigned user, unsigned group);
unsigned EffectiveUser();

// The step of a replacement that failed, and why.
enum class ReplaceStep {
  kNone,
  kTemporary,     // no new file could be made in the folder
  kOwner,         // its owner, group or mode could not be set
  kAttribute,     // an extended attribute could not be copied (`attribute` names it)
  kWrite,         // writing or syncing it failed
  kChanged,       // the file is not the one read any more
  kBackup,        // the next backup could not be prepared
  kRename,        // the new file could not be put in place
  kBackupRename,  // the new file is in place, the old backup could not be replaced
  kInterrupted,   // a stop signal came before the new file was in place
};
struct ReplaceAnswer {
  ReplaceStep step = ReplaceStep::kNone;
  int error = 0;
  std::string attribute;
  bool replaced = false;     // the new file is in place
  bool interrupted = false;  // a stop signal came (with the new file in place)
};

struct ReplaceRequest {
  int folder = -1;
  std::string name;
  // The file as read: owner, group, mode and extended attributes are copied from it, and it
  // must still be what `read` says just before the new one takes its place. -1 to create one.
  int old = -1;
  Stamp read;
  std::string backupName;       // empty: no backup
  std::string temporaryPrefix;  // the leading part of every temporary name
};

// Puts `bytes` in place of the entry. The new file and the next backup (a second link to the
// old file) are made under temporary names first; the new file is renamed into place, and only
// then the old backup replaced. Unless the answer says `replaced`, the entry and the old backup
// are as they were; no temporary file is left in either case. A new file is never put over one
// that appeared meanwhile. The folder is synced at the end.
ReplaceAnswer ReplaceInFolder(const ReplaceRequest& request, std::string_view bytes);

// The new file's bytes a block at a time: up to `room` bytes into `into`, 0 at the end, -1 when
// they cannot be had (the replacement then fails at kWrite with EIO).
using NextBytes = std::function<long(char* into, std::size_t room)>;
// The same, the bytes drawn from `next` as they are written.
ReplaceAnswer ReplaceInFolder(const ReplaceRequest& request, const NextBytes& next);

// The permission bits a new file gets: 0666 less the process's file creation mask.
unsigned NewFileMode();

}  // namespace pellix::platform
