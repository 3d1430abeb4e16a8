// The survey reads the bytes through a run-time channel with exactly the statements the daily
// program uses (ReadLine for lines 1 and 2, the numeric field and its number for lines 3 and 4,
// then ReadLine up to the end), so that what it finds is what the daily program meets. The raw
// bytes are looked at only for what reading hides: line ends, dropped and control bytes, widths.
#include "author/survey.h"

#include <algorithm>
#include <array>
#include <set>

#include "author/attempt.h"
#include "runtime/frame.h"
#include "runtime/numeric_fields.h"
#include "runtime/text_input.h"
#include "runtime/text_output.h"
#include "runtime/text_width.h"
#include "versefile/verse_file.h"

namespace pellix::author {
namespace {

constexpr std::int16_t kChannel = verse_file::kChannel;
constexpr char kEndOfFileByte = 0x1A;
constexpr std::size_t kScreenColumns = 80;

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

bool IsBlankLine(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string ToUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

class Surveyor {
 public:
  Surveyor(std::string_view bytes) : bytes_(bytes), lines_(bytes) {}

  Survey Run() {
    survey_.liveEnd = std::min(bytes_.find(kEndOfFileByte), bytes_.size());
    if (auto error = Attempt([&] { OpenInputFromMemory(kChannel, bytes_); })) {
      CloseAll();
      RaiseError(*error);
    }
    ReadHeader();
    if (survey_.HeaderRead()) WalkVerses();
    CloseAll();
    CheckHeader();
    if (survey_.HeaderRead()) {
      // The checks of the verses, each on its own, in the order their findings are told.
      static constexpr Check kVerseChecks[] = {
          &Surveyor::CheckUnterminatedText,      &Surveyor::CheckLooseTerminators,
          &Surveyor::CheckTextBehindTerminators, &Surveyor::CheckEmptyVerses,
          &Surveyor::CheckCountAgainstVerses,
      };
      for (Check check : kVerseChecks) (this->*check)();
      ScanVerseBytes();
    }
    std::stable_sort(survey_.problems.begin(), survey_.problems.end(),
                     [](const Problem& a, const Problem& b) { return a.line < b.line; });
    return std::move(survey_);
  }

 private:
  void Report(Severity severity, std::size_t offset, std::string text) {
    survey_.problems.push_back({severity, lines_.LineAt(offset), std::move(text)});
  }

  std::size_t Position() {
    std::uint64_t position = 0;
    if (Attempt([&] { position = InputPosition(kChannel); })) return survey_.liveEnd;
    return static_cast<std::size_t>(position);
  }

  std::size_t SkipBlanks(std::size_t offset) const {
    while (offset < survey_.liveEnd && bytes_[offset] == ' ') ++offset;
    return offset;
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
    survey_.versesStart = survey_.countEnd;
    survey_.countOnOwnLine = lines_.IsLineStart(colorEnd_) &&
                             lines_.IsLineStart(survey_.countEnd) &&
                             lines_.LineAt(survey_.countStart) == lines_.LineAt(colorEnd_) &&
                             lines_.LineAt(survey_.countEnd) == lines_.LineAt(colorEnd_) + 1;
  }

  void WalkVerses() {
    Verse verse;
    for (;;) {
      std::int16_t atEnd = 0;
      if (Attempt([&] { atEnd = AtEndOfFile(kChannel); }) || atEnd != 0) break;
      ReadLineAt line{Position(), {}};
      if (Attempt([&] { ReadLine(kChannel, line.text); })) break;
      if (verse_file::IsTerminator(line.text)) {
        verse.terminatorOffset = line.offset;
        verse.terminator = std::move(line.text);
        survey_.verses.push_back(std::move(verse));
        verse = Verse{};
      } else {
        verse.lines.push_back(std::move(line));
      }
    }
    survey_.trailing = std::move(verse.lines);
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
      if (survey_.liveEnd < bytes_.size()) text += " (a Ctrl-Z ends it)";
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
      if (ToUpper(first.substr(0, first.find_last_not_of(" \t") + 1)) != verse_file::kSignature) {
        why += ", and its first line is not the signature either";
      }
    } else if (ToUpper(rest.substr(0, rest.find_last_not_of(" \t") + 1)) ==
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
    if (!survey_.clearsScreen && ToUpper(line.substr(0, 3)) == "CLS") {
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
    const std::string_view read = bytes_.substr(start, end - start);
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
      const std::size_t lineEnd = bytes_.find_first_of("\r\n", survey_.countEnd);
      Report(Severity::kWarning, survey_.countEnd,
             "the text after the count, " +
                 Quoted(bytes_.substr(survey_.countEnd,
                                      std::min(lineEnd, survey_.liveEnd) - survey_.countEnd)) +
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
    if (!survey_.HasUnterminatedText()) return;
    const std::size_t terminated = survey_.verses.size();
    const std::size_t at = FirstNonBlank(survey_.trailing);
    if (UsableCount().value_or(0) > terminated) {
      Report(Severity::kError, at,
             "verse " + std::to_string(terminated + 1) +
                 " has no \"@\" line after it: pellix2 shows it and then \"An attempt to "
                 "input data past the end of the file happended\"");
    } else {
      Report(Severity::kWarning, at,
             "the text after the last \"@\" line is never shown: it is no verse until an \"@\" "
             "line ends it");
    }
  }

  // An "@" after blanks ends no verse.
  void ReportLooseTerminators(const std::vector<ReadLineAt>& lines) {
    for (const ReadLineAt& line : lines) {
      const std::size_t first = line.text.find_first_not_of(" \t");
      if (first != 0 && first != std::string::npos && line.text[first] == verse_file::kTerminator) {
        Report(Severity::kWarning, line.offset,
               "the \"@\" comes after blanks, so this line does not end a verse: it is shown "
               "as text and the verses around it are read as one");
      }
    }
  }

  void CheckLooseTerminators() {
    for (const Verse& verse : survey_.verses) ReportLooseTerminators(verse.lines);
    ReportLooseTerminators(survey_.trailing);
  }

  // Text behind the "@" (often a verse appended with echo to a file whose last line had no
  // line end) is read with the "@" line and never shown.
  void CheckTextBehindTerminators() {
    for (std::size_t k = 0; k < survey_.verses.size(); ++k) {
      const std::string& line = survey_.verses[k].terminator;
      if (IsBlankLine(std::string_view(line).substr(1))) continue;
      const std::size_t feed = line.find('\n');
      const std::string_view hidden = std::string_view(line).substr(
          1, feed == std::string::npos ? std::string::npos : feed - 1);
      const std::string joined =
          feed == std::string::npos ? "" : " and the lines joined to it by line feeds alone";
      Report(Severity::kWarning, survey_.verses[k].terminatorOffset,
             "the \"@\" line that ends verse " + std::to_string(k + 1) + " goes on with " +
                 Quoted(hidden.substr(0, 60)) + (hidden.size() > 60 ? "..." : "") + joined +
                 ": what follows an \"@\" on its line is never shown");
    }
  }

  // Blank lines show as nothing too: the verse is as empty to the reader.
  void CheckEmptyVerses() {
    for (std::size_t k = 0; k < survey_.verses.size(); ++k) {
      const std::vector<ReadLineAt>& lines = survey_.verses[k].lines;
      if (std::all_of(lines.begin(), lines.end(),
                      [](const ReadLineAt& line) { return IsBlankLine(line.text); })) {
        Report(Severity::kWarning, survey_.verses[k].terminatorOffset,
               "verse " + std::to_string(k + 1) + " is empty: pellix2 shows nothing for it");
      }
    }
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
    const std::size_t terminated = survey_.verses.size();
    const bool unterminated = survey_.HasUnterminatedText();
    // The unterminated verse alone past the end is told of where it stands.
    const bool onlyTheUnterminatedVerse = unterminated && *count == terminated + 1;
    const std::string counted = "the count is " + std::to_string(*count) + " but ";
    if (*count > terminated && !onlyTheUnterminatedVerse) {
      Report(Severity::kError, survey_.countStart,
             counted +
                 (terminated == 0 ? std::string("no verse is")
                                  : Plural(terminated, "verse is", "verses are")) +
                 " ended by an \"@\" line: " + PastTheEnd(terminated, *count, unterminated));
    } else if (terminated > *count) {
      Report(Severity::kWarning, survey_.countStart,
             counted + Plural(terminated, "verse is", "verses are") +
                 " in the file: " + VerseRange(*count + 1, terminated) +
                 (terminated == *count + 1 ? " is" : " are") + " never shown");
    }
  }

  std::size_t FirstNonBlank(const std::vector<ReadLineAt>& lines) const {
    for (const ReadLineAt& line : lines) {
      if (!IsBlankLine(line.text)) return line.offset;
    }
    return lines.empty() ? survey_.liveEnd : lines.front().offset;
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
    survey_.problems.push_back({Severity::kWarning, first,
                                "a line feed alone does not end a line: lines " +
                                    std::to_string(first) + " to " +
                                    std::to_string(first + joined - 1) + " are read as one line"});
  }

  void ScanVerseBytes() {
    std::set<std::size_t> terminators;
    for (const Verse& verse : survey_.verses) terminators.insert(verse.terminatorOffset);
    auto lineFeeds = [&](const std::vector<ReadLineAt>& lines) {
      for (const ReadLineAt& line : lines) {
        if (line.text.find('\n') != std::string::npos) LineFeedWarning(line.offset, line.text);
      }
    };
    for (const Verse& verse : survey_.verses) lineFeeds(verse.lines);
    lineFeeds(survey_.trailing);
    auto overlong = [&](const std::vector<ReadLineAt>& lines) {
      for (const ReadLineAt& line : lines) {
        if (line.text.size() < kStringLimit) continue;
        const std::size_t lineEnd = std::min(bytes_.find('\r', line.offset), survey_.liveEnd);
        const auto kept = static_cast<std::size_t>(
            std::count_if(bytes_.begin() + static_cast<std::ptrdiff_t>(line.offset),
                          bytes_.begin() + static_cast<std::ptrdiff_t>(lineEnd),
                          [](char c) { return c != '\0'; }));
        if (kept > kStringLimit) {
          Report(Severity::kWarning, line.offset,
                 "the line is " + std::to_string(kept) + " bytes long: only the first " +
                     std::to_string(kStringLimit) + " are read, the other " +
                     std::to_string(kept - kStringLimit) + " are never shown");
        }
      }
    };
    for (const Verse& verse : survey_.verses) overlong(verse.lines);
    overlong(survey_.trailing);

    const std::size_t end = survey_.liveEnd;
    std::size_t firstUtf8 = 0;
    std::size_t firstCodePage = 0;
    for (std::size_t line = lines_.LineAt(survey_.versesStart); line <= lines_.count(); ++line) {
      const std::size_t begin = std::max(lines_.StartOf(line), survey_.versesStart);
      if (begin >= end) break;
      std::size_t lineEnd = begin;
      while (lineEnd < end && bytes_[lineEnd] != '\r' && bytes_[lineEnd] != '\n') ++lineEnd;
      if (terminators.count(begin) == 0) ScanShownLine(begin, lineEnd, firstUtf8, firstCodePage);
    }
    if (end + 1 < bytes_.size()) {
      Report(Severity::kWarning, end,
             "a Ctrl-Z ends the file here: the " +
                 Plural(bytes_.size() - end - 1, "byte", "bytes") + " after it are never read");
    }
    if (firstUtf8 != 0 && firstCodePage != 0) {
      const bool utf8First = firstUtf8 < firstCodePage;
      Report(Severity::kWarning, utf8First ? firstCodePage - 1 : firstUtf8 - 1,
             std::string("UTF-8 and code page 437 are mixed: line ") +
                 std::to_string(lines_.LineAt((utf8First ? firstUtf8 : firstCodePage) - 1)) +
                 (utf8First ? " has UTF-8 characters, this one a byte that is no UTF-8"
                            : " has a byte that is no UTF-8, this one UTF-8 characters") +
                 "; each shows as written, but an editor reads the file in one of them");
    }
  }

  // One line on the screen: its controls, NULs, width and the encoding of its characters.
  void ScanShownLine(std::size_t begin, std::size_t end, std::size_t& firstUtf8,
                     std::size_t& firstCodePage) {
    bool nul = false;
    bool control = false;
    for (std::size_t i = begin; i < end;) {
      const auto byte = static_cast<unsigned char>(bytes_[i]);
      const std::size_t length = CharacterLength(bytes_.substr(i, end - i));
      if (length > 1) {
        if (firstUtf8 == 0) firstUtf8 = i + 1;
        i += length;
        continue;
      }
      if (byte == 0) {
        if (!nul) Report(Severity::kWarning, i, "a NUL byte is dropped when the line is read");
        nul = true;
      } else if (byte < 0x20 || byte == 0x7F) {
        if (byte != '\t' && !control) Report(Severity::kWarning, i, ControlText(byte));
        control = control || byte != '\t';
      } else {
        if (byte >= 0x80 && firstCodePage == 0) firstCodePage = i + 1;
        if (byte == 0xC2 && i + 1 < end && static_cast<unsigned char>(bytes_[i + 1]) >= 0x80 &&
            static_cast<unsigned char>(bytes_[i + 1]) <= 0x9F && !control) {
          Report(Severity::kWarning, i,
                 "a UTF-8 control character (C1) is shown as two code page 437 glyphs");
          control = true;
        }
      }
      ++i;
    }
    // As the console counts cells: a wide character takes two.
    const std::size_t cells = ScreenWidth(bytes_.substr(begin, end - begin));
    if (cells > kScreenColumns) {
      Report(Severity::kWarning, begin,
             "the line is " + std::to_string(cells) +
                 " characters wide: on an 80-column screen it wraps, in the middle of a word");
    }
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

  std::string_view bytes_;
  EditorLines lines_;
  Survey survey_;
  std::size_t switchStart_ = 0;
  std::size_t colorEnd_ = 0;
  std::optional<ErrorCode> colorError_;
  std::optional<ErrorCode> countError_;
};

}  // namespace

EditorLines::EditorLines(std::string_view bytes) : size_(bytes.size()) {
  starts_.push_back(0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    if ((bytes[i] == '\n' || bytes[i] == '\r') && i + 1 < bytes.size()) starts_.push_back(i + 1);
  }
}

std::size_t EditorLines::LineAt(std::size_t offset) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), offset) -
                                  starts_.begin());
}

bool EditorLines::IsLineStart(std::size_t offset) const {
  return offset >= size_ || std::binary_search(starts_.begin(), starts_.end(), offset);
}

std::size_t Survey::ErrorCount() const {
  return static_cast<std::size_t>(
      std::count_if(problems.begin(), problems.end(),
                    [](const Problem& p) { return p.severity == Severity::kError; }));
}

std::size_t Survey::WarningCount() const {
  return problems.size() - ErrorCount();
}

bool Survey::HasUnterminatedText() const {
  return std::any_of(trailing.begin(), trailing.end(),
                     [](const ReadLineAt& line) { return !IsBlankLine(line.text); });
}

Survey SurveyBytes(std::string_view bytes) {
  return Surveyor(bytes).Run();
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
