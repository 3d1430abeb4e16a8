// Replacing a text file safely, whole-file reads and file facts, on POSIX.
#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/system_calls.h"

namespace pellix::platform {
namespace {

FileType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::kRegular;
  if (S_ISDIR(mode)) return FileType::kDirectory;
  if (S_ISCHR(mode)) return FileType::kCharacterDevice;
  if (S_ISFIFO(mode)) return FileType::kPipe;
  return FileType::kOther;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A temporary file beside `path`, holding `bytes` with the given owner and mode, synced to
// disk. Returns its name, or the failing step.
struct Temporary {
  std::string name;
  ReplaceAnswer answer;
};

Temporary WriteTemporary(const std::string& path, std::string_view bytes, const PathFacts& keep,
                         unsigned mode) {
  Temporary temporary;
  std::string pattern = FolderOf(path) + "/.pelltext-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  const int descriptor = systemCalls.mkstemp(name.data());
  if (descriptor < 0) {
    temporary.answer = {ReplaceStep::kTemporary, errno};
    return temporary;
  }
  temporary.name = name.data();
  auto fail = [&](ReplaceStep step, int error) {
    systemCalls.close(descriptor);
    systemCalls.unlink(temporary.name.c_str());
    temporary.name.clear();
    temporary.answer = {step, error};
    return temporary;
  };
  if (keep.error == 0) {
    struct stat status {};
    if (systemCalls.fstat(descriptor, &status) != 0) return fail(ReplaceStep::kOwner, errno);
    if ((status.st_uid != keep.owner || status.st_gid != keep.group) &&
        systemCalls.fchown(descriptor, keep.owner, keep.group) != 0) {
      return fail(ReplaceStep::kOwner, errno);
    }
  }
  if (systemCalls.fchmod(descriptor, mode) != 0) return fail(ReplaceStep::kOwner, errno);
  if (const int error = WriteAllBytes(descriptor, bytes); error != 0) {
    return fail(ReplaceStep::kWrite, error);
  }
  if (systemCalls.fsync(descriptor) != 0) return fail(ReplaceStep::kSync, errno);
  if (systemCalls.close(descriptor) != 0) {
    const int error = errno;
    systemCalls.unlink(temporary.name.c_str());
    temporary.name.clear();
    temporary.answer = {ReplaceStep::kWrite, error};
  }
  return temporary;
}

void SyncFolder(const std::string& path) {
  const int folder = systemCalls.open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  // The rename is made; a folder that cannot be synced loses nothing but the guarantee.
  (void)systemCalls.fsync(folder);
  systemCalls.close(folder);
}

}  // namespace

PathFacts FactsOf(const std::string& hostPath) {
  PathFacts facts;
  struct stat status {};
  if (systemCalls.stat(hostPath.c_str(), &status) != 0) {
    facts.error = errno;
    return facts;
  }
  facts.type = TypeOf(status.st_mode);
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

OpenedInput OpenMemoryFile(std::string_view bytes) {
  OpenedInput input;
  const int descriptor = systemCalls.memfdCreate("verse-file", MFD_CLOEXEC);
  if (descriptor < 0) {
    input.error = errno;
    return input;
  }
  std::string_view rest = bytes;
  while (!rest.empty()) {
    const long written = systemCalls.write(descriptor, rest.data(), rest.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      input.error = errno;
      systemCalls.close(descriptor);
      return input;
    }
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
  if (systemCalls.lseek(descriptor, 0, SEEK_SET) != 0) {
    input.error = errno;
    systemCalls.close(descriptor);
    return input;
  }
  input.descriptor = descriptor;
  input.type = FileType::kRegular;
  return input;
}

std::int64_t ReadOffset(int descriptor) {
  return systemCalls.lseek(descriptor, 0, SEEK_CUR);
}

ReplaceAnswer ReplaceFile(const std::string& hostPath, std::string_view bytes,
                          const PathFacts& keep, const std::string& backupPath,
                          std::string_view oldBytes) {
  const bool creating = keep.error != 0;
  const unsigned mode = creating ? NewFileMode() : keep.mode;
  Temporary replacement = WriteTemporary(hostPath, bytes, keep, mode);
  if (replacement.name.empty()) return replacement.answer;
  auto fail = [&](ReplaceStep step, int error) {
    systemCalls.unlink(replacement.name.c_str());
    return ReplaceAnswer{step, error};
  };
  if (!creating && !backupPath.empty()) {
    Temporary backup = WriteTemporary(backupPath, oldBytes, keep, mode);
    if (backup.name.empty()) return fail(ReplaceStep::kBackup, backup.answer.error);
    if (systemCalls.rename(backup.name.c_str(), backupPath.c_str()) != 0) {
      const int error = errno;
      systemCalls.unlink(backup.name.c_str());
      return fail(ReplaceStep::kBackup, error);
    }
  }
  if (creating) {
    // link refuses to replace a file that someone made in the meantime.
    if (systemCalls.link(replacement.name.c_str(), hostPath.c_str()) != 0) {
      return fail(ReplaceStep::kRename, errno);
    }
    systemCalls.unlink(replacement.name.c_str());
  } else if (systemCalls.rename(replacement.name.c_str(), hostPath.c_str()) != 0) {
    return fail(ReplaceStep::kRename, errno);
  }
  SyncFolder(hostPath);
  return {};
}

unsigned NewFileMode() {
  const mode_t mask = systemCalls.umask(022);
  systemCalls.umask(mask);
  return 0666 & ~mask;
}

}  // namespace pellix::platform
