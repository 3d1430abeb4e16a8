// The command line of the author's tool.
#include "author/command_line.h"

namespace pellix::author {

namespace {

struct OptionSpec {
  const char* longName;
  char shortName;
  bool takesValue;
};

// Each option's long name, its one letter and whether it takes a value; Apply tells options apart
// by the letter alone, so no two letters may be the same.
constexpr OptionSpec kOptions[] = {
    {"dry-run", 'n', false}, {"ref", 'r', true},   {"no-wrap", 'W', false},
    {"at", 'a', true},       {"help", 'h', false}, {"version", 'V', false},
};

// Flags ignore `value`, which is empty for them; only 'r' and 'a' store it.
void Apply(CommandLine& line, const OptionSpec& wanted, const std::string& value) {
  switch (wanted.shortName) {
    case 'n':
      line.dryRun = true;
      break;
    case 'r':
      line.reference = value;
      break;
    case 'W':
      line.noWrap = true;
      break;
    case 'a':
      line.at = value;
      break;
    case 'h':
      line.help = true;
      break;
    case 'V':
      line.version = true;
      break;
    default:
      break;
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  // The loop stops at the first error, so `error` always holds the first problem met.
  for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
    const std::string& argument = arguments[i];
    // A lone "-", any word without a leading '-', and every word after "--" are not options: the
    // first becomes the command and the rest operands. For example, "fix -n x" gives command
    // "fix", operand "x" and dryRun.
    if (optionsEnded || argument.size() < 2 || argument[0] != '-') {
      if (line.command.empty()) {
        line.command = argument;
      } else {
        line.operands.push_back(argument);
      }
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    // Options are taken wherever they stand, and each is known by the command it belongs to.
    auto take = [&](const OptionSpec& wanted, std::optional<std::string> attached,
                    const std::string& shown) {
      std::string value;
      if (wanted.takesValue) {
        if (attached) {
          value = *attached;
        } else if (i + 1 < arguments.size()) {
          // The pre-increment consumes the next argument, so "-r John" stores "John" and does not
          // also take it as an operand.
          value = arguments[++i];
        } else {
          line.error = "option '" + shown + "' needs a value";
          return;
        }
      } else if (attached) {
        line.error = "option '" + shown + "' takes no value";
        return;
      }
      Apply(line, wanted, value);
    };
    if (argument.starts_with("--")) {
      const std::size_t equals = argument.find('=');
      // Takes the text between "--" and any "=". For example, "--ref=J" has its "=" at 5, so the
      // name is 3 bytes, "ref"; with no "=", npos takes the rest.
      const std::string name =
          argument.substr(2, equals == std::string::npos ? equals : equals - 2);
      std::optional<std::string> attached;
      if (equals != std::string::npos) attached = argument.substr(equals + 1);
      const OptionSpec* wanted = nullptr;
      for (const OptionSpec& candidate : kOptions) {
        if (name == candidate.longName) wanted = &candidate;
      }
      if (wanted == nullptr) {
        line.error = "unknown option '--" + name + "'";
        break;
      }
      take(*wanted, attached, "--" + name);
      continue;
    }
    // Letters can be bundled: "-nW" sets both. A letter that takes a value uses the rest of the
    // word, so "-nrJohn" gives dryRun and the reference "John". When that letter is the last one,
    // the value comes from the next argument.
    for (std::size_t k = 1; k < argument.size() && line.error.empty(); ++k) {
      const OptionSpec* wanted = nullptr;
      for (const OptionSpec& candidate : kOptions) {
        if (argument[k] == candidate.shortName) wanted = &candidate;
      }
      if (wanted == nullptr) {
        line.error = "unknown option '-" + std::string(1, argument[k]) + "'";
        break;
      }
      std::optional<std::string> attached;
      if (wanted->takesValue && k + 1 < argument.size()) attached = argument.substr(k + 1);
      take(*wanted, attached, "-" + std::string(1, argument[k]));
      // The rest of the word was the value, so no letters are left to read.
      if (attached) break;
    }
  }
  return line;
}

// The checks run in a fixed order and only the first misplaced option is reported; help and
// version belong to no command and are not checked.
std::string MisplacedOption(const CommandLine& line) {
  auto check = [&](bool given, const char* name, const char* command) -> std::string {
    if (given && line.command != command) {
      return "option '--" + std::string(name) + "' belongs to '" + command + "'";
    }
    return {};
  };
  for (const std::string& message :
       {check(line.dryRun, "dry-run", "fix"), check(line.reference.has_value(), "ref", "add"),
        check(line.noWrap, "no-wrap", "add"), check(line.at.has_value(), "at", "show")}) {
    if (!message.empty()) return message;
  }
  return {};
}

}  // namespace pellix::author
