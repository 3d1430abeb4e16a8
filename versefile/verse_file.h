// The verse file PELLTEXT.DAT, the one data file of both programs: four header lines (the
// signature, the clear-screen switch, the verse colour and the verse count), then the verses,
// each ended by a line whose first character is the terminator.
#pragma once

#include <concepts>
#include <cstdint>
#include <string_view>

namespace pellix::verse_file {

// The daily program opens it by its upper-case name, optionally behind a directory; the
// counter by the lower-case name in the current directory. Opening turns both into upper case.
inline constexpr std::string_view kFileName = "PELLTEXT.DAT";
inline constexpr std::string_view kCounterFileName = "pelltext.dat";

// Header line 1, compared as a whole: same length, same bytes, same case.
inline constexpr std::string_view kSignature = "PELLIX VERSE FILE 1.0";
// Header line 2 clears the screen when its first three characters are these.
inline constexpr std::string_view kClearScreenKeyword = "CLS";

// A line whose first character is this ends a verse; the rest of the line is ignored.
inline constexpr char kTerminator = '@';

// Header line 3: the foreground colour of the verse (16 to 31 blink).
inline constexpr std::int16_t kLowestColor = 0;
inline constexpr std::int16_t kHighestColor = 31;
// Header line 4: the number of verses chosen from.
inline constexpr std::int16_t kLowestVerseCount = 1;
inline constexpr std::int16_t kHighestVerseCount = 32767;

inline constexpr std::int16_t kChannel = 1;

inline bool IsTerminator(std::string_view line) {
  return !line.empty() && line.front() == kTerminator;
}

// What a reader keeps of a line it passed over without copying it (the run-time's SkipLine
// gives one): whether the line has a first byte, and that byte.
template <typename Start>
concept PassedLine = requires(const Start& line) {
  { line.empty } -> std::convertible_to<bool>;
  { line.first } -> std::convertible_to<char>;
};

// The same test on a line that was passed over: its first byte is all it looks at.
template <PassedLine Start>
bool IsTerminator(const Start& line) {
  return IsTerminator(line.empty ? std::string_view() : std::string_view(&line.first, 1));
}

// What each header line must hold, as the daily program tests it and the author's tool checks it.
inline bool IsSignature(std::string_view line) {
  return line == kSignature;
}
inline bool ClearsScreen(std::string_view line) {
  return line.substr(0, kClearScreenKeyword.size()) == kClearScreenKeyword;
}
inline bool IsColor(std::int16_t color) {
  return color >= kLowestColor && color <= kHighestColor;
}
inline bool IsVerseCount(std::int16_t count) {
  return count >= kLowestVerseCount;
}

// The verse that a draw of the generator chooses among `verseCount` verses: 1 to verseCount.
std::int16_t ChosenVerse(std::int16_t verseCount, float draw);

}  // namespace pellix::verse_file
