// The sample verse file shipped in examples/: a regular header whose count is right, and lines
// that every terminal and editor shows as they are.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "versefile/verse_file.h"

namespace pellix {
namespace {

constexpr std::size_t kWidestLine = 78;

class SampleFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream file(PELLIX_SOURCE_DIR "/examples/PELLTEXT.DAT", std::ios::binary);
    ASSERT_TRUE(file) << "examples/PELLTEXT.DAT is missing";
    bytes = std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // Split at CR LF only, so that any other line end shows up inside a line.
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2) {
      lines.push_back(bytes.substr(start, end - start));
    }
    rest = bytes.substr(start);
  }

  std::string bytes;
  std::vector<std::string> lines;
  std::string rest;  // what follows the last CR LF
};

TEST_F(SampleFileTest, HeaderIsInTheRegularForm) {
  ASSERT_GE(lines.size(), 4u);
  EXPECT_EQ(lines[0], verse_file::kSignature);
  EXPECT_EQ(lines[1], "NOCLS");
  EXPECT_EQ(lines[2], "14");
  EXPECT_TRUE(std::regex_match(lines[3], std::regex("[1-9][0-9]*"))) << lines[3];
}

TEST_F(SampleFileTest, CountIsTheNumberOfVersesAndEveryVerseIsTerminated) {
  ASSERT_GE(lines.size(), 5u);
  std::size_t terminators = 0;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (verse_file::IsTerminator(lines[i])) ++terminators;
  }
  EXPECT_EQ(lines[3], std::to_string(terminators));
  EXPECT_GE(terminators, 150u);
  EXPECT_TRUE(verse_file::IsTerminator(lines.back())) << "text after the last verse";
}

TEST_F(SampleFileTest, EveryLineEndsWithCarriageReturnAndLineFeed) {
  EXPECT_EQ(rest, "") << "the last line has no CR LF";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "line " << i + 1);
    EXPECT_EQ(lines[i].find_first_of("\r\n"), std::string::npos);
  }
}

TEST_F(SampleFileTest, LinesAreNarrowPrintableText) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(::testing::Message() << "line " << i + 1 << ": " << lines[i]);
    EXPECT_LE(lines[i].size(), kWidestLine);
    for (unsigned char character : lines[i]) {
      ASSERT_TRUE(character >= 0x20 && character < 0x7F) << "byte " << int{character};
    }
  }
}

TEST_F(SampleFileTest, EachVerseHasTextAndEndsWithItsReference) {
  // The terminator rule already keeps "@" off the start of every text line; a verse must also
  // not be empty, and its last line closes with "(Book chapter:verse)".
  const std::regex closing(R"(.*\((?:[123] )?[A-Z][a-z]+(?: [A-Z][a-z]+)* \d+:\d+\))");
  std::size_t verseStart = 4;
  for (std::size_t i = 4; i < lines.size(); ++i) {
    if (!verse_file::IsTerminator(lines[i])) continue;
    SCOPED_TRACE(::testing::Message() << "verse ending on line " << i + 1);
    ASSERT_GT(i, verseStart) << "empty verse";
    EXPECT_EQ(lines[i], "@");
    EXPECT_TRUE(std::regex_match(lines[i - 1], closing)) << lines[i - 1];
    for (std::size_t j = verseStart; j + 1 < i; ++j) {
      EXPECT_FALSE(std::regex_match(lines[j], closing)) << "reference inside the verse";
    }
    verseStart = i + 1;
  }
}

}  // namespace
}  // namespace pellix
