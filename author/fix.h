// The repairs that need no guessing, as a change of bytes: line ends to CR LF, the signature
// freed of a byte order mark, end blanks and the wrong case, an "@" line after an unterminated
// last verse, and the count on line 4 set to the number of terminated verses. Nothing after a
// Ctrl-Z is touched, and no byte of verse text is lost.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "author/survey.h"

namespace pellix::author {

// The repaired file, drawn a block at a time from the file it repairs (which must outlive it).
struct Repair {
  bool refused = false;
  std::string reason;  // why it was refused
  std::unique_ptr<FileBytes> bytes;
  std::vector<std::string> changes;
  std::size_t addedLine = 0;  // where an added verse begins
};

Repair RepairFile(FileBytes& file);

// The file with one more verse (already in lines, without line ends): the repairs first, then
// the verse, its "@" line and the count. Refused when the count cannot be set.
Repair AppendVerse(FileBytes& file, const std::vector<std::string>& verseLines);

// The whole of bytes read a block at a time.
std::string AllBytes(FileBytes& file);

// A new verse file holding one verse, with the header a new file starts with.
std::string NewVerseFile(const std::vector<std::string>& verseLines);

// Lines of a verse as they are typed: line ends of any kind, blanks at the ends of lines and
// empty lines around the text dropped, each line wider than `width` characters broken at the
// last blank that keeps it within (never in front of an "@"); no wrapping when width is 0.
std::vector<std::string> VerseLines(std::string_view text, std::size_t width);

}  // namespace pellix::author
