// The one door to the host: every call that platform/ makes to the system goes through the
// table `systemCalls`, so that a test can make any of them fail, stall or answer otherwise in
// one line ("the next open fails with EACCES", "fstat says a pipe", "the child will not die",
// "the terminal answers late"). ScopedSystemCalls puts the table back when the test ends.
//
// Each entry answers as the call it stands for: a result, or -1 with errno set (posix_spawnp
// returns its error number, localtime_r a null pointer). The real entries (system_calls.cpp)
// are the only lines of platform/ that call the system; filling in signal sets and spawn
// attributes elsewhere is bookkeeping in our own memory, not a call to the host.
#pragma once

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <termios.h>
#include <time.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files.h"

namespace pellix::platform {

struct SystemCalls {
  // Files and descriptors.
  int (*open)(const char* path, int flags);
  long (*read)(int descriptor, void* buffer, std::size_t count);
  long (*write)(int descriptor, const void* buffer, std::size_t count);
  int (*close)(int descriptor);
  // fstat, told as the kind of file.
  int (*fileType)(int descriptor, FileType* type);
  // fcntl with an int argument (F_GETFL, F_SETFL).
  int (*fcntl)(int descriptor, int command, int argument);
  int (*pipe2)(int ends[2], int flags);
  int (*isatty)(int descriptor);
  // opendir and readdir: the names of a directory's entries other than "." and "..", in the
  // order the system gives.
  int (*listDirectory)(const char* path, std::vector<std::string>* names);
  // getcwd.
  int (*currentDirectory)(std::string* path);
  // lseek.
  off_t (*lseek)(int descriptor, off_t offset, int whence);

  // Whole files by path: their facts, and replacing one safely.
  int (*stat)(const char* path, struct stat* status);
  int (*fstat)(int descriptor, struct stat* status);
  int (*access)(const char* path, int mode);
  // realpath, the resolved path given in `resolved`.
  int (*realpath)(const char* path, std::string* resolved);
  int (*fchmod)(int descriptor, mode_t mode);
  int (*fchown)(int descriptor, uid_t owner, gid_t group);
  int (*fsync)(int descriptor);
  int (*rename)(const char* from, const char* to);
  int (*link)(const char* existing, const char* name);
  // umask: sets the file creation mask and answers the one it replaces.
  mode_t (*umask)(mode_t mask);
  // lstat, told as the user who owns the entry itself (a link is not followed).
  int (*entryOwner)(const char* path, uid_t* owner);
  uid_t (*geteuid)();

  // Processes and the environment.
  int (*posixSpawnp)(pid_t* child, const char* file, const posix_spawn_file_actions_t* actions,
                     const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]);
  pid_t (*waitpid)(pid_t child, int* status, int options);
  int (*kill)(pid_t process, int signalNumber);
  const char* (*getenv)(const char* name);

  // Signals and the end of the process.
  int (*sigaction)(int signalNumber, const struct sigaction* action, struct sigaction* previous);
  int (*sigprocmask)(int how, const sigset_t* set, sigset_t* previous);
  int (*raise)(int signalNumber);
  int (*atexit)(void (*routine)());

  // Time. clock_gettime and localtime_r are what faketime and TZ act on; localtime_r reads TZ
  // afresh on every call.
  int (*clockGettime)(clockid_t clock, timespec* now);
  tm* (*localtimeR)(const time_t* moment, tm* local);
  int (*nanosleep)(const timespec* wanted, timespec* remaining);
  int (*poll)(pollfd* descriptors, nfds_t count, int timeoutMs);

  // The terminal.
  int (*tcgetattr)(int descriptor, termios* mode);
  int (*tcsetattr)(int descriptor, int when, const termios* mode);
  int (*tcflush)(int descriptor, int queue);
  pid_t (*tcgetpgrp)(int descriptor);
  pid_t (*getpgrp)();
  // ioctl TIOCGWINSZ.
  int (*windowSize)(int descriptor, winsize* size);

  // Changing a file through its opened folder (kept together, at the end of the table).
  int (*openat)(int folder, const char* name, int flags, mode_t mode);
  // fstatat; `flags` as fstatat's (AT_SYMLINK_NOFOLLOW).
  int (*fstatat)(int folder, const char* name, struct stat* status, int flags);
  int (*flock)(int descriptor, int operation);
  int (*renameat)(int fromFolder, const char* from, int toFolder, const char* to);
  int (*linkat)(int fromFolder, const char* from, int toFolder, const char* to, int flags);
  int (*unlinkat)(int folder, const char* name, int flags);
  // The names of an opened folder's entries other than "." and "..".
  int (*listFolderAt)(int folder, std::vector<std::string>* names);
  // flistxattr, fgetxattr and fsetxattr: a file's extended attributes.
  long (*flistxattr)(int descriptor, char* names, std::size_t size);
  long (*fgetxattr)(int descriptor, const char* name, void* value, std::size_t size);
  int (*fsetxattr)(int descriptor, const char* name, const void* value, std::size_t size,
                   int flags);
  // getrandom: bytes for names nobody can guess.
  long (*getrandom)(void* buffer, std::size_t count, unsigned flags);
  int (*sigpending)(sigset_t* pending);
  int (*setgroups)(std::size_t count, const gid_t* groups);
  int (*setresgid)(gid_t real, gid_t effective, gid_t saved);
  int (*setresuid)(uid_t real, uid_t effective, uid_t saved);
};

extern SystemCalls systemCalls;
// The table as the process starts with it.
SystemCalls RealSystemCalls();

// Restores the table it found when it ends; a test changes entries of `systemCalls` meanwhile.
class ScopedSystemCalls {
 public:
  ScopedSystemCalls() : saved_(systemCalls) {}
  ~ScopedSystemCalls() { systemCalls = saved_; }
  ScopedSystemCalls(const ScopedSystemCalls&) = delete;
  ScopedSystemCalls& operator=(const ScopedSystemCalls&) = delete;

 private:
  SystemCalls saved_;
};

// Repeats a call that a signal interrupted before it did anything (-1 with EINTR), as every such
// call of platform/ wants; answers the first answer that is not that.
template <class Call>
auto RetryInterrupted(Call call) {
  for (;;) {
    auto answer = call();
    if (!(answer < 0 && errno == EINTR)) return answer;
  }
}

// A descriptor this process holds: closed through the table when it goes, unless handed on
// with Release, so that no way out of an opening path can leave it open.
class OwnedDescriptor {
 public:
  OwnedDescriptor() = default;
  explicit OwnedDescriptor(int descriptor) : descriptor_(descriptor) {}
  OwnedDescriptor(OwnedDescriptor&& other) noexcept : descriptor_(other.Release()) {}
  OwnedDescriptor& operator=(OwnedDescriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      descriptor_ = other.Release();
    }
    return *this;
  }
  ~OwnedDescriptor() { Reset(); }

  int get() const { return descriptor_; }
  int Release() { return std::exchange(descriptor_, -1); }
  // Closing fails only for a descriptor that was never ours; nobody could use the answer.
  void Reset() {
    if (descriptor_ >= 0) systemCalls.close(std::exchange(descriptor_, -1));
  }

 private:
  int descriptor_ = -1;
};

// The kind of file that a mode of stat tells.
FileType FileTypeOfMode(mode_t mode);

// Every byte of `bytes` through the table's write: a short write is continued, an interrupted
// one repeated. Answers 0, or the errno of the write that failed.
int WriteAllBytes(int descriptor, std::string_view bytes);

}  // namespace pellix::platform
