// pelltext is a tool of Linux conventions, not a program of the frame: its own options, plain
// lines on standard output and exit statuses 0, 1 and 2, so it does not run through
// RunAsProcess; it reaches the host only through the run-time all the same.
#include <string>
#include <vector>

#include "author/pelltext.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return pellix::author::Pelltext(arguments);
}
