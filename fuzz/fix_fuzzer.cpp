// The repairs of pelltext fix on arbitrary bytes: they are refused, or the result has line 1 the
// signature, every verse ended, the count right when line 4 holds it alone, and no error at all
// when nothing is left for the author; repairing the result again changes nothing; and every
// line of the file is kept apart from its line end, line 1, the count line and an added "@".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "author/fix.h"
#include "author/survey.h"
#include "fuzz/check.h"
#include "versefile/verse_file.h"

namespace pellix::fuzz {
namespace {

// Lines as an editor splits them, without their ends.
std::vector<std::string> EditorLineTexts(std::string_view text) {
  std::vector<std::string> lines;
  std::string current;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(current));
      current.clear();
      open = false;
      continue;
    }
    current += text[i];
    open = true;
  }
  if (open) lines.push_back(std::move(current));
  return lines;
}

std::size_t LiveEnd(std::string_view bytes) {
  return std::min(bytes.find('\x1A'), bytes.size());
}

}  // namespace
}  // namespace pellix::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellix;
  using namespace pellix::fuzz;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::unique_ptr<author::FileBytes> file = author::HeldBytes(input);
  const author::Repair repair = author::RepairFile(*file);
  if (repair.refused) {
    FUZZ_CHECK(!repair.reason.empty(), Escaped(input));
    return 0;
  }
  const std::string output = author::AllBytes(*repair.bytes);
  const author::Survey after = author::SurveyBytes(output);
  FUZZ_CHECK(after.signatureOk, Escaped(output));
  if (after.HeaderRead()) {
    FUZZ_CHECK(!after.HasUnterminatedText(), Escaped(output));
    const std::size_t verses = after.verses.size();
    const auto right = static_cast<std::int16_t>(
        std::min<std::size_t>(verses, static_cast<std::size_t>(verse_file::kHighestVerseCount)));
    if (after.countOnOwnLine && verses > 0) {
      FUZZ_CHECK(after.count && *after.count == right, Escaped(output));
      // Nothing left for the author: the file passes check.
      if (after.color && verse_file::IsColor(*after.color)) {
        FUZZ_CHECK(after.ErrorCount() == 0, Escaped(input) + " -> " + Escaped(output));
      }
    }
  }

  const std::unique_ptr<author::FileBytes> repaired = author::HeldBytes(output);
  const author::Repair again = author::RepairFile(*repaired);
  const std::string twice = again.refused ? std::string() : author::AllBytes(*again.bytes);
  FUZZ_CHECK(!again.refused && twice == output && again.changes.empty(),
             Escaped(output) + " -> " + Escaped(twice));

  // Nothing after a Ctrl-Z changes; before it, each line but line 1 and the count line keeps
  // its text, and at most one "@" line is added at the end.
  FUZZ_CHECK(output.substr(LiveEnd(output)) == input.substr(LiveEnd(input)), Escaped(output));
  const std::vector<std::string> before = EditorLineTexts(input.substr(0, LiveEnd(input)));
  const std::vector<std::string> now = EditorLineTexts(output.substr(0, LiveEnd(output)));
  FUZZ_CHECK(now.size() == before.size() || now.size() == before.size() + 1, Escaped(output));
  if (now.size() == before.size() + 1) FUZZ_CHECK(now.back() == "@", Escaped(output));
  const std::size_t countLine =
      after.HeaderRead() ? author::EditorLines(output).LineAt(after.countStart) - 1 : 0;
  for (std::size_t k = 1; k < before.size(); ++k) {
    if (k == countLine && after.countOnOwnLine) continue;
    FUZZ_CHECK(now[k] == before[k], Escaped(input) + " -> " + Escaped(output));
  }
  return 0;
}
