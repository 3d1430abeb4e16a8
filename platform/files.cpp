// Files, devices and started programs as sources of input bytes, on POSIX.
#include "platform/files.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <ctime>

#include "platform/system_calls.h"

extern char** environ;

namespace pellix::platform {
namespace {

// Opens without waiting (for a FIFO's writer, a line's carrier) and asks what was opened; a
// descriptor that cannot be asked is not kept. Reads wait again, as reads do.
OpenedInput OpenAndDescribe(const std::string& hostPath, int flags) {
  OpenedInput input;
  int descriptor;
  do {
    descriptor = systemCalls.open(hostPath.c_str(), flags | O_NONBLOCK);
  } while (descriptor < 0 && errno == EINTR);
  if (descriptor < 0) {
    input.error = errno;
    return input;
  }
  if (systemCalls.fileType(descriptor, &input.type) != 0) {
    input.error = errno;
    systemCalls.close(descriptor);
    return input;
  }
  input.descriptor = descriptor;
  return input;
}

// Reads on the descriptor wait for data again; false (with errno) when the host refuses.
bool ClearNonBlocking(int descriptor) {
  int flags = systemCalls.fcntl(descriptor, F_GETFL, 0);
  return flags >= 0 && systemCalls.fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) >= 0;
}

OpenedInput Refused(OpenedInput& input, int error) {
  systemCalls.close(input.descriptor);
  return {.error = error};
}

// Milliseconds on the monotonic clock.
long long NowMs() {
  timespec now{};
  systemCalls.clockGettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Waits for the program to end, at most `ms` milliseconds; true when it has ended.
bool EndedWithin(pid_t child, int ms) {
  const long long deadline = NowMs() + ms;
  for (;;) {
    const pid_t answer = systemCalls.waitpid(child, nullptr, WNOHANG);
    // Not our child any more (or never reaped by us): nothing left to wait for.
    if (answer == child || (answer < 0 && errno != EINTR)) return true;
    if (NowMs() >= deadline) return false;
    timespec pause{0, 10 * 1000000L};
    systemCalls.nanosleep(&pause, nullptr);
  }
}

}  // namespace

// ============================================================================================
// Opening
// ============================================================================================

OpenedInput OpenFile(const std::string& hostPath) {
  OpenedInput input = OpenAndDescribe(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (input.error != 0) return input;
  // A FIFO would wait for a writer, a device would never end or never end a line: a name of
  // a file leads to a file or to nothing.
  if (input.type == FileType::kDirectory) return Refused(input, EISDIR);
  if (input.type != FileType::kRegular) return Refused(input, ENODEV);
  if (!ClearNonBlocking(input.descriptor)) return Refused(input, errno);
  return input;
}

OpenedInput OpenDevice(const std::string& hostPath) {
  // A serial line without a carrier would hold the open forever.
  OpenedInput input = OpenAndDescribe(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (input.error != 0) return input;
  if (!ClearNonBlocking(input.descriptor)) return Refused(input, errno);
  return input;
}

OpenedInput StartProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {.error = ENOENT};
  int ends[2];
  if (systemCalls.pipe2(ends, O_CLOEXEC) != 0) return {.error = errno};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end; dup2 clears close-on-exec on the copy.
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  // The program starts with the signal actions a shell would give it, not with the ones this
  // process ignores, so that a closed pipe ends it as usual.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int error = systemCalls.posixSpawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  systemCalls.close(ends[1]);
  if (error != 0) {
    systemCalls.close(ends[0]);
    return {.error = error};
  }
  return {.descriptor = ends[0], .processId = child, .type = FileType::kPipe};
}

// ============================================================================================
// Reading and closing
// ============================================================================================

ReadAnswer Read(int descriptor, unsigned char* buffer, std::size_t count) {
  for (;;) {
    long got = systemCalls.read(descriptor, buffer, count);
    if (got >= 0) return {.count = static_cast<std::size_t>(got)};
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
        while (systemCalls.waitpid(input.processId, nullptr, 0) < 0 && errno == EINTR) {
        }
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
