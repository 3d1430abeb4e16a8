// The survey reads the bytes through a run-time channel with exactly the statements the daily
// program uses (ReadLine for lines 1 and 2, the numeric field and its number for lines 3 and 4,
// then ReadLine up to the end), so that what it finds is what the daily program meets. The raw
// bytes are looked at only for what reading hides: line ends, dropped and control bytes, widths.
#include "author/survey.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <set>
#include <utility>

#include "author/attempt.h"
#include "runtime/ascii.h"
#include "runtime/byte_source.h"
#include "runtime/frame.h"
#include "runtime/numeric_fields.h"
#include "runtime/text_input.h"
#include "runtime/text_output.h"
#include "runtime/text_width.h"
#include "versefile/verse_file.h"

namespace pellix::author {
namespace {

constexpr std::int16_t kChannel = verse_file::kChannel;
constexpr std::size_t kScreenColumns = 80;
constexpr std::size_t kBlock = 1 << 16;

const char* const kColorNames[16] = {"black",     "blue",          "green",       "cyan",
                                     "red",       "magenta",       "brown",       "white",
                                     "grey",      "light blue",    "light green", "light cyan",
                                     "light red", "light magenta", "yellow",      "bright white"};

// Text of the file inside a message: every byte that could act on a terminal is written as an
// escape, so that a message never carries a control sequence out of the file.
std::string Quoted(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string quoted = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
      const std::size_t length = CharacterLength(text.substr(i));
      if (length > 1) {
        quoted += text.substr(i, length);
        i += length - 1;
      } else {
        quoted += "\\x";
        quoted += kHex[byte >> 4];
        quoted += kHex[byte & 0xF];
      }
    } else if (c == '\n') {
      quoted += "\\n";
    } else if (c == '\r') {
      quoted += "\\r";
    } else if (byte < 0x20 || c == 0x7F) {
      quoted += "\\x";
      quoted += kHex[(c >> 4) & 0xF];
      quoted += kHex[c & 0xF];
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

bool IsBlankLine(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return IsBlank(c); });
}

// Eight bytes at a time: most lines are plain text, and a word of it is passed over in one test.
constexpr std::size_t kWord = sizeof(std::uint64_t);
constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

std::uint64_t WordAt(const char* bytes) {
  std::uint64_t word = 0;
  std::memcpy(&word, bytes, kWord);
  return word;
}

// Nonzero when some byte of `word` is below `limit` (at most 128).
constexpr std::uint64_t AnyBelow(std::uint64_t word, std::uint64_t limit) {
  return (word - kOnes * limit) & ~word & kHighBits;
}

// Nonzero when some byte of `word` is above `limit` (at most 127).
constexpr std::uint64_t AnyAbove(std::uint64_t word, std::uint64_t limit) {
  return ((word + kOnes * (127 - limit)) | word) & kHighBits;
}

bool IsLineEndByte(char c) {
  return c == '\r' || c == '\n';
}

// The first CR or LF from `from` on, else npos: words with no byte up to CR are passed over
// whole, as find_first_of asks memchr of the set at every byte.
std::size_t FindLineEnd(std::string_view text, std::size_t from) {
  std::size_t i = from;
  for (; i + kWord <= text.size(); i += kWord) {
    if (AnyBelow(WordAt(text.data() + i), '\r' + 1) == 0) continue;
    for (std::size_t j = i; j < i + kWord; ++j) {
      if (IsLineEndByte(text[j])) return j;
    }
  }
  for (; i < text.size(); ++i) {
    if (IsLineEndByte(text[i])) return i;
  }
  return std::string_view::npos;
}

// Printable ASCII alone: no control, no NUL, one cell a byte.
bool IsPlainText(std::string_view text) {
  const auto plainWord = [](const char* bytes) {
    const std::uint64_t word = WordAt(bytes);
    return (AnyBelow(word, 0x20) | AnyAbove(word, 0x7E)) == 0;
  };
  if (text.size() < kWord) {
    return std::all_of(text.begin(), text.end(), [](char c) {
      const auto byte = static_cast<unsigned char>(c);
      return byte >= 0x20 && byte < 0x7F;
    });
  }
  for (std::size_t i = 0; i + kWord <= text.size(); i += kWord) {
    if (!plainWord(text.data() + i)) return false;
  }
  // The last word overlaps the one before it rather than leaving bytes for one at a time.
  return plainWord(text.data() + text.size() - kWord);
}

class MemoryBytes : public FileBytes {
 public:
  explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Size() const override { return bytes_.size(); }
  std::size_t ReadAt(std::size_t offset, char* into, std::size_t room) override {
    return bytes_.copy(into, room, std::min(offset, bytes_.size()));
  }
  std::optional<std::string_view> Whole() const override { return bytes_; }

 private:
  std::string_view bytes_;
};

// The bytes around where the survey looks, read in aligned blocks: the walk goes forward, and
// what it looks at lies within a line or two of where it reads.
class Window {
 public:
  explicit Window(FileBytes& file) : file_(file), size_(file.Size()), whole_(file.Whole()) {}
  std::size_t size() const { return size_; }

  // The bytes from `begin` to `end` (cut at the end of the file); valid until the next call.
  std::string_view View(std::size_t begin, std::size_t end) {
    end = std::min(end, size_);
    begin = std::min(begin, end);
    if (whole_) return {whole_->data() + begin, end - begin};
    if (begin < start_ || end > start_ + buffer_.size()) {
      Load(begin, end);
      // A file cut short while it is read ends where it was cut.
      end = std::min(end, size_);
      begin = std::min(begin, end);
    }
    return {buffer_.data() + (begin - start_), end - begin};
  }
  // The byte at `offset`, or NUL past the end of a file cut short while it is read.
  char At(std::size_t offset) {
    if (whole_) return offset < size_ ? (*whole_)[offset] : '\0';
    if (offset < start_ || offset >= start_ + buffer_.size()) Load(offset, offset + 1);
    return offset - start_ < buffer_.size() ? buffer_[offset - start_] : '\0';
  }

  // The first byte of `set` (one byte, or CR and LF) from `from` on, else `limit`.
  std::size_t FindAny(std::string_view set, std::size_t from, std::size_t limit) {
    limit = std::min(limit, size_);
    while (from < limit) {
      const std::string_view piece = View(from, std::min(limit, from + kBlock));
      // A file cut short while it is read ends where it was cut.
      if (piece.empty()) return std::min(limit, size_);
      const std::size_t found = set.size() == 1 ? piece.find(set.front()) : FindLineEnd(piece, 0);
      if (found != std::string_view::npos) return from + found;
      from += piece.size();
    }
    return limit;
  }

 private:
  // Once a block: kept out of View, which the walk asks several times a line.
  [[gnu::noinline]] void Load(std::size_t begin, std::size_t end) {
    start_ = begin / kBlock * kBlock;
    const std::size_t last = std::min(size_, std::max(end, start_ + 2 * kBlock));
    // A long line once looked at whole gives its room back.
    if (buffer_.capacity() > 4 * kBlock && last - start_ <= 2 * kBlock) {
      std::string().swap(buffer_);
    }
    buffer_.resize(last - start_);
    std::size_t filled = 0;
    while (filled < buffer_.size()) {
      const std::size_t got =
          file_.ReadAt(start_ + filled, buffer_.data() + filled, buffer_.size() - filled);
      if (got == 0) break;
      filled += got;
    }
    // A file cut short while it was read shows as ending there.
    buffer_.resize(filled);
    if (filled < last - start_) size_ = start_ + filled;
  }

  FileBytes& file_;
  std::size_t size_;
  std::optional<std::string_view> whole_;
  std::string buffer_;
  std::size_t start_ = 0;
};

// Lines as an editor counts them, counted forward from the last offset asked for (from the
// start again when asked of an earlier one).
class LineCounter {
 public:
  explicit LineCounter(Window& window) : window_(window) {}

  std::size_t LineAt(std::size_t offset) {
    const std::size_t size = window_.size();
    offset = std::min(offset, size);
    // The line just passed is often asked of again.
    if (offset < at_ && passed_.start <= offset) return passed_.line;
    if (offset < at_) {
      at_ = 0;
      line_ = 1;
      passed_ = {};
    }
    if (at_ < offset) passed_ = {};
    // A line starts after a LF, and after a CR with no LF behind it, unless the file ends there.
    while (at_ < offset) {
      const std::size_t to = std::min(offset, at_ + kBlock);
      const std::string_view piece = window_.View(at_, to + 1);
      for (std::size_t i = 0; i < to - at_;) {
        const std::size_t end = FindLineEnd(piece, i);
        if (end == std::string_view::npos || end >= to - at_) break;
        const std::size_t next = at_ + end + 1;
        if (next < size &&
            (piece[end] == '\n' || end + 1 >= piece.size() || piece[end + 1] != '\n')) {
          ++line_;
        }
        i = end + 1;
      }
      at_ = to;
    }
    return line_;
  }

  // The line from `lineStart` ends at `lineEnd` (its first CR or LF) and the next starts at
  // `nextStart`: a count standing within that line moves on to the next without a second look at
  // its bytes.
  void PassLine(std::size_t lineStart, std::size_t lineEnd, std::size_t nextStart) {
    if (at_ < lineStart || at_ > lineEnd) return;
    passed_ = {lineStart, line_};
    at_ = nextStart;
    if (nextStart < window_.size()) ++line_;
  }

  bool IsLineStart(std::size_t offset) {
    if (offset == 0 || offset >= window_.size()) return true;
    const std::string_view around = window_.View(offset - 1, offset + 1);
    return around[0] == '\n' || (around[0] == '\r' && around[1] != '\n');
  }

 private:
  struct Passed {
    std::size_t start = std::numeric_limits<std::size_t>::max();
    std::size_t line = 0;
  };

  Window& window_;
  std::size_t at_ = 0;
  std::size_t line_ = 1;
  Passed passed_;  // the line PassLine last moved over, up to at_
};

// The end of what is ever read: the first Ctrl-Z, else the end of the file.
std::size_t LiveEnd(Window& window) {
  const char endOfFile[] = {static_cast<char>(kEndOfFileByte), '\0'};
  return window.FindAny(std::string_view(endOfFile, 1), 0, window.size());
}

class Surveyor {
 public:
  Surveyor(FileBytes& file, const SurveyKeeps& keeps)
      : file_(file), keeps_(keeps), window_(file), lines_(window_) {}

  Survey Run() {
    survey_.liveEnd = LiveEnd(window_);
    if (auto error =
            Attempt([&] { OpenInputFromSource(kChannel, std::make_unique<InOrder>(file_)); })) {
      CloseAll();
      RaiseError(*error);
    }
    ReadHeader();
    CheckHeader();
    const bool walks = survey_.HeaderRead() && !keeps_.headerOnly;
    if (walks) WalkVerses();
    CloseAll();
    if (walks) {
      rank_ = Rank::kUnterminated;
      CheckUnterminatedText();
      rank_ = Rank::kCount;
      CheckCountAgainstVerses();
      CheckAfterTheVerses();
    }
    Trim(0);
    return std::move(survey_);
  }

 private:
  // The checks in the order their findings on one line are told.
  enum class Rank {
    kHeader,
    kUnterminated,
    kLooseTerminator,
    kTextBehindTerminator,
    kEmptyVerse,
    kCount,
    kLineFeed,
    kOverlong,
    kShownLine,
    kEndOfFile,
    kMixed,
  };

  struct Found {
    Problem problem;
    Rank rank;
    std::size_t order;
  };

  void Report(Severity severity, std::size_t offset, std::string text) {
    ReportAtLine(severity, lines_.LineAt(offset), std::move(text));
  }

  void ReportAtLine(Severity severity, std::size_t line, std::string text) {
    if (severity == Severity::kError) {
      ++survey_.errorCount;
    } else {
      ++survey_.warningCount;
      if (line < keeps_.warningsFrom) {
        ++dropped_;
        return;
      }
    }
    found_.push_back({{severity, line, std::move(text)}, rank_, order_++});
    if (found_.size() >= 2 * kKeptWarnings + 64) Trim(kKeptWarnings);
  }

  // Keeps the problems in line order, every error and the first kKeptWarnings warnings; with
  // `atLeast` 0, hands them to the survey.
  void Trim(std::size_t atLeast) {
    std::stable_sort(found_.begin(), found_.end(), [](const Found& a, const Found& b) {
      if (a.problem.line != b.problem.line) return a.problem.line < b.problem.line;
      if (a.rank != b.rank) return a.rank < b.rank;
      return a.order < b.order;
    });
    std::size_t warnings = 0;
    std::vector<Found> kept;
    for (Found& found : found_) {
      if (found.problem.severity == Severity::kWarning && ++warnings > kKeptWarnings) continue;
      kept.push_back(std::move(found));
    }
    found_ = std::move(kept);
    if (atLeast != 0) return;
    for (Found& found : found_) survey_.problems.push_back(std::move(found.problem));
    survey_.earlierWarnings = dropped_;
    found_.clear();
  }

  std::size_t Position() {
    std::uint64_t position = 0;
    if (Attempt([&] { position = InputPosition(kChannel); })) return survey_.liveEnd;
    return static_cast<std::size_t>(position);
  }

  std::size_t SkipBlanks(std::size_t offset) {
    while (offset < survey_.liveEnd && window_.At(offset) == ' ') ++offset;
    return offset;
  }

  std::string Bytes(std::size_t begin, std::size_t end) {
    std::string bytes;
    while (begin < end) {
      const std::string_view piece = window_.View(begin, std::min(end, begin + kBlock));
      if (piece.empty()) break;
      bytes += piece;
      begin += piece.size();
    }
    return bytes;
  }

  // One numeric field and its number, as ReadInteger takes them. False when the file ended.
  bool ReadNumber(std::string& field, std::optional<std::int16_t>& value, std::size_t& start,
                  std::optional<ErrorCode>& error) {
    start = SkipBlanks(Position());
    if (auto ended = Attempt([&] { field = ReadNumericField(kChannel); })) {
      if (*ended == ErrorCode::kInputPastEndOfFile) return false;
      error = ended;
      return true;
    }
    std::int16_t number = 0;
    error = Attempt([&] { number = ParseNumber(field); });
    if (!error) value = number;
    return true;
  }

  void ReadHeader() {
    if (Attempt([&] { survey_.signatureLine = ReadLine(kChannel); })) return;
    survey_.headerReads = 1;
    survey_.signatureOk = verse_file::IsSignature(survey_.signatureLine);
    switchStart_ = Position();
    if (Attempt([&] { survey_.switchLine = ReadLine(kChannel); })) return;
    survey_.headerReads = 2;
    survey_.clearsScreen = verse_file::ClearsScreen(survey_.switchLine);
    if (!ReadNumber(survey_.colorField, survey_.color, survey_.colorStart, colorError_)) return;
    survey_.headerReads = 3;
    colorEnd_ = Position();
    if (!ReadNumber(survey_.countField, survey_.count, survey_.countStart, countError_)) return;
    survey_.headerReads = 4;
    survey_.countEnd = Position();
    countLine_ = lines_.LineAt(survey_.countStart);
    survey_.countLine = countLine_;
    survey_.versesStart = survey_.countEnd;
    survey_.countOnOwnLine = lines_.IsLineStart(colorEnd_) &&
                             lines_.IsLineStart(survey_.countEnd) &&
                             lines_.LineAt(survey_.countStart) == lines_.LineAt(colorEnd_) &&
                             lines_.LineAt(survey_.countEnd) == lines_.LineAt(colorEnd_) + 1;
  }

  // Each line is looked at as it is read, each verse once its terminator is; only the verse
  // being read is held, and only while it is.
  void WalkVerses() {
    Verse verse;
    bool allBlank = true;
    std::size_t lineInVerse = 0;
    // The line's storage is reused while no verse keeps it; the step is one capture, so that
    // handing it to Attempt allocates nothing.
    struct Step {
      bool ended = false;
      ReadLineAt line{0, {}};
      std::size_t next = 0;
    } step;
    ReadLineAt& line = step.line;
    const std::size_t& next = step.next;
    // The count of lines goes along with the walk from its first line (the header's checks may
    // have asked of an earlier one).
    if (keeps_.checks) lines_.LineAt(survey_.versesStart);
    for (;;) {
      // One protected step a line: the channel's position before and after it.
      step.ended = false;
      if (Attempt([at = &step] {
            at->ended = AtEndOfFile(kChannel) != 0;
            if (at->ended) return;
            at->line.offset = static_cast<std::size_t>(InputPosition(kChannel));
            ReadLine(kChannel, at->line.text);
            at->next = static_cast<std::size_t>(InputPosition(kChannel));
          }) ||
          step.ended) {
        break;
      }
      const bool terminator = verse_file::IsTerminator(line.text);
      if (!terminator && keeps_.checks) {
        rank_ = Rank::kLooseTerminator;
        CheckLooseTerminator(line);
      }
      const bool joined = line.text.find('\n') != std::string::npos;
      if (!terminator && keeps_.checks) {
        rank_ = Rank::kLineFeed;
        if (joined) LineFeedWarning(line.offset, line.text);
        rank_ = Rank::kOverlong;
        CheckOverlong(line);
      }
      rank_ = Rank::kShownLine;
      if (keeps_.checks) ScanReadLine(line, next, terminator, joined);
      if (terminator) {
        verse.terminatorOffset = line.offset;
        ++survey_.verseCount;
        rank_ = Rank::kTextBehindTerminator;
        CheckTextBehindTerminator(line);
        rank_ = Rank::kEmptyVerse;
        if (allBlank) CheckEmptyVerse(verse);
        if (keeps_.onVerse) keeps_.onVerse(survey_.verseCount);
        if (keeps_.verses) {
          verse.terminator = line.text;  // a copy: the line's storage goes on being used
          survey_.verses.push_back(std::exchange(verse, Verse{}));
        }
        if (survey_.verseCount == keeps_.lastVerse) break;
        allBlank = true;
        lineInVerse = 0;
        firstText_.reset();
        continue;
      }
      if (!IsBlankLine(line.text) && !firstText_) firstText_ = lines_.LineAt(line.offset);
      allBlank = allBlank && IsBlankLine(line.text);
      ++lineInVerse;
      if (keeps_.onLine) keeps_.onLine(survey_.verseCount + 1, lineInVerse, line.text);
      if (keeps_.verses) verse.lines.push_back(std::exchange(line, ReadLineAt{0, {}}));
    }
    survey_.unterminatedText = firstText_.has_value();
    if (keeps_.verses) survey_.trailing = std::move(verse.lines);
  }

  // ==========================================================================================
  // The header
  // ==========================================================================================

  void CheckHeader() {
    const int reads = survey_.headerReads;
    // A line 1 that runs on over line feeds explains the missing lines already.
    const bool joinedFirstLine =
        reads >= 1 && survey_.signatureLine.find('\n') != std::string::npos;
    if (reads < 4 && !joinedFirstLine) {
      const std::size_t end = survey_.liveEnd;
      std::string text =
          reads == 0 ? std::string("the file is empty")
                     : "the file ends after " + Plural(reads, "header line", "header lines");
      if (survey_.liveEnd < window_.size()) text += " (a Ctrl-Z ends it)";
      Report(Severity::kError, end == 0 ? 0 : end - 1,
             text +
                 ": a verse file starts with four lines (the signature, CLS or NOCLS, the "
                 "colour, the count); pellix2 says the file \"has been modified incorrectly\"");
    }
    if (reads >= 1 && !survey_.signatureOk) CheckSignature();
    if (reads >= 2) CheckSwitch();
    if (reads >= 3) CheckColor();
    if (reads >= 4) CheckCountField();
  }

  void CheckSignature() {
    const std::string& line = survey_.signatureLine;
    std::string why;
    std::string_view rest = line;
    if (rest.starts_with("\xEF\xBB\xBF")) {
      why = "it starts with a UTF-8 byte order mark, which the editor may hide";
      rest.remove_prefix(3);
    }
    const std::size_t feed = rest.find('\n');
    if (feed != std::string_view::npos) {
      std::string first(rest.substr(0, feed));
      why =
          "the lines end with a line feed alone (Linux line ends), which does not end a line, "
          "so line 1 runs on to the first carriage return or the end of the file";
      if (AsciiUpper(first.substr(0, first.find_last_not_of(" \t") + 1)) !=
          verse_file::kSignature) {
        why += ", and its first line is not the signature either";
      }
    } else if (AsciiUpper(rest.substr(0, rest.find_last_not_of(" \t") + 1)) ==
               verse_file::kSignature) {
      std::string_view trimmed = rest.substr(0, rest.find_last_not_of(" \t") + 1);
      if (trimmed.size() != rest.size()) {
        if (!why.empty()) why += "; ";
        why += "it has blanks at its end";
      }
      if (trimmed != verse_file::kSignature) {
        if (!why.empty()) why += "; ";
        why += "its case differs (the comparison is exact)";
      }
    } else if (why.empty()) {
      why = "it reads " + Quoted(line.substr(0, 60)) + (line.size() > 60 ? "..." : "");
    }
    Report(Severity::kError, 0,
           "line 1 is not the signature \"" + std::string(verse_file::kSignature) + "\": " + why +
               "; pellix2 says \"Not a valid PELLIX file\"");
  }

  void CheckSwitch() {
    const std::string& line = survey_.switchLine;
    if (!survey_.clearsScreen && AsciiUpper(line.substr(0, 3)) == "CLS") {
      Report(Severity::kWarning, switchStart_,
             "line 2 " + Quoted(line) +
                 " does not clear the screen: only CLS in capitals at the start of the line does");
    }
    if (line.find('\n') != std::string::npos) LineFeedWarning(switchStart_, line);
  }

  std::string NumberProblem(const char* what, std::string_view field,
                            std::optional<ErrorCode> error) {
    std::string text = "the " + std::string(what) + " " + Quoted(field);
    if (error == ErrorCode::kOverflow) {
      text +=
          " is beyond the whole numbers -32768 to 32767; pellix2 says \"There is an invalid "
          "numeric value\"";
    } else {
      text += " is no number pellix2 accepts; it stops with the run-time error \"" +
              MessageText(static_cast<std::uint16_t>(*error)) + "\"";
    }
    return text;
  }

  std::string FeedHint(std::string_view field) {
    return field.find('\n') != std::string_view::npos
               ? " (a line feed alone does not end a line, so the next line is read with it)"
               : "";
  }

  // The rest of a number's line is passed over up to its end, and a line feed alone does not
  // end it: the lines joined to it are never shown.
  void FeedsInNumberLine(std::size_t start, std::size_t end) {
    const std::string bytes = Bytes(start, end);
    const std::string_view read = bytes;
    for (std::size_t i = 0; i < read.size(); ++i) {
      if (read[i] == '\n' && (i == 0 || read[i - 1] != '\r')) {
        LineFeedWarning(start,
                        read.substr(0, read.ends_with("\r\n") ? read.size() - 2 : read.size()));
        return;
      }
    }
  }

  void CheckColor() {
    const std::size_t at = survey_.colorStart;
    if (colorError_) {
      Report(
          Severity::kError, at,
          NumberProblem("colour", survey_.colorField, colorError_) + FeedHint(survey_.colorField));
    } else if (!verse_file::IsColor(*survey_.color)) {
      Report(Severity::kError, at,
             "the colour " + Quoted(survey_.colorField) + " reads as " +
                 std::to_string(*survey_.color) + FeedHint(survey_.colorField) +
                 ": it must be 0 to 31; pellix2 says \"Error in Text foreground color number\"");
    } else {
      FeedsInNumberLine(at, colorEnd_);
    }
  }

  void CheckCountField() {
    const std::size_t at = survey_.countStart;
    const bool afterColor = survey_.headerReads >= 4 && !lines_.IsLineStart(colorEnd_) &&
                            lines_.LineAt(survey_.countStart) == lines_.LineAt(survey_.colorStart);
    std::string where;
    if (afterColor) {
      where =
          " (read from the rest of the colour's line: the colour must stand alone on its "
          "line)";
    }
    if (countError_) {
      Report(Severity::kError, at,
             NumberProblem("count", survey_.countField, countError_) + where +
                 FeedHint(survey_.countField));
      return;
    }
    if (!verse_file::IsVerseCount(*survey_.count)) {
      Report(Severity::kError, at,
             "the count " + Quoted(survey_.countField) + " reads as " +
                 std::to_string(*survey_.count) + where + FeedHint(survey_.countField) +
                 ": it must be 1 to 32767; pellix2 says \"Line 4 of PELLTEXT.DAT must contain a "
                 "positive number\"");
      return;
    }
    if (afterColor) {
      Report(Severity::kWarning, at,
             "the colour and the count share one line, so the next line is read as the first "
             "line of verse 1");
    }
    FeedsInNumberLine(at, survey_.countEnd);
    if (survey_.countEnd < survey_.liveEnd && !lines_.IsLineStart(survey_.countEnd)) {
      const std::size_t lineEnd = window_.FindAny("\r\n", survey_.countEnd, window_.size());
      Report(Severity::kWarning, survey_.countEnd,
             "the text after the count, " +
                 Quoted(Bytes(survey_.countEnd, std::min(lineEnd, survey_.liveEnd))) +
                 ", is read as the first line of verse 1");
    }
  }

  // ==========================================================================================
  // The verses against the count
  // ==========================================================================================

  using Check = void (Surveyor::*)();

  // The count when pellix2 accepts it: it chooses among verses 1 to the count.
  std::optional<std::size_t> UsableCount() const {
    const std::optional<std::int16_t>& count = survey_.count;
    if (!count || !verse_file::IsVerseCount(*count)) return std::nullopt;
    return static_cast<std::size_t>(*count);
  }

  // "verse 5" or "verses 5 to 9".
  static std::string VerseRange(std::size_t first, std::size_t last) {
    return first == last ? "verse " + std::to_string(first)
                         : "verses " + std::to_string(first) + " to " + std::to_string(last);
  }

  void CheckUnterminatedText() {
    if (!firstText_) return;
    const std::size_t terminated = survey_.verseCount;
    if (UsableCount().value_or(0) > terminated) {
      ReportAtLine(Severity::kError, *firstText_,
                   "verse " + std::to_string(terminated + 1) +
                       " has no \"@\" line after it: pellix2 shows it and then \"An attempt to "
                       "input data past the end of the file happended\"");
    } else {
      ReportAtLine(Severity::kWarning, *firstText_,
                   "the text after the last \"@\" line is never shown: it is no verse until an "
                   "\"@\" line ends it");
    }
  }

  // An "@" after blanks ends no verse.
  void CheckLooseTerminator(const ReadLineAt& line) {
    if (line.text.empty() || !IsBlank(line.text.front())) return;
    const std::size_t first = line.text.find_first_not_of(" \t");
    if (first != 0 && first != std::string::npos && line.text[first] == verse_file::kTerminator) {
      Report(Severity::kWarning, line.offset,
             "the \"@\" comes after blanks, so this line does not end a verse: it is shown "
             "as text and the verses around it are read as one");
    }
  }

  // Text behind the "@" (often a verse appended with echo to a file whose last line had no
  // line end) is read with the "@" line and never shown.
  void CheckTextBehindTerminator(const ReadLineAt& terminator) {
    const std::string& line = terminator.text;
    if (IsBlankLine(std::string_view(line).substr(1))) return;
    const std::size_t feed = line.find('\n');
    const std::string_view hidden =
        std::string_view(line).substr(1, feed == std::string::npos ? std::string::npos : feed - 1);
    const std::string joined =
        feed == std::string::npos ? "" : " and the lines joined to it by line feeds alone";
    Report(Severity::kWarning, terminator.offset,
           "the \"@\" line that ends verse " + std::to_string(survey_.verseCount) +
               " goes on with " + Quoted(hidden.substr(0, 60)) + (hidden.size() > 60 ? "..." : "") +
               joined + ": what follows an \"@\" on its line is never shown");
  }

  // Blank lines show as nothing too: the verse is as empty to the reader.
  void CheckEmptyVerse(const Verse& verse) {
    Report(
        Severity::kWarning, verse.terminatorOffset,
        "verse " + std::to_string(survey_.verseCount) + " is empty: pellix2 shows nothing for it");
  }

  // What pellix2 says for each verse the count reaches beyond those ended by "@".
  static std::string PastTheEnd(std::size_t terminated, std::size_t count, bool unterminated) {
    const std::size_t pastEnd = terminated + 1;
    std::string text;
    if (!unterminated) {
      text += "for verse " + std::to_string(pastEnd) +
              " pellix2 says \"An attempt to input data past the end of the file happended\"";
      if (count > pastEnd) text += ", and ";
    }
    if (count > pastEnd) {
      text += "for " + VerseRange(pastEnd + 1, count) + (unterminated ? " pellix2" : " it") +
              " says \"End of file reached prematurely\"";
    }
    return text;
  }

  void CheckCountAgainstVerses() {
    const std::optional<std::size_t> count = UsableCount();
    if (!count) return;
    const std::size_t terminated = survey_.verseCount;
    const bool unterminated = survey_.unterminatedText;
    // The unterminated verse alone past the end is told of where it stands.
    const bool onlyTheUnterminatedVerse = unterminated && *count == terminated + 1;
    const std::string counted = "the count is " + std::to_string(*count) + " but ";
    if (*count > terminated && !onlyTheUnterminatedVerse) {
      ReportAtLine(Severity::kError, countLine_,
                   counted +
                       (terminated == 0 ? std::string("no verse is")
                                        : Plural(terminated, "verse is", "verses are")) +
                       " ended by an \"@\" line: " + PastTheEnd(terminated, *count, unterminated));
    } else if (terminated > *count) {
      ReportAtLine(Severity::kWarning, countLine_,
                   counted + Plural(terminated, "verse is", "verses are") +
                       " in the file: " + VerseRange(*count + 1, terminated) +
                       (terminated == *count + 1 ? " is" : " are") + " never shown");
    }
  }

  // ==========================================================================================
  // What reading hides: line ends, dropped bytes, controls, widths, mixed encodings
  // ==========================================================================================

  void LineFeedWarning(std::size_t offset, std::string_view text) {
    std::size_t joined = 1;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) {
        ++joined;
      }
    }
    const std::size_t first = lines_.LineAt(offset);
    ReportAtLine(Severity::kWarning, first,
                 "a line feed alone does not end a line: lines " + std::to_string(first) + " to " +
                     std::to_string(first + joined - 1) + " are read as one line");
  }

  void CheckOverlong(const ReadLineAt& line) {
    if (line.text.size() < kStringLimit) return;
    const std::size_t lineEnd = window_.FindAny("\r", line.offset, survey_.liveEnd);
    std::size_t kept = 0;
    for (std::size_t at = line.offset; at < lineEnd;) {
      const std::string_view piece = window_.View(at, std::min(lineEnd, at + kBlock));
      kept += static_cast<std::size_t>(
          std::count_if(piece.begin(), piece.end(), [](char c) { return c != '\0'; }));
      at += piece.size();
    }
    if (kept > kStringLimit) {
      Report(Severity::kWarning, line.offset,
             "the line is " + std::to_string(kept) + " bytes long: only the first " +
                 std::to_string(kStringLimit) + " are read, the other " +
                 std::to_string(kept - kStringLimit) + " are never shown");
    }
  }

  // The lines an editor sees in one line as read, the first passed over when it is an "@" line.
  void ScanReadLine(const ReadLineAt& line, std::size_t next, bool terminator, bool joined) {
    const std::size_t end = survey_.liveEnd;
    std::size_t begin = line.offset;
    if (!joined && IsWholeAsRead(line, next)) {
      // The usual line: its bytes are the text read, and the editor sees it as one line.
      if (!terminator) ScanShownLine(begin, line.text);
      lines_.PassLine(begin, begin + line.text.size(), next);
      return;
    }
    const std::size_t first = begin;
    while (begin < std::min(next, end)) {
      const std::size_t lineEnd = window_.FindAny("\r\n", begin, end);
      if (!terminator || begin != first) ScanShownLine(begin, window_.View(begin, lineEnd));
      if (lineEnd >= end) break;
      const std::size_t lineStart = begin;
      begin = lineEnd + 1;
      if (window_.At(lineEnd) == '\r' && begin < window_.size() && window_.At(begin) == '\n') {
        ++begin;
      }
      lines_.PassLine(lineStart, lineEnd, begin);
    }
  }

  void CheckAfterTheVerses() {
    const std::size_t end = survey_.liveEnd;
    rank_ = Rank::kEndOfFile;
    if (end + 1 < window_.size()) {
      Report(Severity::kWarning, end,
             "a Ctrl-Z ends the file here: the " +
                 Plural(window_.size() - end - 1, "byte", "bytes") + " after it are never read");
    }
    rank_ = Rank::kMixed;
    if (firstUtf8_ != 0 && firstCodePage_ != 0) {
      const bool utf8First = firstUtf8_ < firstCodePage_;
      ReportAtLine(Severity::kWarning, utf8First ? firstCodePageLine_ : firstUtf8Line_,
                   std::string("UTF-8 and code page 437 are mixed: line ") +
                       std::to_string(utf8First ? firstUtf8Line_ : firstCodePageLine_) +
                       (utf8First ? " has UTF-8 characters, this one a byte that is no UTF-8"
                                  : " has a byte that is no UTF-8, this one UTF-8 characters") +
                       "; each shows as written, but an editor reads the file in one of them");
    }
  }

  // Whether a line read, joined to no other by a line feed alone, lies in the file as its text
  // and the CR that ends it (a LF behind it belonging to the line end): nothing dropped or cut.
  bool IsWholeAsRead(const ReadLineAt& line, std::size_t next) {
    const std::size_t size = line.text.size();
    const std::size_t read = next - line.offset;
    if (size >= kStringLimit || next > survey_.liveEnd || (read != size + 1 && read != size + 2)) {
      return false;
    }
    // Two bytes behind the text are a CR and a LF, unless a dropped NUL and a CR.
    const std::string_view ending = window_.View(line.offset + size, next);
    return ending.size() == read - size && ending[0] == '\r' &&
           (ending.size() == 1 || ending[1] == '\n');
  }

  // One line on the screen, starting at `begin`: its controls, NULs, width and the encoding of
  // its characters.
  void ScanShownLine(std::size_t begin, std::string_view text) {
    if (IsPlainText(text)) {
      if (text.size() > kScreenColumns) {
        ReportAtLine(Severity::kWarning, lines_.LineAt(begin), WideLineText(text.size()));
      }
      return;
    }
    // Every finding here is on this one line.
    const std::size_t lineNumber = lines_.LineAt(begin);
    std::vector<std::string> found;
    bool nul = false;
    bool control = false;
    bool plain = true;  // printable ASCII alone, one cell a byte
    for (std::size_t i = 0; i < text.size();) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if (byte >= 0x20 && byte < 0x7F) {
        ++i;
        continue;
      }
      plain = false;
      const std::size_t length = CharacterLength(text.substr(i));
      if (length > 1) {
        if (firstUtf8_ == 0) {
          firstUtf8_ = begin + i + 1;
          firstUtf8Line_ = lineNumber;
        }
        i += length;
        continue;
      }
      if (byte == 0) {
        if (!nul) found.emplace_back("a NUL byte is dropped when the line is read");
        nul = true;
      } else if (byte < 0x20 || byte == 0x7F) {
        if (byte != '\t' && !control) found.push_back(ControlText(byte));
        control = control || byte != '\t';
      } else {
        if (byte >= 0x80 && firstCodePage_ == 0) {
          firstCodePage_ = begin + i + 1;
          firstCodePageLine_ = lineNumber;
        }
        if (byte == 0xC2 && i + 1 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(text[i + 1]) <= 0x9F && !control) {
          found.emplace_back("a UTF-8 control character (C1) is shown as two code page 437 glyphs");
          control = true;
        }
      }
      ++i;
    }
    // As the console counts cells: a wide character takes two.
    const std::size_t cells = plain ? text.size() : ScreenWidth(text);
    if (cells > kScreenColumns) {
      found.push_back(WideLineText(cells));
    }
    for (std::string& text : found) ReportAtLine(Severity::kWarning, lineNumber, std::move(text));
  }

  static std::string WideLineText(std::size_t cells) {
    return "the line is " + std::to_string(cells) +
           " characters wide: on an 80-column screen it wraps, in the middle of a word";
  }

  static std::string ControlText(unsigned char byte) {
    constexpr char kHex[] = "0123456789ABCDEF";
    std::string code = "0x";
    code += kHex[byte >> 4];
    code += kHex[byte & 0xF];
    switch (byte) {
      case 0x07:
        return "a bell character (" + code + ") sounds a tone instead of showing";
      case 0x0B:
        return "a control character (" + code + ") moves the cursor to the top left";
      case 0x0C:
        return "a form feed (" + code + ") clears the screen";
      case 0x1B:
        return "an escape character (" + code +
               ") is shown as the glyph \xE2\x86\x90; it starts no terminal sequence";
      case 0x1C:
      case 0x1D:
      case 0x1E:
      case 0x1F:
        return "a control character (" + code + ") moves the cursor instead of showing";
      default:
        return "a control character (" + code + ") is shown as the glyph " +
               GlyphText(std::string(1, static_cast<char>(byte)));
    }
  }

  FileBytes& file_;
  const SurveyKeeps& keeps_;
  Window window_;
  LineCounter lines_;
  Survey survey_;
  std::vector<Found> found_;
  std::size_t order_ = 0;
  std::size_t dropped_ = 0;  // warnings before the lines asked for
  Rank rank_ = Rank::kHeader;
  std::size_t countLine_ = 0;
  std::optional<std::size_t> firstText_;  // the first line of text after the last "@" line
  std::size_t firstUtf8_ = 0;             // just after the first UTF-8 character shown
  std::size_t firstUtf8Line_ = 0;
  std::size_t firstCodePage_ = 0;  // just after the first byte that is no UTF-8
  std::size_t firstCodePageLine_ = 0;
  std::size_t switchStart_ = 0;
  std::size_t colorEnd_ = 0;
  std::optional<ErrorCode> colorError_;
  std::optional<ErrorCode> countError_;
};

}  // namespace

struct EditorLines::Held {
  explicit Held(std::string_view bytes) : file(bytes), window(file), lines(window) {}
  MemoryBytes file;
  Window window;
  LineCounter lines;
};

EditorLines::EditorLines(std::string_view bytes) : held_(std::make_unique<Held>(bytes)) {}

EditorLines::~EditorLines() = default;

std::size_t EditorLines::LineAt(std::size_t offset) {
  return held_->lines.LineAt(offset);
}

std::size_t EditorLines::count() {
  return held_->lines.LineAt(held_->window.size());
}

std::size_t Survey::OmittedWarnings() const {
  const auto kept = static_cast<std::size_t>(
      std::count_if(problems.begin(), problems.end(),
                    [](const Problem& p) { return p.severity == Severity::kWarning; }));
  return warningCount - kept - earlierWarnings;
}

namespace {

class OwnedBytes : public MemoryBytes {
 public:
  explicit OwnedBytes(std::unique_ptr<std::string> bytes)
      : MemoryBytes(*bytes), bytes_(std::move(bytes)) {}

 private:
  std::unique_ptr<std::string> bytes_;
};

}  // namespace

std::unique_ptr<FileBytes> HeldBytes(std::string bytes) {
  return std::make_unique<OwnedBytes>(std::make_unique<std::string>(std::move(bytes)));
}

Survey SurveyBytes(std::string_view bytes) {
  MemoryBytes file(bytes);
  SurveyKeeps keeps;
  keeps.verses = true;
  return Surveyor(file, keeps).Run();
}

Survey SurveyFile(FileBytes& bytes, const SurveyKeeps& keeps) {
  return Surveyor(bytes, keeps).Run();
}

std::string ColorName(std::int16_t color) {
  if (color < 0 || color > 31) return "no colour";
  std::string name = kColorNames[color & 15];
  return color >= 16 ? "blinking " + name : name;
}

std::string Plural(std::size_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace pellix::author
