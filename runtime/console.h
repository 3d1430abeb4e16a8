// Console output: the model of a character-cell text screen with colour attributes, its own
// cursor, its own line wrapping and a scroll region that leaves the bottom row alone. On the
// screen characters become cells at explicit places; with standard output redirected the same
// operations write a plain byte stream with CR LF line ends and no colour.
#pragma once

#include <cstdint>
#include <string_view>

// The frame attaches the console to the host's screen and standard output; a program never
// meets either, so it is not given their headers.
namespace pellix::platform {
class OutputStream;
class Screen;
}  // namespace pellix::platform

namespace pellix {

struct ConsoleState {
  std::uint8_t screenWidth = 80;
  std::uint8_t screenHeight = 25;
  std::uint8_t viewTop = 1;
  std::uint8_t viewBottom = 24;
  std::uint8_t cursorRow = 1;
  // screenWidth + 1: the row is full, the next glyph wraps; 256 on a row of 255 columns.
  std::uint16_t cursorColumn = 1;
  std::uint8_t foreground = 7;
  std::uint8_t background = 0;
  std::uint8_t textAttribute = 0x07;
  std::uint8_t fillAttribute = 0x07;
  bool outputRedirected = false;
  std::uint8_t streamColumn = 1;  // counts modulo 256
  bool scrollPending = false;
  bool screenTouched = false;
  bool screenUnavailable = false;
};

extern ConsoleState consoleState;

// Sets the console back to its initial values and connects it to a screen (none when the
// process has no screen) and to standard output. The frame calls it before start-up.
void AttachConsole(platform::Screen* screen, platform::OutputStream* standardOutput);

void InitConsole();
void CloseConsole();

void PrintLine(std::string_view text);
// A print item: the fit test, then its characters (PrintNumber writes numbers through it).
void PrintText(std::string_view text);
void SetColor(std::int16_t foreground);
void ClearScreen();

void PutChar(std::uint8_t character);

// The run-time error report writes its bytes around the console; after each of its line ends
// the console cursor moves as a line end would, without scrolling.
void NoteReportLineEnd();
// Everything drawn so far reaches the screen before the report is written.
void FlushScreen();

}  // namespace pellix
