// PELLSCAN reads the verse file from its first line to its end and counts the lines whose
// first character is the verse terminator, the header lines included, so that the author can
// write the count into header line 4. It installs no error trap: every failure ends the run
// with the run-time error report.
#include "counter/pellscan.h"

#include "runtime/console.h"
#include "runtime/number_format.h"
#include "runtime/text_input.h"
#include "versefile/verse_file.h"

namespace pellix::counter {

// No line numbers: the report names the module and the code address only.
const ModuleInfo kModule = {
    .moduleName = "PELLSCAN",
    .hasLineNumbers = false,
    .codeSegment = 0x1D62,
    .hasDatabaseMessages = false,
    .devicesRemoved = true,
};

namespace {

// Program scope. The total is a single: exact up to 16777216, where adding 1 stops counting.
// Of the line last read only its first byte is ever looked at, so only that is kept.
float verseTotal = 0;
LineStart currentLine;

void At(std::uint16_t offset) {
  MarkStatement(0, offset);
}

}  // namespace

// Each line: the statement's mark (source line, code address), then the statement.
// clang-format off
void CountVerses() {
  currentLine = {};
  At(0x0012); OpenInput("I", verse_file::kChannel, verse_file::kCounterFileName);
  verseTotal = 0;
  for (;;) {
    At(0x002E);
    if (AtEndOfFile(verse_file::kChannel) != 0) {
      At(0x003E); PrintText("Total verses found in PELLTEXT.DAT are");
      At(0x004A); PrintNumber(verseTotal);
      At(0x0050); EndProgram();
    }
    At(0x005C); currentLine = SkipLine(verse_file::kChannel);
    if (verse_file::IsTerminator(currentLine)) verseTotal = verseTotal + 1.0f;
  }
}

// clang-format on

}  // namespace pellix::counter
