#include <string>
#include <vector>

#include "author/pelltext.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  return pellix::author::Pelltext(arguments);
}
