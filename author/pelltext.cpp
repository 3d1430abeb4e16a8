// The command line of the author's tool: options in the usual long and short forms, the verse
// file found as the programs find it, each command's output on standard output, and usage and
// I/O failures on standard error prefixed "pelltext:".
#include "author/pelltext.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

#include "author/attempt.h"
#include "author/command_line.h"
#include "author/fix.h"
#include "author/survey.h"
#include "author/verse_path.h"
#include "runtime/byte_source.h"
#include "runtime/file_replace.h"
#include "runtime/frame.h"
#include "runtime/random.h"
#include "runtime/text_input.h"
#include "runtime/text_output.h"
#include "runtime/text_width.h"
#include "versefile/verse_file.h"

namespace pellix::author {
namespace {

constexpr int kDone = 0;
constexpr int kErrorsFound = 1;
constexpr int kTrouble = 2;
// The file was changed, but a later step failed and was reported: the command ends with
// kTrouble once it has said what changed.
constexpr int kChangedWithTrouble = -1;
constexpr std::size_t kWrapWidth = 78;
constexpr std::string_view kVersion = "pelltext " PELLIX_VERSION "\n";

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
// The verse file
// ============================================================================================

constexpr std::string_view kTemporaryPrefix = ".pelltext-";
constexpr int kLockWaitMs = 10000;
constexpr std::size_t kLongestLine = 32767;
constexpr std::size_t kLongestInput = 1 << 20;

// The verse file a command works on: found, opened through its folder and read.
struct Job {
  const CommandLine& line;
  VerseFile file;
  std::optional<std::string> number;  // show's verse number
  std::unique_ptr<FolderFile> folder;
};

// The verse file's bytes read through its opened folder, a block at a time.
class OpenedBytes : public FileBytes {
 public:
  explicit OpenedBytes(FolderFile& folder) : folder_(folder) {}
  std::size_t Size() const override { return static_cast<std::size_t>(folder_.Size()); }
  std::size_t ReadAt(std::size_t offset, char* into, std::size_t room) override {
    std::size_t got = 0;
    // Short reads are read on: only the end of the file gives fewer bytes.
    while (got < room) {
      const std::size_t piece = folder_.ReadAt(offset + got, into + got, room - got);
      if (piece == 0) break;
      got += piece;
    }
    return got;
  }

 private:
  FolderFile& folder_;
};

constexpr int kSurveyRounds = 4;

// The survey of the verse file as it stands still: one made while it changed is made again.
// None, with `status` set, when it keeps changing.
std::optional<Survey> SurveyOf(Job& job, const SurveyKeeps& keeps, int& status,
                               const std::function<void()>& beforeEachRound = {}) {
  for (int round = 0; round < kSurveyRounds; ++round) {
    if (beforeEachRound) beforeEachRound();
    OpenedBytes bytes(*job.folder);
    Survey survey = SurveyFile(bytes, keeps);
    if (job.folder->Unchanged()) return survey;
    if (job.folder->Open() != FolderFile::Read::kRead) break;
  }
  status = Fail(job.file.shown + " keeps changing; run the command again");
  return std::nullopt;
}

void PrintProblems(const VerseFile& file, const Survey& survey, bool errorsOnly) {
  for (const Problem& problem : survey.problems) {
    if (errorsOnly && problem.severity != Severity::kError) continue;
    Out(file.shown + ":" + std::to_string(problem.line) + ": " +
        (problem.severity == Severity::kError ? "error: " : "warning: ") + problem.text + "\n");
  }
  // Every error is kept; of millions of warnings, the first ones tell what to mend.
  if (const std::size_t omitted = survey.OmittedWarnings(); !errorsOnly && omitted > 0) {
    Out(file.shown + ": " + Plural(omitted, "more warning", "more warnings") +
        " not listed: only the first " + std::to_string(kKeptWarnings) + " are\n");
  }
}

std::string SummaryLine(const VerseFile& file, const Survey& survey) {
  std::string line = file.shown + ": " + Plural(survey.verseCount, "verse", "verses") + " found";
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
  line += errors == 0 ? std::string("no errors") : Plural(errors, "error", "errors");
  line +=
      ", " + (warnings == 0 ? std::string("no warnings") : Plural(warnings, "warning", "warnings"));
  return line + "\n";
}

bool WasChanged(int status) {
  return status == kChangedWithTrouble;
}

// What a failed replacement changed, in the words of the message.
std::string FailedStep(const Job& job, const ReplaceOutcome& outcome, const std::string& backup) {
  switch (outcome.step) {
    case ReplaceStep::kFolder:
      return "cannot make a file in its folder";
    case ReplaceStep::kOwner:
      return "cannot keep its owner and mode";
    case ReplaceStep::kAttribute:
      return outcome.attribute.empty() ? std::string("cannot keep its extended attributes")
                                       : "cannot keep its extended attribute " + outcome.attribute;
    case ReplaceStep::kBackup:
      return "cannot keep the old file as " + backup;
    case ReplaceStep::kRename:
      return job.file.exists ? "cannot put the new file in place" : "cannot create it";
    default:
      return "cannot write the new file";
  }
}

// Puts the new bytes in place, the old file kept as the backup; 0, or the status of the
// failure reported. `backupShown` names the backup as the messages do.
int WriteVerseFile(Job& job, FileBytes& bytes, std::string* backupShown) {
  const VerseFile& file = job.file;
  const std::string backup = file.exists ? BackupName(file.real) : std::string();
  InOrder source(bytes);
  const ReplaceOutcome outcome = job.folder->Replace(source, backup);
  if (!backup.empty() && backupShown != nullptr) {
    // Behind a link the backup lies beside the file linked to, not beside the link.
    std::string folderReal;
    const bool beside = !Attempt([&] { folderReal = RealPath(FolderPart(file.path)); }) &&
                        folderReal == FolderPart(file.real);
    *backupShown =
        beside ? JoinPath(FolderPart(file.shown), backup) : JoinPath(FolderPart(file.real), backup);
  }
  switch (outcome.step) {
    case ReplaceStep::kNone:
      if (outcome.interrupted) {
        WriteErrorOutput("pelltext: " + file.shown + ": interrupted; the change is in place\n");
      }
      return 0;
    case ReplaceStep::kChanged:
      return Fail(file.shown +
                  " changed while it was being read; nothing was changed; run the command again");
    case ReplaceStep::kInterrupted:
      return Fail(file.shown + ": interrupted; nothing was changed");
    case ReplaceStep::kBackupRename:
      // The new file is in place: only the backup is still the one before.
      Fail(file.shown + ": the file was changed, but the old file could not be kept as " + backup +
           ": " + ErrorText(outcome.error) + "; " + backup +
           " still holds the file as it was before the last change");
      return kChangedWithTrouble;
    default:
      break;
  }
  const std::string reason =
      outcome.tooLarge ? std::string("File too large") : ErrorText(outcome.error);
  return Fail(file.shown + ": " + FailedStep(job, outcome, backup) + ": " + reason +
              "; nothing was changed");
}

// Finds, opens and reads the verse file of the command line: for a command that changes it,
// under the lock every writer of the folder takes, with its leftovers removed. 0, or the status
// of the failure reported.
int OpenVerseFile(Job& job, bool mayBeMissing, bool changes,
                  const std::optional<std::string>& path) {
  std::string failure;
  std::optional<VerseFile> found = FindVerseFile(path, mayBeMissing, failure);
  if (!found) return Fail(failure);
  job.file = std::move(*found);
  VerseFile& file = job.file;
  const std::string nothing = changes ? "; nothing was changed" : "";
  auto refuse = [&](ErrorCode error) {
    return Fail(file.shown + ": " + ErrorText(error) + nothing);
  };
  // Run by the superuser, it does nothing the owner of the folder could not do.
  if (auto error = Attempt([&] { WorkAsOwnerOf(FolderPart(file.path), NamePart(file.path)); })) {
    return refuse(*error);
  }
  // The file is changed where it really lies.
  if (auto error = Attempt([&] {
        file.real = file.exists ? RealPath(file.path)
                                : JoinPath(RealPath(FolderPart(file.path)), NamePart(file.path));
      })) {
    return refuse(*error);
  }
  if (changes && file.exists) {
    PathInfo info;
    if (auto error = Attempt([&] { info = DescribePath(file.real); })) return refuse(*error);
    if (!info.writable) return Fail(file.shown + ": the file is read-only" + nothing);
  }
  if (changes) {
    PathInfo folder;
    if (!Attempt([&] { folder = DescribePath(FolderPart(file.real)); }) && !folder.writable) {
      return Fail(file.shown + ": its folder " + FolderPart(file.real) + " is read-only" + nothing);
    }
  }
  if (auto error = Attempt([&] {
        job.folder = std::make_unique<FolderFile>(FolderPart(file.real), NamePart(file.real),
                                                  std::string(kTemporaryPrefix));
      })) {
    return refuse(*error);
  }
  if (changes) {
    FolderFile::Lock lock = FolderFile::Lock::kBusy;
    if (auto error = Attempt([&] { lock = job.folder->TakeLock(kLockWaitMs); })) {
      return refuse(*error);
    }
    if (lock == FolderFile::Lock::kBusy) {
      return Fail(file.shown + ": another pelltext is changing it" + nothing);
    }
    if (lock == FolderFile::Lock::kInterrupted) return Fail(file.shown + ": interrupted" + nothing);
    // Under the lock, a temporary file of ours belongs to no live writer.
    if (auto error = Attempt([&] { job.folder->RemoveLeftovers(); })) return refuse(*error);
  }
  FolderFile::Read read = FolderFile::Read::kMissing;
  // Every command reads the file a block at a time as it goes.
  if (auto error = Attempt([&] { read = job.folder->Open(); })) {
    return Fail(file.shown + ": cannot read the file: " + ErrorText(*error) + nothing);
  }
  if (read == FolderFile::Read::kKeepsChanging) {
    return Fail(file.shown + " keeps changing" + (changes ? nothing : "; run the command again"));
  }
  file.exists = read == FolderFile::Read::kRead;
  if (!file.exists && !mayBeMissing) return refuse(ErrorCode::kFileNotFound);
  return kDone;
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

// When pellix2 could not be given the verse file's folder by name, what works instead.
void PrintFolderNameTrouble(const Job& job) {
  const VerseFile& file = job.file;
  const std::string& typed = file.typedFolder;
  if (typed.empty()) return;
  const std::string trouble = FolderNameTrouble(typed, FolderPart(file.real));
  if (trouble.empty()) return;
  Out(typed + ": warning: pellix2 cannot be given this folder by name (" + trouble +
      "); run it from inside the folder: cd " + typed + " && pellix2\n");
}

int Check(Job& job) {
  const VerseFile& file = job.file;
  int status = kDone;
  const std::optional<Survey> surveyed = SurveyOf(job, {}, status);
  if (!surveyed) return status;
  const Survey& survey = *surveyed;
  PrintProblems(file, survey, false);
  std::vector<std::string> leftovers;
  if (!Attempt([&] { leftovers = job.folder->Leftovers(); })) {
    for (const std::string& name : leftovers) {
      Out(JoinPath(FolderPart(file.real), name) +
          ": warning: a temporary file of a pelltext that was stopped; the next fix or add in "
          "this folder removes it\n");
    }
  }
  PrintFolderNameTrouble(job);
  Out(SummaryLine(file, survey));
  return survey.ErrorCount() == 0 ? kDone : kErrorsFound;
}

int Fix(Job& job) {
  const VerseFile& file = job.file;
  const bool dryRun = job.line.dryRun;
  OpenedBytes original(*job.folder);
  const Repair repair = RepairFile(original);
  if (repair.refused) return Fail(file.shown + ": " + repair.reason + "; nothing was changed");
  SurveyKeeps keeps = SurveyKeeps::Unchecked();
  const Survey after = SurveyFile(*repair.bytes, keeps);
  // Every change of bytes is told: none told, none made.
  if (repair.changes.empty()) {
    Out(file.shown + ": nothing to fix\n");
  } else {
    // A change is told as done only once the new file is in place.
    std::string backup;
    const int status = dryRun ? kDone : WriteVerseFile(job, *repair.bytes, &backup);
    if (status != kDone && !WasChanged(status)) return status;
    for (const std::string& change : repair.changes) {
      Out(file.shown + ": " + (dryRun ? "would fix: " : "fixed: ") + change + "\n");
    }
    if (!dryRun && status == kDone) Out(file.shown + ": the old file is kept as " + backup + "\n");
    if (status != kDone) return kTrouble;
  }
  // What is left is the author's to decide.
  PrintProblems(file, after, true);
  return after.ErrorCount() == 0 ? kDone : kErrorsFound;
}

// The lines of the verse to add, from standard input; none, with `status` set, when refused.
std::optional<std::vector<std::string>> VerseToAdd(const CommandLine& line, int& status) {
  if (InputIsTerminal()) {
    WriteErrorOutput("pelltext: type the verse, then Ctrl-D on a line of its own\n");
  }
  std::string text;
  // One byte past the limit tells a verse too long from one just long enough.
  if (auto error = Attempt([&] { text = ReadAllInput(kLongestInput + 1); })) {
    status = Fail("cannot read standard input: " + ErrorText(*error));
    return std::nullopt;
  }
  if (text.size() > kLongestInput) {
    status = Fail(
        "standard input holds more than 1 MiB: no verse is that long; nothing was "
        "changed");
    return std::nullopt;
  }
  if (text.find('\0') != std::string::npos ||
      text.find(static_cast<char>(kEndOfFileByte)) != std::string::npos) {
    status = Fail("the verse holds a NUL or Ctrl-Z byte, which pellix2 would drop or stop at");
    return std::nullopt;
  }
  const std::size_t width = line.noWrap ? 0 : kWrapWidth;
  std::vector<std::string> lines = VerseLines(text, width);
  if (lines.empty()) {
    status = Fail("no verse text on standard input");
    return std::nullopt;
  }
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
      status = Fail("line " + std::to_string(k + 1) +
                    " of the verse starts with \"@\", which would end the verse there");
      return std::nullopt;
    }
    // pellix2 reads no longer line.
    if (lines[k].size() > kLongestLine) {
      status =
          Fail("line " + std::to_string(k + 1) + " of the verse is " +
               std::to_string(lines[k].size()) + " bytes long; pellix2 reads lines of at most " +
               std::to_string(kLongestLine) + " bytes; nothing was changed");
      return std::nullopt;
    }
  }
  return lines;
}

int Add(Job& job) {
  const VerseFile& file = job.file;
  const CommandLine& line = job.line;
  int status = kDone;
  const std::optional<std::vector<std::string>> lines = VerseToAdd(line, status);
  if (!lines) return status;
  Repair repair;
  OpenedBytes original(*job.folder);
  if (file.exists) {
    SurveyKeeps keeps = SurveyKeeps::Unchecked();
    const Survey before = SurveyFile(original, keeps);
    if (before.verseCount >= static_cast<std::size_t>(verse_file::kHighestVerseCount)) {
      return Fail(file.shown + ": the file holds " + Plural(before.verseCount, "verse", "verses") +
                  "; pellix2 shows none beyond verse " +
                  std::to_string(verse_file::kHighestVerseCount) + "; nothing was changed");
    }
    repair = AppendVerse(original, *lines);
    if (repair.refused) return Fail(file.shown + ": " + repair.reason + "; nothing was changed");
  } else {
    repair.bytes = HeldBytes(NewVerseFile(*lines));
    repair.addedLine = 5;
  }
  std::string backup;
  status = WriteVerseFile(job, *repair.bytes, &backup);
  if (status != kDone && !WasChanged(status)) return status;
  for (const std::string& change : repair.changes) Out(file.shown + ": fixed: " + change + "\n");
  // What check would say of the new verse, and every error of the file.
  SurveyKeeps keeps;
  keeps.warningsFrom = repair.addedLine;
  const Survey after = SurveyFile(*repair.bytes, keeps);
  Out(file.shown + ": " + (file.exists ? "" : "created; ") + "verse " +
      std::to_string(after.verseCount) + " added, " + Plural(lines->size(), "line", "lines") +
      "\n");
  for (const Problem& problem : after.problems) {
    if (problem.severity == Severity::kError || problem.line >= repair.addedLine) {
      Out(file.shown + ":" + std::to_string(problem.line) + ": " +
          (problem.severity == Severity::kError ? "error: " : "warning: ") + problem.text + "\n");
    }
  }
  if (!file.exists) PrintFolderNameTrouble(job);
  if (status != kDone) return kTrouble;
  return after.ErrorCount() == 0 ? kDone : kErrorsFound;
}

int List(Job& job) {
  const VerseFile& file = job.file;
  int status = kDone;
  // The number of verses sets the width of the numbers: it is known after a first reading,
  // which needs no check of each line (only errors are told here).
  SurveyKeeps counting = SurveyKeeps::Unchecked();
  const std::optional<Survey> counted = SurveyOf(job, counting, status);
  if (!counted) return status;
  if (!counted->HeaderRead()) {
    PrintProblems(file, *counted, true);
    return kErrorsFound;
  }
  const bool terminal = OutputIsTerminal();
  const int columns = terminal ? OutputColumns() : 0;
  const std::size_t width = std::to_string(counted->verseCount).size();
  std::string first;
  SurveyKeeps keeps = SurveyKeeps::Unchecked();
  keeps.onLine = [&](std::size_t, std::size_t k, const std::string& text) {
    if (k == 1) first = text;
  };
  keeps.onVerse = [&](std::size_t k) {
    if (k > counted->verseCount) return;
    std::string number = std::to_string(k);
    std::string text = std::string(width - number.size(), ' ') + number + "  ";
    if (terminal) {
      std::replace(first.begin(), first.end(), '\t', ' ');
      text += GlyphText(first);
      if (columns > 0) text.resize(BytesWithin(text, static_cast<std::size_t>(columns)));
    } else {
      std::replace(first.begin(), first.end(), '\n', ' ');
      std::replace(first.begin(), first.end(), '\r', ' ');
      text += first;
    }
    first.clear();
    Out(text + "\n");
  };
  OpenedBytes bytes(*job.folder);
  SurveyFile(bytes, keeps);
  return kDone;
}

int Show(Job& job) {
  const VerseFile& file = job.file;
  const CommandLine& line = job.line;
  const std::optional<std::string>& number = job.number;
  std::optional<TimeOfDayText> time;
  std::size_t chosen = 0;
  if (line.at) {
    time = ParseTimeOfDay(*line.at);
    if (!time) return UsageError("'" + *line.at + "' is no time of day HH:MM[:SS[.hh]]");
  } else {
    if (!number) return UsageError("show needs a verse number or --at TIME");
    for (char c : *number) {
      if (c < '0' || c > '9' || chosen > 1000000)
        return UsageError("'" + *number + "' is no verse number");
      chosen = chosen * 10 + static_cast<std::size_t>(c - '0');
    }
    if (number->empty() || chosen == 0) return UsageError("'" + *number + "' is no verse number");
  }
  const bool terminal = OutputIsTerminal();
  int status = kDone;
  std::size_t wanted = chosen;
  if (line.at) {
    // The count alone chooses the verse, and the header alone tells whether it is usable.
    SurveyKeeps header = SurveyKeeps::Unchecked();
    header.headerOnly = true;
    const std::optional<Survey> headed = SurveyOf(job, header, status);
    if (!headed) return status;
    const Survey& survey = *headed;
    const bool headerShows = survey.HeaderRead() && survey.signatureOk && survey.color &&
                             verse_file::IsColor(*survey.color) && survey.count &&
                             verse_file::IsVerseCount(*survey.count);
    if (!headerShows) {
      // Only errors are told here: the reading needs no check of each line.
      SurveyKeeps counting = SurveyKeeps::Unchecked();
      const std::optional<Survey> counted = SurveyOf(job, counting, status);
      if (!counted) return status;
      Out(file.shown + ": pellix2 shows no verse from this file at any time:\n");
      PrintProblems(file, *counted, true);
      return kErrorsFound;
    }
    const std::int16_t verse =
        VerseAtTime(*survey.count, time->hours, time->minutes, time->seconds, time->hundredths);
    wanted = static_cast<std::size_t>(verse);
    Out("verse " + std::to_string(verse) + " of " + std::to_string(*survey.count) + "\n");
  }
  // The reading stops at the verse shown, holding what it prints until its "@" line is read; a
  // verse too long to hold is printed as it is read again, once the first reading found it ended.
  constexpr std::size_t kHeldOutput = std::size_t{1} << 20;
  std::string held;
  bool tooLong = false;
  SurveyKeeps reaching = SurveyKeeps::Unchecked();
  reaching.lastVerse = wanted;
  reaching.onLine = [&](std::size_t verse, std::size_t, const std::string& text) {
    if (verse != wanted || tooLong) return;
    held += ForOutput(text, terminal);
    held += '\n';
    if (held.size() > kHeldOutput) {
      tooLong = true;
      std::string().swap(held);
    }
  };
  const std::optional<Survey> surveyed = SurveyOf(job, reaching, status, [&] {
    held.clear();
    tooLong = false;
  });
  if (!surveyed) return status;
  const Survey& survey = *surveyed;
  if (line.at && wanted > survey.verseCount) {
    Out(file.shown + ": verse " + std::to_string(wanted) +
        " is not ended by an \"@\" line: pellix2 shows an error message instead\n");
    return kErrorsFound;
  }
  if (!survey.HeaderRead()) {
    PrintProblems(file, survey, true);
    return kErrorsFound;
  }
  if (chosen > survey.verseCount) {
    // The reading went to the end without reaching the verse: the count is of the whole file.
    Fail(file.shown + ": there is no verse " + std::to_string(chosen) + ": the file has " +
         Plural(survey.verseCount, "verse", "verses") + " ended by \"@\"");
    return kErrorsFound;
  }
  if (!tooLong) {
    Out(held);
    return kDone;
  }
  SurveyKeeps keeps = SurveyKeeps::Unchecked();
  keeps.lastVerse = wanted;
  keeps.onLine = [&](std::size_t verse, std::size_t, const std::string& text) {
    if (verse == wanted) Out(ForOutput(text, terminal) + "\n");
  };
  OpenedBytes bytes(*job.folder);
  SurveyFile(bytes, keeps);
  return kDone;
}

struct Command {
  std::string_view name;
  int (*run)(Job& job);
  bool mayBeMissing;  // the command makes the file when there is none
  bool changes;       // the command writes the file
};

constexpr Command kCommands[] = {
    {"check", Check, false, false}, {"fix", Fix, false, true},    {"add", Add, true, true},
    {"list", List, false, false},   {"show", Show, false, false},
};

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
  if (line.command.empty()) return UsageError("no command given");
  const Command* command = nullptr;
  for (const Command& candidate : kCommands) {
    if (line.command == candidate.name) command = &candidate;
  }
  if (command == nullptr) return UsageError("unknown command '" + line.command + "'");
  if (std::string misplaced = MisplacedOption(line); !misplaced.empty()) {
    return UsageError(misplaced);
  }
  Job job{line, {}, std::nullopt, nullptr};
  std::vector<std::string> operands = line.operands;
  if (line.command == "show" && !line.at && !operands.empty()) {
    job.number = operands.front();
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
  if (line.command == "show" && !line.at && !job.number) {
    return UsageError("show needs a verse number or --at TIME");
  }
  if (line.reference && std::any_of(line.reference->begin(), line.reference->end(),
                                    [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
    return UsageError("the reference must be one line of text");
  }
  // A change is never cut off between two of its steps.
  std::optional<StopSignalsHeld> held;
  if (command->changes) held.emplace();
  if (int status = OpenVerseFile(job, command->mayBeMissing, command->changes, path);
      status != kDone) {
    return status;
  }
  return command->run(job);
}

}  // namespace

int Pelltext(const std::vector<std::string>& arguments) {
  IgnoreFileSizeAndPipeSignals();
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
