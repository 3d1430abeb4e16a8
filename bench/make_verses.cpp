// Writes a verse file of about the asked size and the same verses as a fortune file, for the
// benchmarks: the verse file has the four header lines, CR LF line ends and a terminator line
// after each verse; the fortune file has the verses separated by "%" lines with LF ends.
//
//   make_verses SIZE_BYTES short|long VERSE_FILE FORTUNE_FILE [VERSE_COUNT]
//
// Short verses are one line of about 55 characters, which with the terminator line makes lines
// of about 30 bytes on average; long verses are five to twelve lines of about 75 bytes. The words
// come from a fixed generator, so every run writes the same files. With VERSE_COUNT the file holds
// exactly that many verses and SIZE_BYTES is ignored.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

constexpr std::string_view kWords[] = {
    "and",    "the",   "of",     "LORD",   "shall",    "unto",   "he",    "that",
    "in",     "for",   "his",    "they",   "be",       "is",     "him",   "not",
    "them",   "with",  "all",    "thou",   "thy",      "was",    "which", "my",
    "me",     "said",  "but",    "ye",     "their",    "have",   "will",  "thee",
    "from",   "as",    "are",    "when",   "this",     "out",    "were",  "upon",
    "man",    "you",   "by",     "Israel", "king",     "son",    "up",    "there",
    "hath",   "then",  "people", "came",   "had",      "house",  "into",  "on",
    "her",    "come",  "one",    "we",     "children", "before", "your",  "also",
    "day",    "land",  "men",    "shalt",  "hand",     "let",    "go",    "saying",
    "made",   "went",  "even",   "if",     "do",       "no",     "God",   "earth",
    "heaven", "light", "water",  "bread",  "peace",    "mercy",  "truth", "righteousness",
};
constexpr std::size_t kWordCount = sizeof(kWords) / sizeof(kWords[0]);

std::uint64_t state = 0x2545F4914F6CDD1DULL;
std::uint32_t Next() {
  state ^= state << 13;
  state ^= state >> 7;
  state ^= state << 17;
  return static_cast<std::uint32_t>(state >> 11);
}
std::uint32_t Between(std::uint32_t low, std::uint32_t high) {
  return low + Next() % (high - low + 1);
}

// One line of words, of about `length` characters; a verse reference starts the first line.
std::string Line(std::size_t length, std::uint32_t verse, bool first) {
  std::string line;
  if (first) {
    line = "Ps " + std::to_string(verse / 176 + 1) + ":" + std::to_string(verse % 176 + 1) + " ";
  }
  bool capital = first;
  while (line.size() < length) {
    std::string word(kWords[Next() % kWordCount]);
    if (capital) word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    capital = false;
    if (!line.empty() && line.back() != ' ') line += ' ';
    line += word;
    if (Next() % 9 == 0) line += ',';
  }
  line += Next() % 3 == 0 ? ';' : '.';
  return line;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5 && argc != 6) {
    std::fprintf(
        stderr, "usage: make_verses SIZE_BYTES short|long VERSE_FILE FORTUNE_FILE [VERSE_COUNT]\n");
    return 2;
  }
  const std::uint64_t size = std::strtoull(argv[1], nullptr, 10);
  const bool longVerses = std::string_view(argv[2]) == "long";
  const long exactCount = argc == 6 ? std::strtol(argv[5], nullptr, 10) : -1;
  std::FILE* verses = std::fopen(argv[3], "wb");
  std::FILE* fortunes = std::fopen(argv[4], "wb");
  if (verses == nullptr || fortunes == nullptr) {
    std::perror("make_verses");
    return 1;
  }
  static char verseBuffer[1 << 16];
  static char fortuneBuffer[1 << 16];
  std::setvbuf(verses, verseBuffer, _IOFBF, sizeof verseBuffer);
  std::setvbuf(fortunes, fortuneBuffer, _IOFBF, sizeof fortuneBuffer);

  // The count in line 4 is what the daily program chooses from; beyond 32767 it stays there.
  const long headerCount = exactCount > 0 ? exactCount : 32767;
  std::fprintf(verses, "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n14\r\n%ld\r\n", headerCount);
  std::uint64_t written = 0;
  std::uint32_t verse = 0;
  for (;;) {
    if (exactCount > 0 ? verse >= static_cast<std::uint64_t>(exactCount) : written >= size) break;
    const std::uint32_t lines = longVerses ? Between(5, 12) : 1;
    for (std::uint32_t i = 0; i < lines; ++i) {
      std::string line = Line(longVerses ? Between(70, 84) : Between(36, 66), verse, i == 0);
      std::fputs(line.c_str(), verses);
      std::fputs("\r\n", verses);
      std::fputs(line.c_str(), fortunes);
      std::fputc('\n', fortunes);
      written += line.size() + 2;
    }
    std::fputs("@\r\n", verses);
    std::fputs("%\n", fortunes);
    written += 3;
    ++verse;
  }
  if (std::fclose(verses) != 0 || std::fclose(fortunes) != 0) {
    std::perror("make_verses");
    return 1;
  }
  std::printf("%u\n", verse);
  return 0;
}
