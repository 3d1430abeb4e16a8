// The host side of text-file input: opening files and devices for reading, reading blocks,
// closing, listing directories for the name look-up, and the working directory.
//
// Everything here answers with host facts (a descriptor, an errno, bytes); which run-time error
// an answer means is decided by the run-time library. The system calls behind them are entries
// of the one table in system_calls.h, where tests make them fail.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pellix::platform {

enum class FileType { kRegular, kDirectory, kCharacterDevice, kPipe, kOther };

// An open source of input bytes: a descriptor, and for a started program its process.
struct OpenedInput {
  int descriptor = -1;
  int processId = 0;  // a started program to reap at close; 0 for none
  FileType type = FileType::kOther;
  int error = 0;  // errno when nothing was opened
};

// Opens an existing regular file for reading only; never creates it, never lends it to a
// started program, and never waits: a FIFO without a writer is not waited for. A directory is
// refused with EISDIR; a FIFO, a socket or a device reached through the name with ENODEV.
OpenedInput OpenFile(const std::string& hostPath);

// Opens a terminal or serial line for reading without making it the controlling terminal and
// without waiting for a carrier.
OpenedInput OpenDevice(const std::string& hostPath);

// Starts a program directly (no shell; the first argument is looked up on PATH) with its
// standard output into a pipe, which is opened for reading.
OpenedInput StartProgram(const std::vector<std::string>& arguments);

struct ReadAnswer {
  std::size_t count = 0;  // bytes delivered; 0 at the end of the data
  int error = 0;          // errno of a failed read
  bool timedOut = false;  // nothing came within the time allowed
};

// One system read of at most `count` bytes (an interrupted read is repeated).
ReadAnswer Read(int descriptor, unsigned char* buffer, std::size_t count);
// The same, from `offset` of a file that can be positioned.
ReadAnswer ReadAt(int descriptor, std::uint64_t offset, unsigned char* buffer, std::size_t count);
// The same, giving up when no byte has come within `timeoutMs` milliseconds.
ReadAnswer ReadWithin(int descriptor, unsigned char* buffer, std::size_t count, int timeoutMs);

// Releases the descriptor and reaps a started program: one still running gets SIGTERM, and
// SIGKILL when it has not ended within kProgramEndGraceMs. Failures are of no use to anyone
// here.
void Close(const OpenedInput& input);
inline constexpr int kProgramEndGraceMs = 1000;

struct DirectoryListing {
  std::vector<std::string> names;
  int error = 0;
};
DirectoryListing ListDirectory(const std::string& hostPath);

// The user who owns a directory entry (a link itself, not what it leads to).
struct EntryOwnerAnswer {
  unsigned owner = 0;
  int error = 0;
};
EntryOwnerAnswer EntryOwner(const std::string& hostPath);

// The user the process runs as (its effective user).
unsigned RunningUser();

struct WorkingDirectory {
  std::string path;  // as the host names it, from "/"
  int error = 0;
};
WorkingDirectory CurrentDirectory();

}  // namespace pellix::platform
