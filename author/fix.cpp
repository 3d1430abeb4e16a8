#include "author/fix.h"

#include <algorithm>

#include "author/survey.h"
#include "runtime/ascii.h"
#include "runtime/byte_source.h"
#include "runtime/text_input.h"
#include "runtime/text_width.h"
#include "versefile/verse_file.h"

namespace pellix::author {
namespace {

constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct SplitText {
  std::vector<std::string> lines;
  bool lastHasEnd = false;
  std::size_t feedsAlone = 0;
  std::size_t returnsAlone = 0;
};

SplitText Split(std::string_view text) {
  SplitText split;
  std::string current;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
        ++i;
      } else if (c == '\r') {
        ++split.returnsAlone;
      } else {
        ++split.feedsAlone;
      }
      split.lines.push_back(std::move(current));
      current.clear();
      continue;
    }
    current += c;
  }
  split.lastHasEnd = current.empty() && !text.empty();
  if (!current.empty()) split.lines.push_back(std::move(current));
  return split;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += kCrLf;
  }
  return text;
}

// Line 1 as it would be with the mistakes an editor makes easily undone.
std::string MendedSignature(std::string line) {
  line.erase(std::remove(line.begin(), line.end(), '\0'), line.end());
  if (line.starts_with(kByteOrderMark)) line.erase(0, kByteOrderMark.size());
  line.erase(line.find_last_not_of(" \t") + 1);
  return AsciiUpper(line);
}

constexpr std::size_t kBlock = 1 << 16;
constexpr std::size_t kHeldBack = 8 * kBlock;
// Line 1 is looked at this far: a longer one is no signature, mended or not.
constexpr std::size_t kFirstLineHeld = 1 << 16;

// The lines of the live part of a file as an editor splits them, counted in one reading.
struct Lines {
  std::size_t liveEnd = 0;
  std::size_t count = 0;
  bool lastHasEnd = false;
  std::size_t feedsAlone = 0;
  std::size_t returnsAlone = 0;
  std::string first;  // line 1, at most kFirstLineHeld bytes of it
};

Lines CountLines(FileBytes& file) {
  Lines lines;
  std::string block(kBlock, '\0');
  bool inLine = false;   // bytes of an unended line seen
  bool afterCr = false;  // the last byte was a CR
  for (std::size_t at = 0;;) {
    const std::size_t got = file.ReadAt(at, block.data(), block.size());
    std::size_t i = 0;
    bool ended = got == 0;
    for (; i < got; ++i) {
      const char c = block[i];
      if (static_cast<unsigned char>(c) == kEndOfFileByte) {
        ended = true;
        break;
      }
      if (c == '\n' && afterCr) {
        afterCr = false;
        continue;
      }
      if (afterCr) ++lines.returnsAlone;
      afterCr = false;
      if (c == '\r' || c == '\n') {
        if (c == '\r') {
          afterCr = true;
        } else {
          ++lines.feedsAlone;
        }
        ++lines.count;
        inLine = false;
        continue;
      }
      if (lines.count == 0 && lines.first.size() < kFirstLineHeld) lines.first += c;
      inLine = true;
    }
    at += i;
    if (ended) {
      lines.liveEnd = at;
      break;
    }
  }
  if (afterCr) ++lines.returnsAlone;
  lines.lastHasEnd = !inLine && lines.liveEnd > 0;
  if (inLine) ++lines.count;
  return lines;
}

// The repaired file, made as it is read: the live part with every line ended by CR LF (line 1
// and the count's line replaced when asked), what is appended, then the rest after the Ctrl-Z
// as it was. Read backwards, it is made again from the start.
class RepairedBytes : public FileBytes {
 public:
  RepairedBytes(FileBytes& file, const Lines& lines) : file_(file), lines_(lines) {
    size_ = Measure();
  }

  std::optional<std::string> firstLine;  // line 1 replaced
  std::size_t replacedLine = 0;          // this line replaced by `replacement`
  std::string replacement;
  std::string appended;  // after the last line

  // The size with the replacements set now.
  void Settle() { size_ = Measure(); }

  std::size_t Size() const override { return size_; }

  std::size_t ReadAt(std::size_t offset, char* into, std::size_t room) override {
    if (offset < made_ - held_.size()) Restart();
    while (made_ < offset + room && !done_) {
      Make();
      // Only the last stretch before what is asked is kept: the survey looks back a few blocks
      // at most behind its reading.
      const std::size_t heldFrom = made_ - held_.size();
      if (offset > heldFrom + kHeldBack) held_.erase(0, offset - heldFrom - kHeldBack);
    }
    if (offset >= made_) return 0;
    const std::size_t heldFrom = made_ - held_.size();
    const std::size_t count = std::min(room, made_ - offset);
    held_.copy(into, count, offset - heldFrom);
    return count;
  }

 private:
  std::size_t Measure() {
    Restart();
    std::size_t size = 0;
    while (!done_) {
      Make();
      size += held_.size();
      held_.clear();
    }
    Restart();
    return size;
  }

  void Restart() {
    held_.clear();
    made_ = 0;
    read_ = 0;
    line_ = 1;
    inLine_ = false;
    afterCr_ = false;
    stage_ = Stage::kLive;
    done_ = false;
  }

  void Emit(std::string_view bytes) {
    held_ += bytes;
    made_ += bytes.size();
  }

  void StartLine() {
    if (line_ == 1 && firstLine) Emit(*firstLine);
    if (line_ == replacedLine) Emit(replacement);
  }

  bool Replaced() const { return (line_ == 1 && firstLine) || line_ == replacedLine; }

  void EndLine() {
    if (!inLine_) StartLine();
    Emit(kCrLf);
    ++line_;
    inLine_ = false;
  }

  // One block more of the repaired file.
  void Make() {
    if (stage_ == Stage::kLive) {
      const std::size_t want = std::min(kBlock, lines_.liveEnd - read_);
      if (want == 0) {
        if (inLine_) EndLine();
        stage_ = Stage::kAppended;
        return;
      }
      std::string block(want, '\0');
      const std::size_t got = file_.ReadAt(read_, block.data(), want);
      if (got == 0) {
        // Cut short while it was read: what came is all there is.
        if (inLine_) EndLine();
        stage_ = Stage::kAppended;
        return;
      }
      for (std::size_t i = 0; i < got; ++i) {
        const char c = block[i];
        if (c == '\n' && afterCr_) {
          afterCr_ = false;
          continue;
        }
        afterCr_ = c == '\r';
        if (c == '\r' || c == '\n') {
          EndLine();
          continue;
        }
        if (!inLine_) {
          StartLine();
          inLine_ = true;
        }
        if (!Replaced()) Emit(std::string_view(&block[i], 1));
      }
      read_ += got;
      return;
    }
    if (stage_ == Stage::kAppended) {
      Emit(appended);
      stage_ = Stage::kTail;
      read_ = lines_.liveEnd;
      return;
    }
    std::string block(kBlock, '\0');
    const std::size_t got = file_.ReadAt(read_, block.data(), block.size());
    if (got == 0) {
      done_ = true;
      return;
    }
    Emit(std::string_view(block).substr(0, got));
    read_ += got;
  }

  enum class Stage { kLive, kAppended, kTail };

  FileBytes& file_;
  const Lines lines_;
  std::size_t size_ = 0;
  std::string held_;  // the last bytes made
  std::size_t made_ = 0;
  std::size_t read_ = 0;
  std::size_t line_ = 1;
  bool inLine_ = false;
  bool afterCr_ = false;
  Stage stage_ = Stage::kLive;
  bool done_ = false;
};

// The count's line set to the number of terminated verses, when line 4 holds the count alone;
// otherwise left for the author. False when it cannot be set.
bool SetCount(RepairedBytes& repaired, const Survey& survey, std::size_t verses,
              std::vector<std::string>& changes) {
  if (!survey.HeaderRead() || !survey.countOnOwnLine || verses == 0) return false;
  const auto target = static_cast<std::int16_t>(
      std::min<std::size_t>(verses, static_cast<std::size_t>(verse_file::kHighestVerseCount)));
  if (survey.count && *survey.count == target) return true;
  repaired.replacedLine = survey.countLine;
  repaired.replacement = std::to_string(target);
  changes.push_back("line " + std::to_string(survey.countLine) + ": the count is now " +
                    std::to_string(target) +
                    (survey.count ? " (was " + std::to_string(*survey.count) + ")" : ""));
  return true;
}

struct Planned {
  Repair repair;
  RepairedBytes* repaired = nullptr;
  Survey survey;          // of the live part with line ends and signature mended
  std::size_t lines = 0;  // of the repaired file, before any verse is added
};

// The line ends and the signature mended; the survey of what that makes.
Planned PlanRepairs(FileBytes& file) {
  Planned planned;
  Repair& repair = planned.repair;
  const Lines lines = CountLines(file);
  if (lines.count == 0) {
    repair.refused = true;
    repair.reason = "the file is empty: it may not be a verse file at all";
    return planned;
  }
  if (lines.feedsAlone + lines.returnsAlone > 0 || !lines.lastHasEnd) {
    std::string what = "line ends are now CR LF (";
    if (lines.feedsAlone > 0) what += std::to_string(lines.feedsAlone) + " line feeds alone";
    if (lines.feedsAlone > 0 && lines.returnsAlone > 0) what += ", ";
    if (lines.returnsAlone > 0) {
      what += std::to_string(lines.returnsAlone) + " carriage returns alone";
    }
    if (!lines.lastHasEnd) {
      if (lines.feedsAlone + lines.returnsAlone > 0) what += ", ";
      what += "the last line had none";
    }
    repair.changes.push_back(what + ")");
  }
  // Line 1 as read: without NULs, and no longer than a line is read.
  std::string first = lines.first;
  first.erase(std::remove(first.begin(), first.end(), '\0'), first.end());
  if (first.size() > kStringLimit) first.resize(kStringLimit);
  auto repaired = std::make_unique<RepairedBytes>(file, lines);
  if (!verse_file::IsSignature(first)) {
    if (MendedSignature(lines.first) != verse_file::kSignature) {
      repair.refused = true;
      repair.reason = "line 1 is not the signature \"" + std::string(verse_file::kSignature) +
                      "\", even with line ends, blanks and case mended: it may not be a verse "
                      "file at all";
      return planned;
    }
    repaired->firstLine = std::string(verse_file::kSignature);
    repaired->Settle();
    repair.changes.push_back("line 1: the signature is now written \"" +
                             std::string(verse_file::kSignature) + "\"");
  }
  planned.survey = SurveyFile(*repaired, SurveyKeeps::Unchecked());
  planned.lines = lines.count;
  planned.repaired = repaired.get();
  repair.bytes = std::move(repaired);
  return planned;
}

// Text after the last "@" line ends as a verse of its own, on a line after the others. The
// verses ended then.
std::size_t EndUnterminatedVerse(Planned& planned) {
  std::size_t verses = planned.survey.verseCount;
  if (planned.survey.HeaderRead() && planned.survey.HasUnterminatedText()) {
    planned.repaired->appended = "@\r\n";
    ++planned.lines;
    ++verses;
    planned.repair.changes.push_back("line " + std::to_string(planned.lines) +
                                     ": an \"@\" line now ends verse " + std::to_string(verses));
  }
  return verses;
}

}  // namespace

Repair RepairFile(FileBytes& file) {
  Planned planned = PlanRepairs(file);
  Repair& repair = planned.repair;
  if (repair.refused) return std::move(planned.repair);
  const std::size_t verses = EndUnterminatedVerse(planned);
  SetCount(*planned.repaired, planned.survey, verses, repair.changes);
  planned.repaired->Settle();
  return std::move(planned.repair);
}

Repair AppendVerse(FileBytes& file, const std::vector<std::string>& verseLines) {
  Planned planned = PlanRepairs(file);
  Repair& repair = planned.repair;
  if (repair.refused) return std::move(planned.repair);
  const Survey& survey = planned.survey;
  const std::size_t verses = EndUnterminatedVerse(planned);
  // The count is first mended as a repair (and told), then set for the new verse.
  SetCount(*planned.repaired, survey, verses, repair.changes);
  planned.repaired->replacedLine = 0;
  std::vector<std::string> counted;
  if (!SetCount(*planned.repaired, survey, verses + 1, counted)) {
    repair.refused = true;
    repair.reason =
        "the count cannot be updated: line 4 must hold the count alone (run "
        "'pelltext check')";
    return std::move(planned.repair);
  }
  // The count follows the new verse: that is what adding means, not a repair to report.
  planned.repaired->appended += Joined(verseLines) + "@\r\n";
  planned.repaired->Settle();
  repair.addedLine = planned.lines + 1;
  return std::move(planned.repair);
}

std::string AllBytes(FileBytes& file) {
  std::string bytes(file.Size(), '\0');
  bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
  return bytes;
}

std::string NewVerseFile(const std::vector<std::string>& verseLines) {
  return std::string(verse_file::kSignature) + "\r\nNOCLS\r\n14\r\n1\r\n" + Joined(verseLines) +
         "@\r\n";
}

std::vector<std::string> VerseLines(std::string_view text, std::size_t width) {
  std::vector<std::string> lines;
  for (std::string line : Split(text).lines) {
    line.erase(line.find_last_not_of(" \t") + 1);
    while (width > 0 && ScreenWidth(line) > width) {
      // The last blank that keeps the line within the width, else the first one after it.
      std::size_t cut = std::string::npos;
      for (std::size_t i = 1; i < line.size(); ++i) {
        if (line[i] != ' ' || line[i - 1] == ' ' || (i + 1 < line.size() && line[i + 1] == '@')) {
          continue;
        }
        if (ScreenWidth(std::string_view(line).substr(0, i)) <= width || cut == std::string::npos) {
          cut = i;
        } else {
          break;
        }
      }
      if (cut == std::string::npos) {
        // Text of wide characters (Chinese, Japanese) has no blanks: it breaks between them.
        const std::size_t fits = BytesWithin(line, width);
        const std::string_view next = std::string_view(line).substr(fits);
        if (fits == 0 || next.empty() || DrawnCells(next.substr(0, BytesWithin(next, 2))) != 2) {
          break;
        }
        lines.push_back(line.substr(0, fits));
        line.erase(0, fits);
        continue;
      }
      lines.push_back(line.substr(0, cut));
      line.erase(0, line.find_first_not_of(' ', cut));
    }
    lines.push_back(std::move(line));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  const auto first = std::find_if(lines.begin(), lines.end(),
                                  [](const std::string& line) { return !line.empty(); });
  lines.erase(lines.begin(), first);
  return lines;
}

}  // namespace pellix::author
