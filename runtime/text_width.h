// How wide a text is on the console's screen, in cells: the one width rule of the run-time, for
// the console and for every tool that measures or wraps text the console will show. A character
// takes the cells the console draws it in (two for a wide character of Chinese, Japanese or
// Korean, none for a mark joining the one before it); a TAB moves on to the next stop of 8; the
// controls the console acts on rather than shows (bell, home, form feed, the four cursor moves)
// take none; a line feed or carriage return starts a new row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pellix {

// The characters the console acts on rather than shows.
inline constexpr std::uint8_t kBell = 7;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kLineFeed = 10;
inline constexpr std::uint8_t kHome = 11;
inline constexpr std::uint8_t kFormFeed = 12;
inline constexpr std::uint8_t kReturn = 13;
inline constexpr std::uint8_t kRight = 28;
inline constexpr std::uint8_t kLeft = 29;
inline constexpr std::uint8_t kUp = 30;
inline constexpr std::uint8_t kDown = 31;

// The cells of the characters, each as it is drawn, controls included.
std::size_t DrawnCells(std::string_view text);

// The cells of the widest row the text makes when the console shows it from a row's start.
std::size_t ScreenWidth(std::string_view text);

// The bytes of the longest start of `text` whose characters are drawn within `cells`; a wide
// character that would not fit whole is left out.
std::size_t BytesWithin(std::string_view text, std::size_t cells);

}  // namespace pellix
