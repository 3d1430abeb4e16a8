#include "author/fix.h"

#include <algorithm>

#include "author/survey.h"
#include "runtime/ascii.h"
#include "runtime/byte_source.h"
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

// Replaces line `line` (1-based) of text whose lines all end in CR LF.
std::string WithLine(const std::string& text, std::size_t line, std::string_view replacement) {
  std::size_t start = 0;
  for (std::size_t k = 1; k < line; ++k) start = text.find(kCrLf, start) + kCrLf.size();
  const std::size_t end = text.find(kCrLf, start);
  return text.substr(0, start) + std::string(replacement) + text.substr(end);
}

// The count line of a repaired text set to the number of terminated verses, when line 4 holds
// the count alone; otherwise left for the author.
void SetCount(Repair& repair, std::size_t live, std::size_t verses) {
  const std::string text = repair.bytes.substr(0, live);
  const Survey survey = SurveyBytes(text);
  if (!survey.HeaderRead() || !survey.countOnOwnLine || verses == 0) return;
  const auto target = static_cast<std::int16_t>(
      std::min<std::size_t>(verses, static_cast<std::size_t>(verse_file::kHighestVerseCount)));
  if (survey.count && *survey.count == target) return;
  EditorLines lines(text);
  const std::size_t line = lines.LineAt(survey.countStart);
  repair.bytes = WithLine(text, line, std::to_string(target)) + repair.bytes.substr(live);
  repair.changes.push_back("line " + std::to_string(line) + ": the count is now " +
                           std::to_string(target) +
                           (survey.count ? " (was " + std::to_string(*survey.count) + ")" : ""));
}

}  // namespace

Repair RepairText(std::string_view bytes) {
  Repair repair;
  const std::size_t end = std::min(bytes.find(static_cast<char>(kEndOfFileByte)), bytes.size());
  const std::string_view tail = bytes.substr(end);
  SplitText split = Split(bytes.substr(0, end));
  if (split.lines.empty()) {
    repair.refused = true;
    repair.reason = "the file is empty: it may not be a verse file at all";
    return repair;
  }
  if (split.feedsAlone + split.returnsAlone > 0 || !split.lastHasEnd) {
    std::string what = "line ends are now CR LF (";
    if (split.feedsAlone > 0) what += std::to_string(split.feedsAlone) + " line feeds alone";
    if (split.feedsAlone > 0 && split.returnsAlone > 0) what += ", ";
    if (split.returnsAlone > 0)
      what += std::to_string(split.returnsAlone) + " carriage returns alone";
    if (!split.lastHasEnd) {
      if (split.feedsAlone + split.returnsAlone > 0) what += ", ";
      what += "the last line had none";
    }
    repair.changes.push_back(what + ")");
  }
  std::string text = Joined(split.lines);
  if (!SurveyBytes(text).signatureOk) {
    if (MendedSignature(split.lines.front()) != verse_file::kSignature) {
      repair.refused = true;
      repair.reason = "line 1 is not the signature \"" + std::string(verse_file::kSignature) +
                      "\", even with line ends, blanks and case mended: it may not be a verse "
                      "file at all";
      return repair;
    }
    split.lines.front() = verse_file::kSignature;
    text = Joined(split.lines);
    repair.changes.push_back("line 1: the signature is now written \"" +
                             std::string(verse_file::kSignature) + "\"");
  }
  const Survey survey = SurveyBytes(text);
  std::size_t verses = survey.verses.size();
  if (survey.HeaderRead() && survey.HasUnterminatedText()) {
    text += "@";
    text += kCrLf;
    ++verses;
    repair.changes.push_back("line " + std::to_string(EditorLines(text).count()) +
                             ": an \"@\" line now ends verse " + std::to_string(verses));
  }
  repair.bytes = text + std::string(tail);
  SetCount(repair, text.size(), verses);
  return repair;
}

Repair AppendVerse(std::string_view bytes, const std::vector<std::string>& verseLines) {
  Repair repair = RepairText(bytes);
  if (repair.refused) return repair;
  const std::size_t end = std::min(repair.bytes.find(static_cast<char>(kEndOfFileByte)), repair.bytes.size());
  const std::string tail = repair.bytes.substr(end);
  std::string text = repair.bytes.substr(0, end);
  const Survey survey = SurveyBytes(text);
  if (!survey.HeaderRead() || !survey.countOnOwnLine) {
    repair.refused = true;
    repair.reason =
        "the count cannot be updated: line 4 must hold the count alone (run "
        "'pelltext check')";
    return repair;
  }
  text += Joined(verseLines);
  text += "@";
  text += kCrLf;
  repair.bytes = text + tail;
  const std::size_t before = repair.changes.size();
  SetCount(repair, text.size(), survey.verses.size() + 1);
  // The count follows the new verse: that is what adding means, not a repair to report.
  if (repair.changes.size() > before) repair.changes.pop_back();
  return repair;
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
