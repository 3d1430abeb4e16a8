// Runs the author's tool in-process on a command line, with standard input given as bytes and
// standard output and standard error collected: the three handles are put back afterwards.
#pragma once

#include <string>
#include <vector>

namespace pellix::testing {

struct PelltextRun {
  int status = -1;
  std::string out;
  std::string err;
};

PelltextRun RunPelltext(const std::vector<std::string>& arguments, const std::string& input = "");

// A verse file in the regular form: every line ends in CR LF.
std::string RegularFile(int count, int verses, const std::string& color = "14");

}  // namespace pellix::testing
