// PELLIX2 shows one verse of the verse file, chosen at random from the time of day, under a
// two-line banner in the colour that the file names. Every fault of the file ends the run with
// lines that explain it: the routine's own for the faults it finds, the error trap's for the
// run-time errors of opening and reading.
//
// The routine is one straight pass, one statement per source line number; each call into the
// run-time support is marked with its line and its code address, which the run-time error
// report names.
#include "daily/pellix2.h"

#include <cstdint>
#include <string>

#include "runtime/ascii.h"
#include "runtime/console.h"
#include "runtime/numeric_fields.h"
#include "runtime/random.h"
#include "runtime/text_input.h"
#include "versefile/verse_file.h"

namespace pellix::daily {

// The run-time error report names the module by this eight-character name and gives each
// statement's code address within this segment, as 2E4B:04BA for the trap's last statement.
const ModuleInfo kModule = {
    .moduleName = "PELLIX2 ",
    .hasLineNumbers = true,
    .codeSegment = 0x2E4B,
    .hasDatabaseMessages = true,
    .devicesRemoved = false,
};

namespace {

constexpr std::int16_t kBannerColor = 15;
// CommandTail keeps at most this many characters of the argument text.
constexpr std::size_t kTailLimit = 256;

// Set before the run by SetArgumentText; ResetProgramVariables leaves it alone, so the folder from
// the command line survives the reset at the start of ShowDailyVerse.
std::string argumentText;

// Program scope.
std::string dataDirectory;
std::string currentLine;
// The skip loop looks at nothing but the first byte of each line it passes over.
LineStart skippedLine;
std::int16_t textColor = 0;
std::int16_t verseCount = 0;
std::int16_t chosenVerse = 0;
// One less than the chosen verse: the number of terminated verses passed over before printing
// starts.
std::int16_t versesToSkip = 0;
std::int16_t skipCounter = 0;
std::int16_t trappedError = 0;

// Records the source line and code address of the statement about to run, so a run-time error
// raised by the next call is reported at this mark.
void At(std::uint16_t line, std::uint16_t offset) {
  MarkStatement(line, offset);
}

}  // namespace

void SetArgumentText(std::string text) {
  argumentText = std::move(text);
}

// Every program-scope variable but argumentText goes back to empty or 0, so a second run in the
// same process does not see the first run's values.
void ResetProgramVariables() {
  dataDirectory.clear();
  currentLine.clear();
  skippedLine = {};
  textColor = 0;
  verseCount = 0;
  chosenVerse = 0;
  versesToSkip = 0;
  skipCounter = 0;
  trappedError = 0;
}

// Skips leading blanks, then copies characters in upper case until a NUL, a CR, the end of the
// text or 256 characters; trailing blanks stay. For example "  c:\pellix" gives "C:\PELLIX", and
// an empty or all-blank text gives an empty tail.
std::string CommandTail() {
  std::string tail;
  std::size_t position = argumentText.find_first_not_of(' ');
  if (position == std::string::npos) return tail;
  for (; position < argumentText.size() && tail.size() < kTailLimit; ++position) {
    char character = argumentText[position];
    if (character == '\0' || character == '\r') break;
    tail += AsciiUpper(character);
  }
  return tail;
}

// Each line: the statement's mark (source line, code address), then the statement.
// clang-format off
void ShowDailyVerse() {
  ResetProgramVariables();
  At(119, 0x0010); dataDirectory = CommandTail();
  // The trap is set before the open, so a missing file or a bad path reaches VerseFileErrorHandler
  // and gets its explanation.
  At(120, 0x001A); SetErrorTrap(VerseFileErrorHandler);
  At(121, 0x0024);
  if (dataDirectory.empty()) {
    At(200, 0x0076); OpenInput("I", verse_file::kChannel, verse_file::kFileName);
  } else {
    At(122, 0x0038); if (dataDirectory.back() != '\\') dataDirectory += '\\';
    At(123, 0x0052); OpenInput("I", verse_file::kChannel, dataDirectory + std::string(verse_file::kFileName));
    At(124, 0x0068);
  }

  At(210, 0x008A); currentLine = ReadLine(verse_file::kChannel);
  At(220, 0x0096);
  if (!verse_file::IsSignature(currentLine)) {
    At(220, 0x00A4); PrintLine("Error in 'PELLTEXT.DAT' file.  Not a valid PELLIX file.");
    At(220, 0x00B0); PrintLine("It is corrupted.  Replace with PELLTEXT.DAT that came with PELLIX.");
    At(220, 0x00B8); EndProgram();
  }

  At(230, 0x00C6); currentLine = ReadLine(verse_file::kChannel);
  At(240, 0x00D2);
  if (verse_file::ClearsScreen(currentLine)) {
    At(240, 0x00E2); ClearScreen();
  }

  At(250, 0x00EE); textColor = ReadInteger(verse_file::kChannel);
  At(251, 0x00FA);
  if (!verse_file::IsColor(textColor)) {
    At(251, 0x010C); PrintLine("Error in Text foreground color number.  Line 3 of PELLTEXT.DAT must have");
    At(251, 0x0118); PrintLine("a number between 0 and 31 which represents a valid foreground color code.");
    At(251, 0x0124); PrintLine("Please consult the PELLIX documentation file for help with the color codes.");
    At(251, 0x012C); EndProgram();
  }

  // Seeded from the time of day, so the single draw below, and with it the verse, follows the
  // clock.
  At(260, 0x0136); Randomize(static_cast<double>(TimeOfDay()));

  At(270, 0x0148); verseCount = ReadInteger(verse_file::kChannel);
  At(271, 0x0154);
  if (!verse_file::IsVerseCount(verseCount)) {
    At(271, 0x0164); PrintLine("Error: Line 4 of PELLTEXT.DAT must contain a positive number which");
    At(271, 0x0170); PrintLine("represents the maximum number of verses in the PELLTEXT.DAT file.");
    At(271, 0x0178); EndProgram();
  }

  At(280, 0x0182);
  chosenVerse = verse_file::ChosenVerse(verseCount, NextRandom());

  // For example, a chosen verse of 3 skips two verses, stopping just after the second terminator
  // line; a chosen verse of 1 skips nothing.
  At(290, 0x01A6); versesToSkip = static_cast<std::int16_t>(chosenVerse - 1);
  for (skipCounter = 1; skipCounter <= versesToSkip; ++skipCounter) {
    do {
      At(300, 0x01C0);
      if (AtEndOfFile(verse_file::kChannel) != 0) {
        At(300, 0x01D2); PrintLine("Error in PELLTEXT.DAT file. End of file reached prematurely.");
        At(300, 0x01DE); PrintLine("Check the 4th line in PELLTEXT.DAT to make sure it is a number equal to the");
        At(300, 0x01EA); PrintLine("maximum number of verses in the PELLTEXT.DAT file.  Also check that any");
        At(300, 0x01F6); PrintLine("verses you added are terminated by the @ sign on a line by itself.");
        At(300, 0x01FE); EndProgram();
      }
      // Only the first byte of the passed line is kept, which is all the terminator test needs;
      // the inner loop runs through the next terminator line inclusive.
      At(310, 0x0208); skippedLine = SkipLine(verse_file::kChannel);
      At(320, 0x0214);
      At(330, 0x0224);
    } while (!verse_file::IsTerminator(skippedLine));
    At(340, 0x0236);
  }

  // The banner comes only after the skip has succeeded, so every explanation above appears without
  // it.
  At(360, 0x0250); SetColor(kBannerColor);
  At(370, 0x025C); PrintLine("PELLIX2 1.0 [OS/2] - Bible verse of the day - free software, no warranty");
  At(371, 0x0268); PrintLine("       Add your own verses: edit PELLTEXT.DAT, then run pellscan");
  At(371, 0x0274); SetColor(textColor);
  At(371, 0x0280); PrintLine("");
  At(371, 0x028C); PrintLine("");

  for (;;) {
    At(400, 0x029A);
    // Reaching the end before a terminator line means the chosen verse was never closed.
    if (AtEndOfFile(verse_file::kChannel) != 0) {
      At(400, 0x02AC); PrintLine("Error in PELLTEXT.DAT file.  An attempt to input data past the end of the");
      At(400, 0x02B8); PrintLine("file happended. This is usually caused by lack of verse text or improperly");
      At(400, 0x02C4); PrintLine("terminated verses (no @ on line by itself at end of added verses).");
      At(400, 0x02D0); PrintLine("");
      At(400, 0x02DC); PrintLine("Please edit your PELLTEXT.DAT file with a text editor and fix the error(s).");
      At(400, 0x02E4); EndProgram();
    }
    At(410, 0x02EE); ReadLine(verse_file::kChannel, currentLine);
    At(411, 0x02FA);
    // An empty line is printed as a blank line, and the loop goes on without the terminator test.
    if (currentLine.empty()) {
      At(411, 0x0306); PrintLine(currentLine);
      continue;
    }
    At(412, 0x0314);
    if (verse_file::IsTerminator(currentLine)) {
      At(412, 0x0320); EndProgram();
    }
    At(420, 0x032A); PrintLine(currentLine);
    At(430, 0x0336);
  }
}

// Reached through the error trap for run-time errors of opening and reading. After a blank line,
// each error it knows gets its own explanation and ends the run; any other error falls through to
// be raised again.
void VerseFileErrorHandler() {
  At(999, 0x0340); PrintLine("");
  At(1000, 0x034C); trappedError = static_cast<std::int16_t>(ErrorNumber());
  switch (static_cast<ErrorCode>(trappedError)) {
    case ErrorCode::kInputPastEndOfFile:
      At(1000, 0x0360); PrintLine("PELLTEXT.DAT file has been modified incorrectly.  Check the file and");
      At(1000, 0x036C); PrintLine("verses you added to make sure they are the correct number and format.");
      At(1000, 0x0374); EndProgram();
    case ErrorCode::kBadFileName:
      At(1000, 0x0384); PrintLine("Bad pathname specified for PELLTEXT.DAT.  Make sure file is there.");
      At(1000, 0x038C); EndProgram();
    case ErrorCode::kPathNotFound:
      At(1000, 0x039C); PrintLine("Error: Bad pathname specified on command line for PELLTEXT.DAT.");
      At(1000, 0x03A8); PrintLine("Check to make sure that you specify the pathname only (not filename) of");
      At(1000, 0x03B4); PrintLine("where PELLTEXT.DAT file is residing.  Format: PELLIX C:\\PELLIX");
      At(1000, 0x03C0); PrintLine("Where C:\\PELLIX represents the path to where PELLTEXT.DAT is located.");
      At(1000, 0x03C8); EndProgram();
    case ErrorCode::kFileNotFound:
      At(1000, 0x03D8); PrintLine("The file 'PELLTEXT.DAT' was not found.  Check to make sure it is either in");
      At(1000, 0x03E4); PrintLine("the current directory or specify the directory in the data path or in the");
      At(1000, 0x03F0); PrintLine("command line you use to invoke PELLIX (i.e. PELLIX C:\\PELLIX).");
      At(1000, 0x03F8); EndProgram();
    case ErrorCode::kOverflow:
      At(1000, 0x0408); PrintLine("There is an invalid numeric value (number) in line 3 or 4 of your");
      At(1000, 0x0414); PrintLine("PELLTEXT.DAT verse file.  Line 3 should be a whole positive number");
      At(1000, 0x0420); PrintLine("between 0 and 31 which represents the foreground color code of your BIBLE");
      At(1000, 0x042C); PrintLine("verse text (see documentation file PELLIX.DOC about color codes).  Line 4");
      At(1000, 0x0438); PrintLine("of the PELLTEXT.DAT file should have a whole non-zero positive number which");
      At(1000, 0x0444); PrintLine("represents the total number of verses in the PELLTEXT.DAT text file.  Again");
      At(1000, 0x0450); PrintLine("please see the documentation file for information about the maximum verse");
      At(1000, 0x045C); PrintLine("number.  Your PELLTEXT.DAT file should look like this format:");
      At(1000, 0x0468); PrintLine("");
      At(1000, 0x0474); PrintLine("Line 2  CLS if you want the screen cleared or NOCLS if not");
      At(1000, 0x0480); PrintLine("Line 3  14        A single color number (in this case, 14 or yellow)");
      At(1000, 0x048C); PrintLine("Line 4  150       Maximum number of total Bible verses in this file");
      At(1000, 0x0498); PrintLine("Line 5-end of file contain text of your verses each verse being followed");
      At(1000, 0x04A4); PrintLine("by a @ character on a line by itself.");
      At(1000, 0x04AC); EndProgram();
    default:
      break;
  }
  At(1000, 0x04BA); RaiseError(static_cast<std::int16_t>(ErrorNumber()));
}

// clang-format on

}  // namespace pellix::daily
