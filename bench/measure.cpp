// Runs one command and prints what it cost: wall seconds, CPU seconds (user and system) and
// peak resident memory in KB, then its exit status, on one line of standard output.
//
//   measure [-C DIR] [-o OUTPUT] -- COMMAND ARGS...
//
// The command's standard output goes to OUTPUT (default /dev/null), its standard input is
// /dev/null. The peak memory that the kernel reports for a child includes the image it ran
// before exec, so this program is linked statically and does nothing between fork and exec:
// what is left of it in the figure is a few hundred KB, against a benchmark driver's many MB.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* directory = nullptr;
  const char* output = "/dev/null";
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "-C") == 0 && i + 1 < argc) {
      directory = argv[++i];
    } else if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc) {
      output = argv[++i];
    } else {
      std::fprintf(stderr, "usage: measure [-C DIR] [-o OUTPUT] -- COMMAND ARGS...\n");
      return 2;
    }
  }
  if (i + 1 >= argc) {
    std::fprintf(stderr, "usage: measure [-C DIR] [-o OUTPUT] -- COMMAND ARGS...\n");
    return 2;
  }
  char** command = argv + i + 1;
  const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int in = ::open("/dev/null", O_RDONLY);
  if (out < 0 || in < 0 || (directory != nullptr && ::chdir(directory) != 0)) {
    std::perror("measure");
    return 2;
  }
  timespec start{};
  timespec end{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::execvp(command[0], command);
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || ::wait4(child, &status, 0, &usage) < 0) {
    std::perror("measure");
    return 2;
  }
  ::clock_gettime(CLOCK_MONOTONIC, &end);
  const double wall = static_cast<double>(end.tv_sec - start.tv_sec) +
                      static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  std::printf("%.6f %.6f %ld %d\n", wall, cpu, usage.ru_maxrss,
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return 0;
}
