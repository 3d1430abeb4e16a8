// A survey of a verse file's bytes: what the daily program reads from them, by the run-time's
// own reading rules (header, colour, count, verses), where each part stands in the file as an
// editor counts lines, and every problem found, as an error (the daily program shows an
// explanation or a report instead of a verse at some time of day) or a warning (it shows, but
// likely not as meant).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/byte_source.h"

namespace pellix::author {

enum class Severity { kError, kWarning };

struct Problem {
  Severity severity;
  std::size_t line;  // 1-based, as an editor counts lines
  std::string text;
};

// A verse file's bytes, read a block at a time wherever asked: the survey keeps only a window of
// them, never the whole file.
class FileBytes {
 public:
  virtual ~FileBytes() = default;
  virtual std::size_t Size() const = 0;
  // Up to `room` bytes from `offset` into `into`; fewer only at the end. A failure raises a
  // run-time error.
  virtual std::size_t ReadAt(std::size_t offset, char* into, std::size_t room) = 0;
  // All of the bytes when they are held in memory already.
  virtual std::optional<std::string_view> Whole() const { return std::nullopt; }
};

// A file's bytes in order, as a channel or a replacement reads them.
class InOrder : public ByteSource {
 public:
  explicit InOrder(FileBytes& file) : file_(file) {}
  std::size_t Read(char* into, std::size_t room) override {
    const std::size_t got = file_.ReadAt(at_, into, room);
    at_ += got;
    return got;
  }

 private:
  FileBytes& file_;
  std::size_t at_ = 0;
};

// Lines as an editor counts them (LF, CR LF and a CR alone each end one), counted as the
// offsets asked for go forward.
class EditorLines {
 public:
  explicit EditorLines(std::string_view bytes);
  ~EditorLines();
  EditorLines(const EditorLines&) = delete;
  EditorLines& operator=(const EditorLines&) = delete;
  // The line that holds the byte at `offset` (an offset at the very end: the last line).
  std::size_t LineAt(std::size_t offset);
  // The number of lines.
  std::size_t count();

 private:
  struct Held;
  std::unique_ptr<Held> held_;
};
// One line of the file as the run-time reads it.
struct ReadLineAt {
  std::size_t offset;  // where its first byte lies in the file
  std::string text;
};

struct Verse {
  std::vector<ReadLineAt> lines;
  std::size_t terminatorOffset;
  std::string terminator;  // the "@" line as read
};

struct Survey {
  // The end of what is ever read: the first Ctrl-Z, else the end of the file.
  std::size_t liveEnd = 0;
  std::string signatureLine;
  std::string switchLine;
  std::string colorField;
  std::string countField;
  std::size_t colorStart = 0;        // where the colour's field begins
  std::size_t countStart = 0;        // where the count's field begins
  std::size_t countLine = 0;         // the line that holds it
  std::size_t countEnd = 0;          // where reading goes on after the count
  std::size_t versesStart = 0;       // the same, for the verse walk
  std::size_t verseCount = 0;        // the verses ended by a terminator
  std::vector<Verse> verses;         // each ended by its terminator, when kept
  std::vector<ReadLineAt> trailing;  // lines after the last terminator, when kept
  // Every error and the first kKeptWarnings warnings, in the order of their lines.
  std::vector<Problem> problems;
  std::size_t errorCount = 0;
  std::size_t warningCount = 0;     // all of them, also those not kept
  std::size_t earlierWarnings = 0;  // before the lines asked for
  // How far the header was read before the file ended: 0 to 4 reads done.
  int headerReads = 0;
  std::optional<std::int16_t> color;  // none when its field is no number the rules accept
  std::optional<std::int16_t> count;
  bool signatureOk = false;
  bool clearsScreen = false;
  // Line 4 holds the count and nothing else, on a line of its own.
  bool countOnOwnLine = false;
  // Lines after the last terminator hold more than blanks.
  bool unterminatedText = false;

  bool HeaderRead() const { return headerReads == 4; }
  std::size_t ErrorCount() const { return errorCount; }
  std::size_t WarningCount() const { return warningCount; }
  bool HasUnterminatedText() const { return unterminatedText; }
  // Warnings found but not kept.
  std::size_t OmittedWarnings() const;
};

// A file can hold millions of warnings: a survey keeps this many, the first in line order.
inline constexpr std::size_t kKeptWarnings = 5000;

// What a survey keeps of the verses beside the facts and problems.
struct SurveyKeeps {
  bool verses = false;  // every verse and the trailing lines, as read
  // The checks of each line; without them, a reading for what it shows is quicker (its
  // problems are then those of the header and the verses alone).
  bool checks = true;
  // A reading for what the file holds, without the checks of each line.
  static SurveyKeeps Unchecked() {
    SurveyKeeps keeps;
    keeps.checks = false;
    return keeps;
  }
  // The reading ends with this verse when not 0 (what is told of the rest is then unknown).
  std::size_t lastVerse = 0;
  // The reading ends with the header: its four lines and what is told of them alone.
  bool headerOnly = false;
  // Warnings on earlier lines are counted but not kept.
  std::size_t warningsFrom = 0;
  // Told of each line of text as it is read: the number of the verse it belongs to (1-based),
  // its number within the verse (1-based) and the line as read.
  std::function<void(std::size_t, std::size_t, const std::string&)> onLine;
  // Told of each verse as its terminator ends it.
  std::function<void(std::size_t)> onVerse;
};

// Bytes held in memory, read as a file's are.
std::unique_ptr<FileBytes> HeldBytes(std::string bytes);

// A survey of bytes held in memory, keeping every verse.
Survey SurveyBytes(std::string_view bytes);

// A survey of a file read a block at a time.
Survey SurveyFile(FileBytes& bytes, const SurveyKeeps& keeps);

// "1 verse", "2 verses": the count with the word that goes with it.
std::string Plural(std::size_t count, const char* one, const char* many);

// "yellow" for 14, "blinking yellow" for 30.
std::string ColorName(std::int16_t color);

}  // namespace pellix::author
