// PELLTEXT: the verse-file author's tool. check, fix, add, list and show a verse file, reading it
// by the run-time's own rules, so that it can never disagree with the daily program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pellix::author {

// Runs one command line (the arguments after the program name); returns the exit status: 0
// done (no errors), 1 errors found, 2 the file could not be read or written, or a usage error.
int Pelltext(const std::vector<std::string>& arguments);

// The verse that the daily program chooses among `count` at a time of day.
std::int16_t VerseAtTime(std::int16_t count, int hours, int minutes, int seconds, int hundredths);

struct TimeOfDayText {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};
// HH:MM[:SS[.hh]]; none when it is no such time.
std::optional<TimeOfDayText> ParseTimeOfDay(const std::string& text);

}  // namespace pellix::author
