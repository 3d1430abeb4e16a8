// The floor under both programs: the verse file read as the reading rules read a disk file, in
// blocks of 512 bytes with one system read each, the line ends found with memchr, and the lines
// whose first byte is "@" counted. Nothing of the other rules (LF, NUL, Ctrl-Z, the string
// limit) is looked at: no reader that keeps the rules can do less.
//
//   read_floor FILE [STOP]
//
// Prints the number of terminator lines; with STOP it stops at the STOP-th, as the daily
// program stops reading at the terminator in front of the verse it shows.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: read_floor FILE [STOP]\n");
    return 2;
  }
  const long stop = argc == 3 ? std::atol(argv[2]) : -1;
  const int file = ::open(argv[1], O_RDONLY);
  if (file < 0) {
    std::perror("read_floor");
    return 1;
  }
  static char block[512];
  long terminators = 0;
  bool lineStart = true;
  bool afterCarriageReturn = false;
  ssize_t count;
  while (terminators != stop && (count = ::read(file, block, sizeof block)) > 0) {
    const char* at = block;
    const char* end = block + count;
    while (at < end) {
      if (afterCarriageReturn) {
        afterCarriageReturn = false;
        if (*at == '\n' && ++at == end) break;
      }
      if (lineStart) {
        lineStart = false;
        if (*at == '@' && ++terminators == stop) break;
      }
      const void* lineEnd = std::memchr(at, '\r', static_cast<std::size_t>(end - at));
      if (lineEnd == nullptr) break;
      at = static_cast<const char*>(lineEnd) + 1;
      lineStart = afterCarriageReturn = true;
    }
  }
  ::close(file);
  std::printf("%ld\n", terminators);
  return 0;
}
