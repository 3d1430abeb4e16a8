// The command line of the author's tool: options in the usual long and short forms, wherever
// they stand, each known by the command it belongs to.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pellix::author {

struct CommandLine {
  std::string command;
  std::vector<std::string> operands;
  bool dryRun = false;
  bool noWrap = false;
  std::optional<std::string> reference;
  std::optional<std::string> at;
  bool help = false;
  bool version = false;
  std::string error;
};

CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// An option given to a command it does not belong to, told as a usage error; empty when none.
std::string MisplacedOption(const CommandLine& line);

}  // namespace pellix::author
