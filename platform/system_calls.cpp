// The real entries of the system-call table: the only lines of platform/ that call the host.
#include "platform/system_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace pellix::platform {
namespace {

// Each System* entry below passes its arguments straight to the call it stands for and answers as
// that call does, leaving errno as the call set it.
int SystemOpen(const char* path, int flags) {
  return ::open(path, flags);
}

long SystemRead(int descriptor, void* buffer, std::size_t count) {
  return ::read(descriptor, buffer, count);
}

// May write fewer bytes than asked; WriteAllBytes below loops over this entry through the table
// until all are out.
long SystemWrite(int descriptor, const void* buffer, std::size_t count) {
  return ::write(descriptor, buffer, count);
}

int SystemClose(int descriptor) {
  return ::close(descriptor);
}

// Only the kind of file is passed back; on a failed fstat *type is untouched and errno is fstat's.
int SystemFileType(int descriptor, FileType* type) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return -1;
  *type = FileTypeOfMode(status.st_mode);
  return 0;
}

// lstat answers for the entry itself, so for a symbolic link it gives the link's owner, not its
// target's.
int SystemEntryOwner(const char* path, uid_t* owner) {
  struct stat status {};
  if (::lstat(path, &status) != 0) return -1;
  *owner = status.st_uid;
  return 0;
}

uid_t SystemGeteuid() {
  return ::geteuid();
}

int SystemFcntl(int descriptor, int command, int argument) {
  return ::fcntl(descriptor, command, argument);
}

int SystemPipe2(int ends[2], int flags) {
  return ::pipe2(ends, flags);
}

int SystemIsatty(int descriptor) {
  return ::isatty(descriptor);
}

// The names of an opened directory's entries other than "." and ".."; closes it.
int ReadNames(DIR* directory, std::vector<std::string>* names) {
  // Starts empty; when a read fails partway, the names read so far stay in the list and -1 is
  // answered.
  names->clear();
  // readdir answers null both at the end and on an error; only a zero errno before the call tells
  // the two apart.
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(std::move(name));
    // Zeroed again so that when readdir next answers null, any errno seen is that call's own.
    errno = 0;
  }
  // Kept before closedir, which may set errno itself; restored below so the caller sees readdir's
  // error.
  int error = errno;
  ::closedir(directory);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

int SystemListDirectory(const char* path, std::vector<std::string>* names) {
  DIR* directory = ::opendir(path);
  if (directory == nullptr) return -1;
  return ReadNames(directory, names);
}

int SystemCurrentDirectory(std::string* path) {
  // A path longer than PATH_MAX bytes makes getcwd fail with ERANGE, and -1 is answered.
  std::string buffer(PATH_MAX, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return -1;
  // getcwd leaves a terminated string in the buffer; cutting at the first NUL turns a buffer
  // holding "/tmp" into a 4-character path.
  buffer.resize(buffer.find('\0'));
  *path = std::move(buffer);
  return 0;
}

off_t SystemLseek(int descriptor, off_t offset, int whence) {
  return ::lseek(descriptor, offset, whence);
}

int SystemStat(const char* path, struct stat* status) {
  return ::stat(path, status);
}

int SystemFstat(int descriptor, struct stat* status) {
  return ::fstat(descriptor, status);
}

int SystemAccess(const char* path, int mode) {
  return ::access(path, mode);
}

int SystemRealpath(const char* path, std::string* resolved) {
  // With a null buffer realpath allocates the answer with malloc; it is copied into resolved and
  // then freed.
  char* answer = ::realpath(path, nullptr);
  if (answer == nullptr) return -1;
  *resolved = answer;
  std::free(answer);
  return 0;
}

int SystemFchmod(int descriptor, mode_t mode) {
  return ::fchmod(descriptor, mode);
}

int SystemFchown(int descriptor, uid_t owner, gid_t group) {
  return ::fchown(descriptor, owner, group);
}

int SystemFsync(int descriptor) {
  return ::fsync(descriptor);
}

int SystemRename(const char* from, const char* to) {
  return ::rename(from, to);
}

int SystemLink(const char* existing, const char* name) {
  return ::link(existing, name);
}

mode_t SystemUmask(mode_t mask) {
  return ::umask(mask);
}

// Unlike most entries, this answers the error number itself (0 on success) and does not report
// through errno.
int SystemPosixSpawnp(pid_t* child, const char* file, const posix_spawn_file_actions_t* actions,
                      const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  return ::posix_spawnp(child, file, actions, attributes, argv, envp);
}

pid_t SystemWaitpid(pid_t child, int* status, int options) {
  return ::waitpid(child, status, options);
}

int SystemKill(pid_t process, int signalNumber) {
  return ::kill(process, signalNumber);
}

// The pointer is into the environment itself; EnvironmentValue copies it into a string before
// using it.
const char* SystemGetenv(const char* name) {
  return std::getenv(name);
}

int SystemSigaction(int signalNumber, const struct sigaction* action, struct sigaction* previous) {
  return ::sigaction(signalNumber, action, previous);
}

int SystemSigprocmask(int how, const sigset_t* set, sigset_t* previous) {
  return ::sigprocmask(how, set, previous);
}

int SystemRaise(int signalNumber) {
  return ::raise(signalNumber);
}

// atexit answers nonzero on failure rather than -1 with errno.
int SystemAtexit(void (*routine)()) {
  return std::atexit(routine);
}

int SystemClockGettime(clockid_t clock, timespec* now) {
  return ::clock_gettime(clock, now);
}

tm* SystemLocaltimeR(const time_t* moment, tm* local) {
  ::tzset();  // TZ is read afresh, as localtime_r alone need not do
  // Answers null when the moment cannot be expressed as a local time.
  return ::localtime_r(moment, local);
}

// After an interruption, remaining holds the time not yet slept; SleepMilliseconds passes one
// timespec as both arguments, so a retry sleeps only the rest.
int SystemNanosleep(const timespec* wanted, timespec* remaining) {
  return ::nanosleep(wanted, remaining);
}

// A timeout of -1 waits without limit and 0 answers at once; the answer counts the descriptors
// with events.
int SystemPoll(pollfd* descriptors, nfds_t count, int timeoutMs) {
  return ::poll(descriptors, count, timeoutMs);
}

int SystemTcgetattr(int descriptor, termios* mode) {
  return ::tcgetattr(descriptor, mode);
}

int SystemTcsetattr(int descriptor, int when, const termios* mode) {
  return ::tcsetattr(descriptor, when, mode);
}

int SystemTcflush(int descriptor, int queue) {
  return ::tcflush(descriptor, queue);
}

pid_t SystemTcgetpgrp(int descriptor) {
  return ::tcgetpgrp(descriptor);
}

pid_t SystemGetpgrp() {
  return ::getpgrp();
}

int SystemWindowSize(int descriptor, winsize* size) {
  // Fills the window's rows and columns for a terminal descriptor; fails on anything else.
  return ::ioctl(descriptor, TIOCGWINSZ, size);
}

int SystemOpenat(int folder, const char* name, int flags, mode_t mode) {
  return ::openat(folder, name, flags, mode);
}

int SystemFstatat(int folder, const char* name, struct stat* status, int flags) {
  return ::fstatat(folder, name, status, flags);
}

int SystemFlock(int descriptor, int operation) {
  return ::flock(descriptor, operation);
}

int SystemRenameat(int fromFolder, const char* from, int toFolder, const char* to) {
  return ::renameat(fromFolder, from, toFolder, to);
}

int SystemLinkat(int fromFolder, const char* from, int toFolder, const char* to, int flags) {
  return ::linkat(fromFolder, from, toFolder, to, flags);
}

int SystemUnlinkat(int folder, const char* name, int flags) {
  return ::unlinkat(folder, name, flags);
}

int SystemListFolderAt(int folder, std::vector<std::string>* names) {
  // A descriptor of its own, since closedir in ReadNames closes what fdopendir was given and the
  // caller's folder must stay open; O_CLOEXEC keeps it from spawned children.
  const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (own < 0) return -1;
  DIR* directory = ::fdopendir(own);
  if (directory == nullptr) {
    // fdopendir failed without taking own, so it is closed here, with errno kept across the close.
    const int error = errno;
    ::close(own);
    errno = error;
    return -1;
  }
  return ReadNames(directory, names);
}

// With size 0, flistxattr answers the bytes the name list needs, so a caller can size its buffer
// first.
long SystemFlistxattr(int descriptor, char* names, std::size_t size) {
  return ::flistxattr(descriptor, names, size);
}

long SystemFgetxattr(int descriptor, const char* name, void* value, std::size_t size) {
  return ::fgetxattr(descriptor, name, value, size);
}

int SystemFsetxattr(int descriptor, const char* name, const void* value, std::size_t size,
                    int flags) {
  return ::fsetxattr(descriptor, name, value, size, flags);
}

// May answer fewer bytes than count, so a caller wanting exactly count must check the answer.
long SystemGetrandom(void* buffer, std::size_t count, unsigned flags) {
  return ::getrandom(buffer, count, flags);
}

int SystemSigpending(sigset_t* pending) {
  return ::sigpending(pending);
}

int SystemSetgroups(std::size_t count, const gid_t* groups) {
  return ::setgroups(count, groups);
}

int SystemSetresgid(gid_t real, gid_t effective, gid_t saved) {
  return ::setresgid(real, effective, saved);
}

int SystemSetresuid(uid_t real, uid_t effective, uid_t saved) {
  return ::setresuid(real, effective, saved);
}

}  // namespace

// Designated initializers must follow the member order of SystemCalls; an entry left out here
// would be a null pointer in the table.
SystemCalls RealSystemCalls() {
  return {
      .open = SystemOpen,
      .read = SystemRead,
      .write = SystemWrite,
      .close = SystemClose,
      .fileType = SystemFileType,
      .fcntl = SystemFcntl,
      .pipe2 = SystemPipe2,
      .isatty = SystemIsatty,
      .listDirectory = SystemListDirectory,
      .currentDirectory = SystemCurrentDirectory,
      .lseek = SystemLseek,
      .stat = SystemStat,
      .fstat = SystemFstat,
      .access = SystemAccess,
      .realpath = SystemRealpath,
      .fchmod = SystemFchmod,
      .fchown = SystemFchown,
      .fsync = SystemFsync,
      .rename = SystemRename,
      .link = SystemLink,
      .umask = SystemUmask,
      .entryOwner = SystemEntryOwner,
      .geteuid = SystemGeteuid,
      .posixSpawnp = SystemPosixSpawnp,
      .waitpid = SystemWaitpid,
      .kill = SystemKill,
      .getenv = SystemGetenv,
      .sigaction = SystemSigaction,
      .sigprocmask = SystemSigprocmask,
      .raise = SystemRaise,
      .atexit = SystemAtexit,
      .clockGettime = SystemClockGettime,
      .localtimeR = SystemLocaltimeR,
      .nanosleep = SystemNanosleep,
      .poll = SystemPoll,
      .tcgetattr = SystemTcgetattr,
      .tcsetattr = SystemTcsetattr,
      .tcflush = SystemTcflush,
      .tcgetpgrp = SystemTcgetpgrp,
      .getpgrp = SystemGetpgrp,
      .windowSize = SystemWindowSize,
      .openat = SystemOpenat,
      .fstatat = SystemFstatat,
      .flock = SystemFlock,
      .renameat = SystemRenameat,
      .linkat = SystemLinkat,
      .unlinkat = SystemUnlinkat,
      .listFolderAt = SystemListFolderAt,
      .flistxattr = SystemFlistxattr,
      .fgetxattr = SystemFgetxattr,
      .fsetxattr = SystemFsetxattr,
      .getrandom = SystemGetrandom,
      .sigpending = SystemSigpending,
      .setgroups = SystemSetgroups,
      .setresgid = SystemSetresgid,
      .setresuid = SystemSetresuid,
  };
}

// Every entry is read from this table at the moment of each call, so a test's change to one takes
// effect at the next call.
SystemCalls systemCalls = RealSystemCalls();

// Tested in this order; symbolic links, sockets and block devices all come out as kOther.
FileType FileTypeOfMode(mode_t mode) {
  if (S_ISREG(mode)) return FileType::kRegular;
  if (S_ISDIR(mode)) return FileType::kDirectory;
  if (S_ISCHR(mode)) return FileType::kCharacterDevice;
  if (S_ISFIFO(mode)) return FileType::kPipe;
  return FileType::kOther;
}

int WriteAllBytes(int descriptor, std::string_view bytes) {
  // Example: 10 bytes where the first write takes 4 leave 6, which the next pass writes from the
  // advanced view.
  while (!bytes.empty()) {
    const long written =
        RetryInterrupted([&] { return systemCalls.write(descriptor, bytes.data(), bytes.size()); });
    // errno is still the failed write's, since RetryInterrupted returns at once on anything but
    // EINTR.
    if (written < 0) return errno;
    if (written == 0) return EIO;  // no progress: never spin on it
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

}  // namespace pellix::platform
