// A survey of a verse file's bytes: what the daily program reads from them, by the run-time's
// own reading rules (header, colour, count, verses), where each part stands in the file as an
// editor counts lines, and every problem found, as an error (the daily program shows an
// explanation or a report instead of a verse at some time of day) or a warning (it shows, but
// likely not as meant).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pellix::author {

enum class Severity { kError, kWarning };

struct Problem {
  Severity severity;
  std::size_t line;  // 1-based, as an editor counts lines
  std::string text;
};

// Lines as an editor counts them: LF, CR LF and a CR alone each end one.
class EditorLines {
 public:
  explicit EditorLines(std::string_view bytes);
  // The line that holds the byte at `offset` (an offset at the very end: the last line).
  std::size_t LineAt(std::size_t offset) const;
  std::size_t StartOf(std::size_t line) const { return starts_[line - 1]; }
  std::size_t count() const { return starts_.size(); }
  bool IsLineStart(std::size_t offset) const;

 private:
  std::vector<std::size_t> starts_;
  std::size_t size_;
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
  // How far the header was read before the file ended: 0 to 4 reads done.
  int headerReads = 0;
  std::string signatureLine;
  bool signatureOk = false;
  std::string switchLine;
  bool clearsScreen = false;
  std::optional<std::int16_t> color;  // none when its field is no number the rules accept
  std::optional<std::int16_t> count;
  std::string colorField;
  std::string countField;
  std::size_t colorStart = 0;   // where the colour's field begins
  std::size_t countStart = 0;   // where the count's field begins
  std::size_t countEnd = 0;     // where reading goes on after the count
  std::size_t versesStart = 0;  // the same, for the verse walk
  // Line 4 holds the count and nothing else, on a line of its own.
  bool countOnOwnLine = false;
  std::vector<Verse> verses;         // each ended by its terminator
  std::vector<ReadLineAt> trailing;  // lines after the last terminator
  std::vector<Problem> problems;     // in the order of their lines

  bool HeaderRead() const { return headerReads == 4; }
  std::size_t ErrorCount() const;
  std::size_t WarningCount() const;
  // Lines after the last terminator hold more than blanks.
  bool HasUnterminatedText() const;
};

Survey SurveyBytes(std::string_view bytes);

// "1 verse", "2 verses": the count with the word that goes with it.
std::string Plural(std::size_t count, const char* one, const char* many);

// "yellow" for 14, "blinking yellow" for 30.
std::string ColorName(std::int16_t color);

}  // namespace pellix::author
