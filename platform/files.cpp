// Files, devices and started programs as sources of input bytes, on POSIX.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <memory>

extern char** environ;

namespace pellix::platform {
namespace {

// ============================================================================================
// The real system calls
// ============================================================================================

int SystemOpen(const char* path, int flags) {
  return ::open(path, flags);
}

long SystemRead(int descriptor, void* buffer, std::size_t count) {
  return ::read(descriptor, buffer, count);
}

int SystemClose(int descriptor) {
  return ::close(descriptor);
}

int SystemFileType(int descriptor, FileType* type) {
  struct stat status {};
  if (::fstat(descriptor, &status) != 0) return -1;
  if (S_ISREG(status.st_mode)) {
    *type = FileType::kRegular;
  } else if (S_ISDIR(status.st_mode)) {
    *type = FileType::kDirectory;
  } else if (S_ISCHR(status.st_mode)) {
    *type = FileType::kCharacterDevice;
  } else if (S_ISFIFO(status.st_mode)) {
    *type = FileType::kPipe;
  } else {
    *type = FileType::kOther;
  }
  return 0;
}

int SystemListDirectory(const char* path, std::vector<std::string>* names) {
  DIR* directory = ::opendir(path);
  if (directory == nullptr) return -1;
  names->clear();
  errno = 0;
  while (const dirent* entry = ::readdir(directory)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names->push_back(std::move(name));
    errno = 0;
  }
  int error = errno;
  ::closedir(directory);
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

int SystemCurrentDirectory(std::string* path) {
  std::string buffer(PATH_MAX, '\0');
  if (::getcwd(buffer.data(), buffer.size()) == nullptr) return -1;
  buffer.resize(buffer.find('\0'));
  *path = std::move(buffer);
  return 0;
}

// Opens and asks what was opened; a descriptor that cannot be asked is not kept.
OpenedInput OpenAndDescribe(const std::string& hostPath, int flags) {
  OpenedInput input;
  int descriptor;
  do {
    descriptor = systemCalls.open(hostPath.c_str(), flags);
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

}  // namespace

SystemCalls RealSystemCalls() {
  return {SystemOpen,     SystemRead,          SystemClose,
          SystemFileType, SystemListDirectory, SystemCurrentDirectory};
}

SystemCalls systemCalls = RealSystemCalls();

// ============================================================================================
// Opening
// ============================================================================================

OpenedInput OpenFile(const std::string& hostPath) {
  OpenedInput input = OpenAndDescribe(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (input.error == 0 && input.type == FileType::kDirectory) {
    systemCalls.close(input.descriptor);
    return {.error = EISDIR};
  }
  return input;
}

OpenedInput OpenDevice(const std::string& hostPath) {
  // A serial line without a carrier would hold the open forever; once open, reads wait again.
  OpenedInput input = OpenAndDescribe(hostPath, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (input.error != 0) return input;
  int flags = ::fcntl(input.descriptor, F_GETFL);
  if (flags < 0 || ::fcntl(input.descriptor, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    int error = errno;
    systemCalls.close(input.descriptor);
    return {.error = error};
  }
  return input;
}

OpenedInput StartProgram(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return {.error = ENOENT};
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return {.error = errno};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the write end; dup2 clears close-on-exec on the copy.
  ::posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  // The program starts with the signal actions a shell would give it, not with the ones this
  // process ignores, so that a closed pipe ends it as usual.
  posix_spawnattr_t attributes;
  ::posix_spawnattr_init(&attributes);
  sigset_t defaults;
  ::sigemptyset(&defaults);
  ::sigaddset(&defaults, SIGPIPE);
  ::sigaddset(&defaults, SIGINT);
  ::sigaddset(&defaults, SIGQUIT);
  ::posix_spawnattr_setsigdefault(&attributes, &defaults);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  int error = ::posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  ::close(ends[1]);
  if (error != 0) {
    ::close(ends[0]);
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
    if (::waitpid(input.processId, nullptr, WNOHANG) == 0) {
      ::kill(input.processId, SIGTERM);
      while (::waitpid(input.processId, nullptr, 0) < 0 && errno == EINTR) {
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

WorkingDirectory CurrentDirectory() {
  WorkingDirectory directory;
  if (systemCalls.currentDirectory(&directory.path) != 0) directory.error = errno;
  return directory;
}

}  // namespace pellix::platform
