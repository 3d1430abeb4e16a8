// The sample verse files that are installed with the programs, one table: each keeps the
// regular form that the manual page teaches (CR LF line ends, the signature, NOCLS or CLS, a
// colour, a verse count equal to the number of terminators, every verse terminated, lines that
// fit an 80-column screen, wide characters counting two columns). The UTF-8 samples must be valid
// UTF-8; the code page 437 sample must never be; the main sample is printable ASCII that every
// terminal shows, and each of its verses has text and ends with its reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "platform/cells.h"
#include "versefile/verse_file.h"

namespace {

enum class Encoding { kUtf8, kCp437, kAscii };

struct SampleFile {
  const char* path;  // below the source tree
  Encoding encoding;
  const char* clear;  // line 2
  int color;          // line 3
  bool accented;      // exists to show letters beyond ASCII
  // Every verse has text and ends with a line closing in "(Book chapter:verse)", which is
  // nowhere else in the verse.
  bool referencesClose;
  int fewestVerses;
};

constexpr std::size_t kLongestLine = 78;

std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The number of characters of a line that is valid UTF-8, or nothing when it is not.
std::optional<std::size_t> Utf8Length(const std::string& line) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < line.size(); ++characters) {
    auto lead = static_cast<unsigned char>(line[i]);
    std::size_t length = lead < 0x80                    ? 1
                         : lead >= 0xC2 && lead <= 0xDF ? 2
                         : lead >= 0xE0 && lead <= 0xEF ? 3
                         : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                        : 0;
    if (length == 0 || i + length > line.size()) return std::nullopt;
    std::uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      auto next = static_cast<unsigned char>(line[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    constexpr std::uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return std::nullopt;
    i += length;
  }
  return characters;
}

// The screen columns of a line that is valid UTF-8.
std::size_t Columns(std::string_view line) {
  std::size_t columns = 0;
  while (!line.empty()) {
    const pellix::platform::CellText cell = pellix::platform::NextCell(line);
    columns += static_cast<std::size_t>(cell.width);
    line.remove_prefix(cell.length);
  }
  return columns;
}

std::optional<int> WholeNumber(const std::string& line) {
  int value = 0;
  auto [end, error] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (error != std::errc() || end != line.data() + line.size() || line.empty()) return std::nullopt;
  return value;
}

std::string SampleName(const ::testing::TestParamInfo<SampleFile>& info) {
  constexpr const char* kNames[] = {"Main", "Utf8", "Cp437", "Chinese"};
  return kNames[info.index];
}

class SampleVerseFileTest : public ::testing::TestWithParam<SampleFile> {};

TEST_P(SampleVerseFileTest, HasTheRegularForm) {
  const SampleFile& sample = GetParam();
  std::filesystem::path path = std::filesystem::path(PELLIX_SOURCE_DIR) / sample.path;
  ASSERT_TRUE(std::filesystem::exists(path)) << path << " is missing";
  std::string bytes = ReadBytes(path);

  ASSERT_TRUE(bytes.ends_with("\r\n")) << "the last line needs its line end";
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i + 1));
    const std::string& line = lines[i];
    EXPECT_EQ(line.find_first_of(std::string("\r\n\x1A\0", 4)), std::string::npos)
        << "a lone CR or LF, a Ctrl-Z or a zero byte";
    std::optional<std::size_t> characters = Utf8Length(line);
    switch (sample.encoding) {
      case Encoding::kUtf8:
        ASSERT_TRUE(characters.has_value()) << "not valid UTF-8";
        characters = Columns(line);
        break;
      case Encoding::kAscii:
        for (unsigned char character : line) {
          ASSERT_TRUE(character >= 0x20 && character < 0x7F) << "byte " << int{character};
        }
        break;
      case Encoding::kCp437:
        // A byte from 0xC0 up could start a UTF-8 sequence and would not show its glyph.
        EXPECT_TRUE(std::all_of(line.begin(), line.end(),
                                [](char c) { return static_cast<unsigned char>(c) < 0xC0; }));
        characters = line.size();
        break;
    }
    EXPECT_LE(characters.value_or(line.size()), kLongestLine);
  }

  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], pellix::verse_file::kSignature);
  EXPECT_EQ(lines[1], sample.clear);
  std::optional<int> color = WholeNumber(lines[2]);
  ASSERT_TRUE(color.has_value()) << "line 3 holds the colour alone: " << lines[2];
  EXPECT_EQ(*color, sample.color);
  EXPECT_GE(*color, pellix::verse_file::kLowestColor);
  EXPECT_LE(*color, pellix::verse_file::kHighestColor);
  std::optional<int> count = WholeNumber(lines[3]);
  ASSERT_TRUE(count.has_value()) << "line 4 holds the count alone: " << lines[3];
  EXPECT_GE(*count, pellix::verse_file::kLowestVerseCount);
  EXPECT_LE(*count, pellix::verse_file::kHighestVerseCount);

  auto isTerminator = [](const std::string& line) {
    return pellix::verse_file::IsTerminator(line);
  };
  auto terminators = std::count_if(lines.begin() + 4, lines.end(), isTerminator);
  EXPECT_EQ(*count, terminators) << "line 4 must equal the number of verses";
  EXPECT_GE(*count, sample.fewestVerses);
  EXPECT_TRUE(pellix::verse_file::IsTerminator(lines.back())) << "the last verse needs its @ line";
  EXPECT_EQ(std::count_if(lines.begin(), lines.begin() + 4, isTerminator), 0);
  for (auto line = lines.begin() + 4; line + 1 != lines.end(); ++line) {
    if (pellix::verse_file::IsTerminator(*line)) {
      EXPECT_FALSE(pellix::verse_file::IsTerminator(*(line + 1))) << "an empty verse";
    }
  }

  bool beyondAscii = std::any_of(bytes.begin(), bytes.end(),
                                 [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
  if (sample.accented) {
    EXPECT_TRUE(beyondAscii) << "no letter beyond ASCII";
  }

  if (sample.referencesClose) {
    const std::regex closing(R"(.*\((?:[123] )?[A-Z][a-z]+(?: [A-Z][a-z]+)* \d+:\d+\))");
    std::size_t verseStart = 4;
    for (std::size_t i = 4; i < lines.size(); ++i) {
      if (!pellix::verse_file::IsTerminator(lines[i])) continue;
      SCOPED_TRACE("verse ending on line " + std::to_string(i + 1));
      EXPECT_EQ(lines[i], "@");
      EXPECT_TRUE(std::regex_match(lines[i - 1], closing)) << lines[i - 1];
      for (std::size_t j = verseStart; j + 1 < i; ++j) {
        EXPECT_FALSE(std::regex_match(lines[j], closing)) << "reference inside the verse";
      }
      verseStart = i + 1;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Samples, SampleVerseFileTest,
    ::testing::Values(
        SampleFile{"examples/PELLTEXT.DAT", Encoding::kAscii, "NOCLS", 14, false, true, 150},
        SampleFile{"examples/utf8/PELLTEXT.DAT", Encoding::kUtf8, "NOCLS", 11, true, false, 1},
        SampleFile{"examples/cp437/PELLTEXT.DAT", Encoding::kCp437, "NOCLS", 14, true, false, 1},
        SampleFile{"examples/zh/PELLTEXT.DAT", Encoding::kUtf8, "NOCLS", 14, true, false, 1}),
    SampleName);

}  // namespace
