// Files, devices and started programs as sources of input bytes, on POSIX.
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdint>
#include <ctime>

#include "platform/clock.h"
#include "platform/system_calls.h"

extern char** environ;

namespace pellix::platform {
namespace {

// A descriptor opened without waiting (for a FIFO's writer, a line's carrier) and what it is.
struct Described {
  OwnedDescriptor descriptor;
  FileType type = FileType::kOther;
  int error = 0;  // errno when nothing was opened
};

// Opens without waiting and asks what was opened; a descriptor that cannot be asked is not
// kept. Reads wait again, as reads do.
Described OpenAndDescribe(const std::string& hostPath, int flags) {
  Described opened;
  opened.descriptor = OwnedDescriptor(
      RetryInterrupted([&] { return systemCalls.open(hostPath.c_str(), flags | O_NONBLOCK); }));
  if (opened.descriptor.get() < 0 ||
      systemCalls.fileType(opened.descriptor.get(), &opened.type) != 0) {
    opened.error = errno;
  }
  return opened;
}

// Reads on the descriptor wait for data again; false (with errno) when the host refuses.
bool ClearNonBlocking(int descriptor) {
  int flags = systemCalls.fcntl(descriptor, F_GETFL, 0);
  return flags >= 0 && systemCalls.fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) >= 0;
}

// The descriptor handed on to the caller, who closes it with Close.
OpenedInput Opened(Described& opened) {
  return {.descriptor = opened.descriptor.Release(), .type = opened.type};
}

// Waits for the program to end, at most `ms` milliseconds; true when it has ended.
bool EndedWithin(pid_t child, int ms) {
  const std::int64_t deadline = MonotonicMilliseconds() + ms;
  for (;;) {
    const pid_t answer = systemCalls.waitpid(child, nullptr, WNOHANG);
    // Not our child any more (or never reaped by us): nothing left to wait for.
    if (answer == child || (answer < 0 && errno != EINTR)) return true;
    if (MonotonicMilliseconds() >= deadline) return false;
    timespec pause{0, 10 * 1000000L};
    systemCalls.nanosleep(&pause, nullptr);
  }
}

// Spawn attributes and file actions, destroyed however starting ends.
struct SpawnSetting {
  SpawnSetting() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetting() {
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  SpawnSetting(const SpawnSetting&) = delete;
  SpawnSetting& operator=(const SpawnSetting&) = delete;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
};

}  // namespace

// ============================================================================================
// Opening
// ============================================================================================

OpenedInput OpenFile(const std::string& hostPath) {
  Described opened = OpenAndDescribe(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (opened.error != 0) return {.error = opened.error};
  // A FIFO would wait for a writer, a device would never end or never end a line: a name of
  // a file leads to a file or to nothing.
  if (opened.type == FileType::kDirectory) return {.error = EISDIR};
  if (opened.type != FileType::kRegular) return {.error = ENODEV};
  if (!ClearNonBlocking(opened.descriptor.get())) return {.error = errno};
  return Opened(opened);
}

OpenedInput OpenDevice(const std::string& hostPath) {
  // A serial line without a carrier would hold the open forever.
  Described opened = OpenAndDescribe(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (opened.error != 0) return {.error = opened.error};
  if (!ClearNonBlocking(opened.descriptor.get())) return {.error = errno};
  return Opened(opened);
}

OpenedInput StartProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {.error = ENOENT};
  int ends[2];
  if (systemCalls.pipe2(ends, O_CLOEXEC) != 0) return {.error = errno};
  OwnedDescriptor readEnd(ends[0]);
  OwnedDescriptor writeEnd(ends[1]);
  SpawnSetting setting;
  // The child's standard output becomes the write end; dup2 clears close-on-exec on the copy.
  posix_spawn_file_actions_adddup2(&setting.actions, writeEnd.get(), 1);
  // The program starts with the signal actions a shell would give it, not with the ones this
  // process ignores, so that a closed pipe ends it as usual.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&setting.attributes, &defaults);
  posix_spawnattr_setflags(&setting.attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int error = systemCalls.posixSpawnp(&child, argv[0], &setting.actions, &setting.attributes,
                                            argv.data(), environ);
  if (error != 0) return {.error = error};
  return {.descriptor = readEnd.Release(), .processId = child, .type = FileType::kPipe};
}

// ============================================================================================
// Reading and closing
// ============================================================================================

ReadAnswer Read(int descriptor, unsigned char* buffer, std::size_t count) {
  const long got = RetryInterrupted([&] { return systemCalls.read(descriptor, buffer, count); });
  if (got < 0) return {.error = errno};
  return {.count = static_cast<std::size_t>(got)};
}

ReadAnswer ReadAt(int descriptor, std::uint64_t offset, unsigned char* buffer, std::size_t count) {
  if (systemCalls.lseek(descriptor, static_cast<off_t>(offset), SEEK_SET) < 0) {
    return {.error = errno};
  }
  return Read(descriptor, buffer, count);
}

ReadAnswer ReadWithin(int descriptor, unsigned char* buffer, std::size_t count, int timeoutMs) {
  const std::int64_t deadline = MonotonicMilliseconds() + timeoutMs;
  for (;;) {
    const std::int64_t left = deadline - MonotonicMilliseconds();
    if (left <= 0) return {.timedOut = true};
    pollfd entry{descriptor, POLLIN, 0};
    const int ready = systemCalls.poll(&entry, 1, static_cast<int>(left));
    if (ready > 0) return Read(descriptor, buffer, count);
    if (ready == 0) return {.timedOut = true};
    if (errno != EINTR) return {.error = errno};
  }
}

void Close(const OpenedInput& input) {
  if (input.descriptor >= 0) systemCalls.close(input.descriptor);
  if (input.processId > 0) {
    // With the read end closed, whatever the program still writes goes nowhere: a program
    // still running is ended rather than waited for, so the run ends however it behaves.
    // One that will not end when asked is made to.
    if (systemCalls.waitpid(input.processId, nullptr, WNOHANG) == 0) {
      systemCalls.kill(input.processId, SIGTERM);
      if (!EndedWithin(input.processId, kProgramEndGraceMs)) {
        systemCalls.kill(input.processId, SIGKILL);
        RetryInterrupted([&] { return systemCalls.waitpid(input.processId, nullptr, 0); });
      }
    }
  }
}

// ============================================================================================
// Names
// ============================================================================================

DirectoryListing ListDirectory(const std::string& hostPath) {
  DirectoryListing listing;
  if (systemCalls.listDirectory(hostPath.c_str(), &listing.names) != 0) {
    listing.names.clear();
    listing.error = errno;
  }
  return listing;
}

EntryOwnerAnswer EntryOwner(const std::string& hostPath) {
  EntryOwnerAnswer answer;
  uid_t owner = 0;
  if (systemCalls.entryOwner(hostPath.c_str(), &owner) != 0) {
    answer.error = errno;
  } else {
    answer.owner = owner;
  }
  return answer;
}

unsigned RunningUser() {
  return systemCalls.geteuid();
}

WorkingDirectory CurrentDirectory() {
  WorkingDirectory directory;
  if (systemCalls.currentDirectory(&directory.path) != 0) directory.error = errno;
  return directory;
}

}  // namespace pellix::platform
