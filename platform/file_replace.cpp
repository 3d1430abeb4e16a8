// Replacing a text file safely, whole-file reads and file facts, on POSIX.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <iterator>
#include <optional>
#include <vector>

#include "platform/system_calls.h"

namespace pellix::platform {
namespace {

std::int64_t Nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1000000000 + time.tv_nsec;
}

Stamp StampFrom(const struct stat& status) {
  Stamp stamp;
  stamp.type = FileTypeOfMode(status.st_mode);
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  stamp.modifiedNs = Nanoseconds(status.st_mtim);
  stamp.changedNs = Nanoseconds(status.st_ctim);
  stamp.owner = status.st_uid;
  stamp.group = status.st_gid;
  return stamp;
}

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t StopSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kStopSignals) sigaddset(&set, signalNumber);
  return set;
}

// A name that no one can guess, made with O_EXCL: the descriptor, or the errno.
Opened CreateTemporary(int folder, const std::string& prefix, std::string& name) {
  static constexpr char kLetters[] =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    unsigned char random[12];
    if (systemCalls.getrandom(random, sizeof random, 0) != static_cast<long>(sizeof random)) {
      return {.error = errno != 0 ? errno : EIO};
    }
    name = prefix;
    for (unsigned char byte : random) name += kLetters[byte % (sizeof kLetters - 1)];
    const int descriptor = systemCalls.openat(
        folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor >= 0) return {.descriptor = descriptor};
    if (errno != EEXIST) return {.error = errno};
  }
  return {.error = EEXIST};
}

// Every extended attribute of `from` (POSIX ACLs among them) set on `to`; 0, or the errno with
// the attribute's name.
int CopyAttributes(int from, int to, std::string& failed) {
  long size = systemCalls.flistxattr(from, nullptr, 0);
  if (size < 0) return errno == ENOTSUP ? 0 : errno;
  std::vector<char> names(static_cast<std::size_t>(size) + 1);
  size = systemCalls.flistxattr(from, names.data(), names.size() - 1);
  if (size < 0) return errno;
  std::vector<char> value;
  for (std::size_t at = 0; at < static_cast<std::size_t>(size);) {
    const std::string name(names.data() + at);
    at += name.size() + 1;
    if (name.empty()) continue;
    failed = name;
    long length = systemCalls.fgetxattr(from, name.c_str(), nullptr, 0);
    if (length < 0) return errno;
    value.resize(static_cast<std::size_t>(length) + 1);
    length = systemCalls.fgetxattr(from, name.c_str(), value.data(), value.size() - 1);
    if (length < 0) return errno;
    if (systemCalls.fsetxattr(to, name.c_str(), value.data(), static_cast<std::size_t>(length),
                              0) != 0) {
      return errno;
    }
  }
  failed.clear();
  return 0;
}

// Writes the bytes in pieces as they come, asking between them whether a stop signal came.
ReplaceStep WriteInPieces(int descriptor, const NextBytes& next, int& error) {
  constexpr std::size_t kPiece = 1 << 20;
  std::string piece(kPiece, '\0');
  for (;;) {
    if (StopSignalPending()) return ReplaceStep::kInterrupted;
    // A whole piece at a time, however little each call gives.
    std::size_t filled = 0;
    while (filled < kPiece) {
      const long got = next(piece.data() + filled, kPiece - filled);
      if (got < 0) {
        error = EIO;
        return ReplaceStep::kWrite;
      }
      if (got == 0) break;
      filled += static_cast<std::size_t>(got);
    }
    if (filled == 0) return ReplaceStep::kNone;
    error = WriteAllBytes(descriptor, std::string_view(piece).substr(0, filled));
    if (error != 0) return ReplaceStep::kWrite;
    if (filled < kPiece) return ReplaceStep::kNone;
  }
}

}  // namespace

PathFacts FactsOf(const std::string& hostPath) {
  PathFacts facts;
  struct stat status {};
  if (systemCalls.stat(hostPath.c_str(), &status) != 0) {
    facts.error = errno;
    return facts;
  }
  facts.type = FileTypeOfMode(status.st_mode);
  facts.mode = status.st_mode & 07777;
  facts.owner = status.st_uid;
  facts.group = status.st_gid;
  // The superuser may write anything; a file without a write bit is still meant to be kept.
  facts.writable = (facts.mode & 0222) != 0 && systemCalls.access(hostPath.c_str(), W_OK) == 0;
  return facts;
}

ResolvedPath Resolve(const std::string& hostPath) {
  ResolvedPath resolved;
  if (systemCalls.realpath(hostPath.c_str(), &resolved.path) != 0) resolved.error = errno;
  return resolved;
}

WholeFile ReadWholeFile(const std::string& hostPath) {
  WholeFile file;
  OpenedInput input = OpenFile(hostPath);
  if (input.error != 0) {
    file.error = input.error;
    return file;
  }
  unsigned char buffer[65536];
  for (;;) {
    const ReadAnswer answer = Read(input.descriptor, buffer, sizeof buffer);
    if (answer.error != 0) {
      file.error = answer.error;
      file.bytes.clear();
      break;
    }
    if (answer.count == 0) break;
    file.bytes.append(reinterpret_cast<const char*>(buffer), answer.count);
  }
  Close(input);
  return file;
}

Opened OpenFolder(const std::string& hostPath) {
  const int descriptor =
      systemCalls.open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (descriptor < 0) return {.error = errno};
  return {.descriptor = descriptor};
}

Opened OpenInFolder(int folder, const std::string& name) {
  const int descriptor =
      systemCalls.openat(folder, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
  if (descriptor < 0) return {.error = errno};
  return {.descriptor = descriptor};
}

void CloseDescriptor(int descriptor) {
  if (descriptor >= 0) systemCalls.close(descriptor);
}

int TryLock(int descriptor) {
  if (RetryInterrupted([&] { return systemCalls.flock(descriptor, LOCK_EX | LOCK_NB); }) != 0) {
    return errno;
  }
  return 0;
}

Stamp StampOf(int descriptor) {
  struct stat status {};
  if (systemCalls.fstat(descriptor, &status) != 0) return {.error = errno};
  return StampFrom(status);
}

Stamp StampAt(int folder, const std::string& name, bool followLinks) {
  struct stat status {};
  if (systemCalls.fstatat(folder, name.c_str(), &status, followLinks ? 0 : AT_SYMLINK_NOFOLLOW) !=
      0) {
    return {.error = errno};
  }
  return StampFrom(status);
}

int ListFolder(int folder, std::vector<std::string>* names) {
  return systemCalls.listFolderAt(folder, names) == 0 ? 0 : errno;
}

int RemoveInFolder(int folder, const std::string& name) {
  return systemCalls.unlinkat(folder, name.c_str(), 0) == 0 ? 0 : errno;
}

std::int64_t WallClockNs() {
  timespec now{};
  systemCalls.clockGettime(CLOCK_REALTIME, &now);
  return Nanoseconds(now);
}

std::int64_t MonotonicNs() {
  timespec now{};
  systemCalls.clockGettime(CLOCK_MONOTONIC, &now);
  return Nanoseconds(now);
}

void Pause(int milliseconds) {
  const timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  systemCalls.nanosleep(&pause, nullptr);
}

void HoldStopSignals() {
  const sigset_t set = StopSignalSet();
  systemCalls.sigprocmask(SIG_BLOCK, &set, nullptr);
}

bool StopSignalPending() {
  sigset_t pending;
  sigemptyset(&pending);
  if (systemCalls.sigpending(&pending) != 0) return false;
  for (int signalNumber : kStopSignals) {
    if (sigismember(&pending, signalNumber) == 1) return true;
  }
  return false;
}

void ReleaseStopSignals() {
  // A pending signal is dropped by ignoring it while it is let through.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction previous[std::size(kStopSignals)] = {};
  const bool pending = StopSignalPending();
  if (pending) {
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k) {
      systemCalls.sigaction(kStopSignals[k], &ignore, &previous[k]);
    }
  }
  const sigset_t set = StopSignalSet();
  systemCalls.sigprocmask(SIG_UNBLOCK, &set, nullptr);
  if (pending) {
    for (std::size_t k = 0; k < std::size(kStopSignals); ++k) {
      systemCalls.sigaction(kStopSignals[k], &previous[k], nullptr);
    }
  }
}

void IgnoreFileSizeAndPipeSignals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  systemCalls.sigaction(SIGXFSZ, &ignore, nullptr);
  systemCalls.sigaction(SIGPIPE, &ignore, nullptr);
}

int TakeIds(unsigned user, unsigned group) {
  const gid_t groups[] = {group};
  if (systemCalls.setgroups(1, groups) != 0) return errno;
  if (systemCalls.setresgid(group, group, group) != 0) return errno;
  if (systemCalls.setresuid(user, user, user) != 0) return errno;
  return 0;
}

unsigned EffectiveUser() {
  return systemCalls.geteuid();
}

ReplaceAnswer ReplaceInFolder(const ReplaceRequest& request, std::string_view bytes) {
  return ReplaceInFolder(request, [&](char* into, std::size_t room) -> long {
    const std::size_t count = bytes.copy(into, room);
    bytes.remove_prefix(count);
    return static_cast<long>(count);
  });
}

namespace {

// A step that did not work: which, and the system's answer (0 when there is none).
struct Failure {
  ReplaceStep step;
  int error;
};
using StepFailure = std::optional<Failure>;

// Owner and group first, since a change of owner clears attributes that depend on it; then the
// mode and every extended attribute (POSIX ACLs among them) of the file that was read.
StepFailure KeepWhatTheFileHad(int old, int descriptor, std::string& attribute) {
  struct stat was {};
  if (systemCalls.fstat(old, &was) != 0) return Failure{ReplaceStep::kOwner, errno};
  struct stat made {};
  if (systemCalls.fstat(descriptor, &made) != 0) return Failure{ReplaceStep::kOwner, errno};
  if ((made.st_uid != was.st_uid || made.st_gid != was.st_gid) &&
      systemCalls.fchown(descriptor, was.st_uid, was.st_gid) != 0) {
    return Failure{ReplaceStep::kOwner, errno};
  }
  if (systemCalls.fchmod(descriptor, was.st_mode & 07777) != 0) {
    return Failure{ReplaceStep::kOwner, errno};
  }
  if (int error = CopyAttributes(old, descriptor, attribute); error != 0) {
    return Failure{ReplaceStep::kAttribute, error};
  }
  return std::nullopt;
}

// The new file under a temporary name `newName` (left empty when none was made): made
// exclusively, given what the old file had (or the mode a new file gets), written, synced and
// closed.
StepFailure WriteNewFile(const ReplaceRequest& request, const NextBytes& next, std::string& newName,
                         std::string& attribute) {
  const Opened made = CreateTemporary(request.folder, request.temporaryPrefix, newName);
  if (made.error != 0) {
    newName.clear();
    return Failure{ReplaceStep::kTemporary, made.error};
  }
  OwnedDescriptor descriptor(made.descriptor);
  if (request.old >= 0) {
    if (StepFailure failed = KeepWhatTheFileHad(request.old, descriptor.get(), attribute)) {
      return failed;
    }
  } else if (systemCalls.fchmod(descriptor.get(), NewFileMode()) != 0) {
    return Failure{ReplaceStep::kOwner, errno};
  }
  int error = 0;
  if (ReplaceStep step = WriteInPieces(descriptor.get(), next, error); step != ReplaceStep::kNone) {
    return Failure{step, error};
  }
  if (systemCalls.fsync(descriptor.get()) != 0) return Failure{ReplaceStep::kWrite, errno};
  if (systemCalls.close(descriptor.Release()) != 0) return Failure{ReplaceStep::kWrite, errno};
  return std::nullopt;
}

// The next backup as a second link to the file that was read, under a temporary name
// `backupName` (left empty when none was made); it must be that very file.
StepFailure LinkBackup(const ReplaceRequest& request, std::string& backupName) {
  const Opened placeholder = CreateTemporary(request.folder, request.temporaryPrefix, backupName);
  if (placeholder.error != 0) {
    backupName.clear();
    return Failure{ReplaceStep::kBackup, placeholder.error};
  }
  systemCalls.close(placeholder.descriptor);
  // linkat will not replace a name: the placeholder only reserved it.
  systemCalls.unlinkat(request.folder, backupName.c_str(), 0);
  if (systemCalls.linkat(request.folder, request.name.c_str(), request.folder, backupName.c_str(),
                         0) != 0) {
    const int linkError = errno;
    backupName.clear();
    return Failure{ReplaceStep::kBackup, linkError};
  }
  const Stamp linked = StampAt(request.folder, backupName, false);
  if (linked.device != request.read.device || linked.inode != request.read.inode) {
    return Failure{ReplaceStep::kChanged, 0};
  }
  return std::nullopt;
}

// The new file takes the entry's name: renamed over the old file, or linked where there was
// none (linkat refuses to replace a file that someone made in the meantime).
StepFailure PutInPlace(const ReplaceRequest& request, const std::string& newName) {
  if (request.old < 0) {
    if (systemCalls.linkat(request.folder, newName.c_str(), request.folder, request.name.c_str(),
                           0) != 0) {
      return Failure{errno == EEXIST ? ReplaceStep::kChanged : ReplaceStep::kRename, errno};
    }
    systemCalls.unlinkat(request.folder, newName.c_str(), 0);
  } else if (systemCalls.renameat(request.folder, newName.c_str(), request.folder,
                                  request.name.c_str()) != 0) {
    return Failure{ReplaceStep::kRename, errno};
  }
  return std::nullopt;
}

}  // namespace

ReplaceAnswer ReplaceInFolder(const ReplaceRequest& request, const NextBytes& next) {
  std::string newName;
  std::string backupName;
  ReplaceAnswer answer;
  // Whatever failed, the temporary names made so far go, and the old files stay as they were.
  auto fail = [&](Failure failure) {
    if (!newName.empty()) systemCalls.unlinkat(request.folder, newName.c_str(), 0);
    if (!backupName.empty()) systemCalls.unlinkat(request.folder, backupName.c_str(), 0);
    answer.step = failure.step;
    answer.error = failure.error;
    return answer;
  };
  const Failure interrupted{ReplaceStep::kInterrupted, EINTR};
  if (StopSignalPending()) return fail(interrupted);
  if (StepFailure failed = WriteNewFile(request, next, newName, answer.attribute)) {
    return fail(*failed);
  }
  if (request.old >= 0) {
    // The file must still be the one read, and the backup a link to that very file.
    if (StampAt(request.folder, request.name, false) != request.read) {
      return fail({ReplaceStep::kChanged, 0});
    }
    if (!request.backupName.empty()) {
      if (StepFailure failed = LinkBackup(request, backupName)) return fail(*failed);
    }
  }
  if (StopSignalPending()) return fail(interrupted);
  if (StepFailure failed = PutInPlace(request, newName)) return fail(*failed);
  newName.clear();
  answer.replaced = true;
  if (!backupName.empty() &&
      systemCalls.renameat(request.folder, backupName.c_str(), request.folder,
                           request.backupName.c_str()) != 0) {
    fail({ReplaceStep::kBackupRename, errno});
  }
  // The rename is made; a folder that cannot be synced loses nothing but the guarantee.
  (void)systemCalls.fsync(request.folder);
  answer.interrupted = StopSignalPending();
  return answer;
}

unsigned NewFileMode() {
  const mode_t mask = systemCalls.umask(022);
  systemCalls.umask(mask);
  return 0666 & ~mask;
}

}  // namespace pellix::platform
