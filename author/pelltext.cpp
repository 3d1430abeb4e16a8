// The command line of the author's tool: options in the usual long and short forms, the verse
// file found as the programs find it, each command's output on standard output, and usage and
// I/O failures on standard error prefixed "pelltext:".
#include "author/pelltext.h"

#include <algorithm>
#include <functional>

#include "author/attempt.h"
#include "author/fix.h"
#include "author/survey.h"
#include "runtime/file_replace.h"
#include "runtime/frame.h"
#include "runtime/random.h"
#include "runtime/text_input.h"
#include "runtime/text_output.h"
#include "versefile/verse_file.h"

namespace pellix::author {
namespace {

constexpr int kDone = 0;
constexpr int kErrorsFound = 1;
constexpr int kTrouble = 2;
constexpr std::size_t kWrapWidth = 78;
constexpr std::string_view kVersion = "pelltext (PELLIX) 1.0\n";

const char* const kUsage =
    "Usage: pelltext COMMAND [OPTION]... [PATH]\n"
    "Check, repair and extend a PELLIX verse file (PELLTEXT.DAT).\n"
    "PATH is the verse file or the folder holding it (its name found ignoring case);\n"
    "without PATH, the current folder.\n"
    "\n"
    "Commands:\n"
    "  check [PATH]                 list every problem as FILE:LINE: error|warning: TEXT\n"
    "  fix [-n] [PATH]              repair line ends, signature, count and last \"@\"\n"
    "  add [-r REF] [-W] [PATH]     append the verse read from standard input\n"
    "  list [PATH]                  one line per verse: its number and first line\n"
    "  show N [PATH]                print verse N\n"
    "  show -a HH:MM[:SS[.hh]] [PATH]\n"
    "                               print the verse pellix2 shows at that time of day\n"
    "\n"
    "Options:\n"
    "  -n, --dry-run        fix: say what would change, change nothing\n"
    "  -r, --ref=REFERENCE  add: end the verse with \" (REFERENCE)\"\n"
    "  -W, --no-wrap        add: keep long lines as they are (else wrapped at 78)\n"
    "  -a, --at=TIME        show: the verse chosen at TIME\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the version and exit\n"
    "\n"
    "Exit status: 0 no errors, 1 errors found, 2 the file could not be read or\n"
    "written, or the command line is wrong.\n";

// ============================================================================================
// Messages
// ============================================================================================

void Out(std::string_view text) {
  WriteOutput(text);
}

int Fail(const std::string& message) {
  WriteErrorOutput("pelltext: " + message + "\n");
  return kTrouble;
}

int UsageError(const std::string& message) {
  WriteErrorOutput("pelltext: " + message + "\nTry 'pelltext --help' for more information.\n");
  return kTrouble;
}

// The exit status, unless standard output could not take what was written.
int Finish(int status) {
  if (int failure = OutputFailure(); failure != 0) {
    WriteErrorOutput("pelltext: write error: " + SystemErrorText(failure) + "\n");
    return kTrouble;
  }
  return status;
}

std::string ErrorText(ErrorCode code) {
  return MessageText(static_cast<std::uint16_t>(code));
}

// ============================================================================================
// The command line
// ============================================================================================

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

struct OptionSpec {
  const char* longName;
  char shortName;
  bool takesValue;
};

constexpr OptionSpec kOptions[] = {
    {"dry-run", 'n', false}, {"ref", 'r', true},   {"no-wrap", 'W', false},
    {"at", 'a', true},       {"help", 'h', false}, {"version", 'V', false},
};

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

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size() && line.error.empty(); ++i) {
    const std::string& argument = arguments[i];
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
      if (attached) break;
    }
  }
  return line;
}

// An option given to a command it does not belong to is a usage error.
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

// ============================================================================================
// The verse file
// ============================================================================================

struct VerseFile {
  std::string path;   // the host path of the file (it may not exist yet)
  std::string shown;  // as messages name it
  bool exists = false;
};

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder == ".") return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string FolderPart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A path that is not there as written, found as the daily program finds the names on its way:
// each component that is missing matched ignoring case. The last one may stay missing, for a
// file still to make; unchanged when a folder on the way cannot be found.
std::string FoundIgnoringCase(const std::string& written) {
  PathInfo asWritten;
  if (Attempt([&] { asWritten = DescribePath(written); }) || asWritten.kind != PathKind::kMissing) {
    return written;
  }
  std::string found = written.starts_with('/') ? "/" : "";
  std::size_t start = found.size();
  while (start <= written.size()) {
    const std::size_t slash = std::min(written.find('/', start), written.size());
    const std::string component = written.substr(start, slash - start);
    const bool last = slash == written.size();
    start = slash + 1;
    if (component.empty()) continue;
    const std::string folder = found.empty() ? "." : found;
    std::string name = component;
    PathInfo info;
    if (component != "." && component != ".." &&
        !Attempt([&] { info = DescribePath(JoinPath(found, component)); }) &&
        info.kind == PathKind::kMissing) {
      std::optional<std::string> entry;
      if (Attempt([&] { entry = FindFolderEntry(folder, component); }) || !entry) {
        if (!last) return written;
      } else {
        name = *entry;
      }
    }
    found = found.empty() ? name : JoinPath(found, name);
  }
  return found.empty() ? written : found;
}

// The verse file that PATH stands for; a missing file is an error unless `mayBeMissing`.
std::optional<VerseFile> FindVerseFile(const std::optional<std::string>& given, bool mayBeMissing,
                                       int& status) {
  const std::string path = given ? FoundIgnoringCase(*given) : std::string(".");
  VerseFile file;
  PathInfo info;
  if (auto error = Attempt([&] { info = DescribePath(path); })) {
    status = Fail(path + ": " + ErrorText(*error));
    return std::nullopt;
  }
  if (info.kind == PathKind::kFolder) {
    std::optional<std::string> name;
    if (auto error = Attempt([&] { name = FindFolderEntry(path, verse_file::kFileName); })) {
      status = Fail(path + ": " + ErrorText(*error));
      return std::nullopt;
    }
    const std::string folder = given ? path : ".";
    file.shown = JoinPath(folder, name.value_or(std::string(verse_file::kFileName)));
    file.path = JoinPath(path, name.value_or(std::string(verse_file::kFileName)));
    file.exists = name.has_value();
    if (file.exists && Attempt([&] { info = DescribePath(file.path); }))
      info.kind = PathKind::kOther;
    if (file.exists && info.kind != PathKind::kFile) {
      status = Fail(file.shown + ": not a regular file");
      return std::nullopt;
    }
  } else if (info.kind == PathKind::kFile) {
    file.path = file.shown = path;
    file.exists = true;
  } else if (info.kind == PathKind::kOther) {
    status = Fail(path + ": not a regular file");
    return std::nullopt;
  } else {
    // Only a name the verse file may have, in a folder that is there, is a file still to make.
    std::string upper = NamePart(path);
    for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    PathInfo folder;
    const bool folderThere = !Attempt([&] { folder = DescribePath(FolderPart(path)); }) &&
                             folder.kind == PathKind::kFolder;
    if (!mayBeMissing || upper != verse_file::kFileName || !folderThere) {
      status = Fail(path + ": " + ErrorText(ErrorCode::kFileNotFound));
      return std::nullopt;
    }
    file.path = file.shown = path;
  }
  if (!file.exists && !mayBeMissing) {
    status = Fail(file.shown + ": " + ErrorText(ErrorCode::kFileNotFound));
    return std::nullopt;
  }
  return file;
}

std::optional<std::string> ReadVerseFile(const VerseFile& file, int& status) {
  std::string bytes;
  if (auto error = Attempt([&] { bytes = ReadWholeFile(file.path); })) {
    status = Fail(file.shown + ": cannot read the file: " + ErrorText(*error));
    return std::nullopt;
  }
  return bytes;
}

void PrintProblems(const VerseFile& file, const Survey& survey, bool errorsOnly) {
  for (const Problem& problem : survey.problems) {
    if (errorsOnly && problem.severity != Severity::kError) continue;
    Out(file.shown + ":" + std::to_string(problem.line) + ": " +
        (problem.severity == Severity::kError ? "error: " : "warning: ") + problem.text + "\n");
  }
}

std::string Counted(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

std::string SummaryLine(const VerseFile& file, const Survey& survey) {
  std::string line =
      file.shown + ": " + Counted(survey.verses.size(), "verse", "verses") + " found";
  if (survey.HeaderRead()) {
    line += ", count " + (survey.count ? std::to_string(*survey.count) : std::string("unreadable"));
  }
  if (survey.headerReads >= 3) {
    line += ", colour ";
    line += survey.color ? std::to_string(*survey.color) + " (" + ColorName(*survey.color) + ")"
                         : std::string("unreadable");
  }
  if (survey.headerReads >= 2) line += survey.clearsScreen ? ", CLS" : ", NOCLS";
  const std::size_t errors = survey.ErrorCount();
  const std::size_t warnings = survey.WarningCount();
  line += ": ";
  line += errors == 0 ? std::string("no errors") : Counted(errors, "error", "errors");
  line += ", " +
          (warnings == 0 ? std::string("no warnings") : Counted(warnings, "warning", "warnings"));
  return line + "\n";
}

// The backup beside the file: an existing one of that name in any case, else the file's name
// with ".BAK" (".bak" for a name in lower case) in place of its extension.
std::string BackupPath(const VerseFile& file) {
  const std::string name = NamePart(file.path);
  const std::size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
  const bool lower =
      std::any_of(name.begin(), name.end(), [](char c) { return c >= 'a' && c <= 'z'; }) &&
      std::none_of(name.begin(), name.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
  std::string backup = stem + (lower ? ".bak" : ".BAK");
  if (backup == name) backup = name + (lower ? ".bak" : ".BAK");
  std::optional<std::string> existing;
  if (!Attempt([&] { existing = FindFolderEntry(FolderPart(file.path), backup); }) && existing &&
      existing->size() == backup.size()) {
    backup = *existing;
  }
  return JoinPath(FolderPart(file.path), backup);
}

// Writes the new bytes as fix and add write them; 0, or the status of the failure reported.
int WriteVerseFile(const VerseFile& file, const std::string& bytes, const std::string& oldBytes,
                   std::string* backupShown) {
  std::string real = file.path;
  if (file.exists) {
    if (auto error = Attempt([&] { real = RealPath(file.path); })) {
      return Fail(file.shown + ": " + ErrorText(*error) + "; nothing was changed");
    }
    PathInfo info;
    if (auto error = Attempt([&] { info = DescribePath(real); })) {
      return Fail(file.shown + ": " + ErrorText(*error) + "; nothing was changed");
    }
    if (!info.writable) return Fail(file.shown + ": the file is read-only; nothing was changed");
  }
  PathInfo folder;
  if (!Attempt([&] { folder = DescribePath(FolderPart(real)); }) && !folder.writable) {
    return Fail(file.shown + ": its folder " + FolderPart(real) +
                " is read-only; nothing was changed");
  }
  VerseFile target = file;
  target.path = real;
  const std::string backup = file.exists ? BackupPath(target) : std::string();
  if (auto error = Attempt([&] { ReplaceFileContents(real, bytes, backup, oldBytes); })) {
    std::string step;
    switch (LastReplaceFailure()) {
      case ReplaceFailure::kFolder:
        step = "cannot make a file in its folder";
        break;
      case ReplaceFailure::kOwner:
        step = "cannot keep its owner and mode";
        break;
      case ReplaceFailure::kBackup:
        step = "cannot keep the old file as " + NamePart(backup);
        break;
      case ReplaceFailure::kRename:
        step = file.exists ? "cannot put the new file in place" : "cannot create it";
        break;
      default:
        step = "cannot write the new file";
    }
    return Fail(file.shown + ": " + step + ": " + ErrorText(*error) + "; nothing was changed");
  }
  if (backupShown != nullptr && !backup.empty()) {
    // Behind a link the backup lies beside the file linked to, not beside the link.
    std::string folderReal;
    const bool beside = !Attempt([&] { folderReal = RealPath(FolderPart(file.path)); }) &&
                        folderReal == FolderPart(real);
    *backupShown = beside ? JoinPath(FolderPart(file.shown), NamePart(backup)) : backup;
  }
  return 0;
}

// Text for standard output: on a terminal, as the console shows it, so that no control byte of
// the file can act on the terminal.
std::string ForOutput(std::string_view text, bool terminal) {
  if (!terminal) return std::string(text);
  // A TAB moves on and a line end starts a new line, as on the daily program's screen.
  std::string shown;
  while (!text.empty()) {
    const std::size_t control = std::min(text.find_first_of("\t\r\n"), text.size());
    shown += GlyphText(text.substr(0, control));
    if (control == text.size()) break;
    shown += text[control] == '\t' ? '\t' : '\n';
    text.remove_prefix(control + 1);
  }
  return shown;
}

// ============================================================================================
// The commands
// ============================================================================================

int Check(const VerseFile& file, const std::string& bytes) {
  const Survey survey = SurveyBytes(bytes);
  PrintProblems(file, survey, false);
  Out(SummaryLine(file, survey));
  return survey.ErrorCount() == 0 ? kDone : kErrorsFound;
}

int Fix(const VerseFile& file, const std::string& bytes, bool dryRun) {
  const Repair repair = RepairText(bytes);
  if (repair.refused) return Fail(file.shown + ": " + repair.reason + "; nothing was changed");
  const Survey after = SurveyBytes(repair.bytes);
  if (repair.bytes == bytes) {
    Out(file.shown + ": nothing to fix\n");
  } else {
    // A change is told as done only once the new file is in place.
    std::string backup;
    if (!dryRun) {
      if (int status = WriteVerseFile(file, repair.bytes, bytes, &backup); status != 0) {
        return status;
      }
    }
    for (const std::string& change : repair.changes) {
      Out(file.shown + ": " + (dryRun ? "would fix: " : "fixed: ") + change + "\n");
    }
    if (!dryRun) Out(file.shown + ": the old file is kept as " + backup + "\n");
  }
  // What is left is the author's to decide.
  PrintProblems(file, after, true);
  return after.ErrorCount() == 0 ? kDone : kErrorsFound;
}

int Add(const VerseFile& file, const CommandLine& line) {
  if (line.reference && std::any_of(line.reference->begin(), line.reference->end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return UsageError("the reference must be one line of text");
  }
  if (InputIsTerminal()) {
    WriteErrorOutput("pelltext: type the verse, then Ctrl-D on a line of its own\n");
  }
  std::string text;
  if (auto error = Attempt([&] { text = ReadAllInput(); })) {
    return Fail("cannot read standard input: " + ErrorText(*error));
  }
  if (text.find('\0') != std::string::npos || text.find('\x1A') != std::string::npos) {
    return Fail("the verse holds a NUL or Ctrl-Z byte, which pellix2 would drop or stop at");
  }
  const std::size_t width = line.noWrap ? 0 : kWrapWidth;
  std::vector<std::string> lines = VerseLines(text, width);
  if (lines.empty()) return Fail("no verse text on standard input");
  if (line.reference) {
    // The reference is never broken: it ends the last line when it fits there, else it has a
    // line of its own.
    const std::string reference = "(" + *line.reference + ")";
    const std::string joined = lines.back() + " " + reference;
    if (VerseLines(joined, width).size() == 1) {
      lines.back() = joined;
    } else {
      lines.push_back(reference);
    }
  }
  for (std::size_t k = 0; k < lines.size(); ++k) {
    if (verse_file::IsTerminator(lines[k])) {
      return Fail("line " + std::to_string(k + 1) +
                  " of the verse starts with \"@\", which would end the verse there");
    }
  }
  std::string oldBytes;
  Repair repair;
  if (file.exists) {
    int status = kDone;
    std::optional<std::string> bytes = ReadVerseFile(file, status);
    if (!bytes) return status;
    oldBytes = std::move(*bytes);
    repair = AppendVerse(oldBytes, lines);
    if (repair.refused) return Fail(file.shown + ": " + repair.reason + "; nothing was changed");
  } else {
    repair.bytes = NewVerseFile(lines);
  }
  std::string backup;
  if (int status = WriteVerseFile(file, repair.bytes, oldBytes, &backup); status != 0) {
    return status;
  }
  for (const std::string& change : repair.changes) Out(file.shown + ": fixed: " + change + "\n");
  const Survey after = SurveyBytes(repair.bytes);
  Out(file.shown + ": " + (file.exists ? "" : "created; ") + "verse " +
      std::to_string(after.verses.size()) + " added, " + Counted(lines.size(), "line", "lines") +
      "\n");
  PrintProblems(file, after, true);
  return after.ErrorCount() == 0 ? kDone : kErrorsFound;
}

int List(const VerseFile& file, const std::string& bytes) {
  const Survey survey = SurveyBytes(bytes);
  if (!survey.HeaderRead()) {
    PrintProblems(file, survey, true);
    return kErrorsFound;
  }
  const bool terminal = OutputIsTerminal();
  const int columns = terminal ? OutputColumns() : 0;
  const std::size_t width = std::to_string(survey.verses.size()).size();
  for (std::size_t k = 0; k < survey.verses.size(); ++k) {
    std::string number = std::to_string(k + 1);
    std::string text = std::string(width - number.size(), ' ') + number + "  ";
    std::string first =
        survey.verses[k].lines.empty() ? std::string() : survey.verses[k].lines.front().text;
    if (terminal) {
      std::replace(first.begin(), first.end(), '\t', ' ');
      text += GlyphText(first);
      if (columns > 0) {
        // Every character of the glyph text takes one column.
        std::size_t end = 0;
        for (int cells = 0; end < text.size() && cells < columns; ++cells) {
          end += CharacterLength(std::string_view(text).substr(end));
        }
        text.resize(end);
      }
    } else {
      std::replace(first.begin(), first.end(), '\n', ' ');
      std::replace(first.begin(), first.end(), '\r', ' ');
      text += first;
    }
    Out(text + "\n");
  }
  return kDone;
}

void PrintVerse(const std::vector<ReadLineAt>& lines) {
  const bool terminal = OutputIsTerminal();
  for (const ReadLineAt& line : lines) Out(ForOutput(line.text, terminal) + "\n");
}

int Show(const VerseFile& file, const std::string& bytes, const CommandLine& line,
         const std::optional<std::string>& number) {
  const Survey survey = SurveyBytes(bytes);
  if (line.at) {
    const std::optional<TimeOfDayText> time = ParseTimeOfDay(*line.at);
    if (!time) return UsageError("'" + *line.at + "' is no time of day HH:MM[:SS[.hh]]");
    const bool headerShows = survey.HeaderRead() && survey.signatureOk && survey.color &&
                             verse_file::IsColor(*survey.color) && survey.count &&
                             verse_file::IsVerseCount(*survey.count);
    if (!headerShows) {
      Out(file.shown + ": pellix2 shows no verse from this file at any time:\n");
      PrintProblems(file, survey, true);
      return kErrorsFound;
    }
    const std::int16_t verse =
        VerseAtTime(*survey.count, time->hours, time->minutes, time->seconds, time->hundredths);
    Out("verse " + std::to_string(verse) + " of " + std::to_string(*survey.count) + "\n");
    const auto index = static_cast<std::size_t>(verse - 1);
    if (index < survey.verses.size()) {
      PrintVerse(survey.verses[index].lines);
      return kDone;
    }
    Out(file.shown + ": verse " + std::to_string(verse) +
        " is not ended by an \"@\" line: pellix2 shows an error message instead\n");
    return kErrorsFound;
  }
  if (!number) return UsageError("show needs a verse number or --at TIME");
  std::size_t chosen = 0;
  for (char c : *number) {
    if (c < '0' || c > '9' || chosen > 1000000)
      return UsageError("'" + *number + "' is no verse number");
    chosen = chosen * 10 + static_cast<std::size_t>(c - '0');
  }
  if (number->empty() || chosen == 0) return UsageError("'" + *number + "' is no verse number");
  if (!survey.HeaderRead()) {
    PrintProblems(file, survey, true);
    return kErrorsFound;
  }
  if (chosen > survey.verses.size()) {
    Fail(file.shown + ": there is no verse " + std::to_string(chosen) + ": the file has " +
         Counted(survey.verses.size(), "verse", "verses") + " ended by \"@\"");
    return kErrorsFound;
  }
  PrintVerse(survey.verses[chosen - 1].lines);
  return kDone;
}

int Run(const std::vector<std::string>& arguments) {
  CommandLine line = ParseCommandLine(arguments);
  if (!line.error.empty()) return UsageError(line.error);
  if (line.help) {
    Out(kUsage);
    return kDone;
  }
  if (line.version) {
    Out(kVersion);
    return kDone;
  }
  static const std::vector<std::string> kCommands = {"check", "fix", "add", "list", "show"};
  if (line.command.empty()) return UsageError("no command given");
  if (std::find(kCommands.begin(), kCommands.end(), line.command) == kCommands.end()) {
    return UsageError("unknown command '" + line.command + "'");
  }
  if (std::string misplaced = MisplacedOption(line); !misplaced.empty()) {
    return UsageError(misplaced);
  }
  std::optional<std::string> number;
  std::vector<std::string> operands = line.operands;
  if (line.command == "show" && !line.at && !operands.empty()) {
    number = operands.front();
    operands.erase(operands.begin());
  }
  if (line.command == "show" && line.at && operands.size() > 1 &&
      std::all_of(operands.front().begin(), operands.front().end(),
                  [](char c) { return c >= '0' && c <= '9'; })) {
    return UsageError("show takes a verse number or --at TIME, not both");
  }
  if (operands.size() > 1) return UsageError("only one PATH may be given");
  std::optional<std::string> path;
  if (!operands.empty()) path = operands.front();
  if (line.command == "show" && !line.at && !number) {
    return UsageError("show needs a verse number or --at TIME");
  }

  int status = kDone;
  const std::optional<VerseFile> file = FindVerseFile(path, line.command == "add", status);
  if (!file) return status;
  if (line.command == "add") return Add(*file, line);
  const std::optional<std::string> bytes = ReadVerseFile(*file, status);
  if (!bytes) return status;
  if (line.command == "check") return Check(*file, *bytes);
  if (line.command == "fix") return Fix(*file, *bytes, line.dryRun);
  if (line.command == "list") return List(*file, *bytes);
  return Show(*file, *bytes, line, number);
}

}  // namespace

int Pelltext(const std::vector<std::string>& arguments) {
  int status = kTrouble;
  // Every run-time error is caught where it is met; one that is not is a fault of this tool.
  if (auto error = Attempt([&] { status = Run(arguments); })) {
    status = Fail("run-time error: " + ErrorText(*error));
  }
  return Finish(status);
}

std::int16_t VerseAtTime(std::int16_t count, int hours, int minutes, int seconds, int hundredths) {
  // As a fresh process of the daily program: the generator at its first state, then seeded
  // with the time of day, then one draw.
  SetGeneratorState(kInitialGeneratorState);
  Randomize(static_cast<double>(TimeOfDayAt(hours, minutes, seconds, hundredths)));
  return verse_file::ChosenVerse(count, NextRandom());
}

std::optional<TimeOfDayText> ParseTimeOfDay(const std::string& text) {
  auto digits = [&](std::size_t at, std::size_t count, int limit, int& value) {
    if (at + count > text.size()) return false;
    value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return false;
      value = value * 10 + (text[i] - '0');
    }
    return value <= limit;
  };
  TimeOfDayText time;
  const std::size_t colon = text.find(':');
  if (colon != 1 && colon != 2) return std::nullopt;
  if (!digits(0, colon, 23, time.hours) || !digits(colon + 1, 2, 59, time.minutes)) {
    return std::nullopt;
  }
  std::size_t at = colon + 3;
  if (at == text.size()) return time;
  if (text[at] != ':' || !digits(at + 1, 2, 59, time.seconds)) return std::nullopt;
  at += 3;
  if (at == text.size()) return time;
  if (text[at] != '.' || !digits(at + 1, 2, 99, time.hundredths) || at + 3 != text.size()) {
    return std::nullopt;
  }
  return time;
}

}  // namespace pellix::author
