// check and the daily program agree: check finds no error exactly when the daily program, run
// in-process at a time of day that chooses each verse number from 1 to the count, shows a verse
// every time; and the verse it shows is the one `show N` prints.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "author/pelltext.h"
#include "author/survey.h"
#include "daily/pellix2.h"
#include "platform/clock.h"
#include "platform/host.h"
#include "runtime/frame.h"
#include "tests/author/run_pelltext.h"
#include "tests/doubles/fixed_clock.h"
#include "tests/doubles/memory_output.h"
#include "tests/doubles/memory_screen.h"
#include "tests/support/temp_dir.h"

namespace pellix::author {
namespace {

using testing::RegularFile;
using testing::RunPelltext;

const std::string kBanner =
    "PELLIX2 1.0 [OS/2] - Bible verse of the day - free software, no warranty\r\n"
    "       Add your own verses: edit PELLTEXT.DAT, then run pellscan\r\n"
    "\r\n\r\n";
const std::string kHeader = "PELLIX VERSE FILE 1.0\r\nNOCLS\r\n";

// A time of day at which the daily program chooses each verse of `count`.
std::map<int, platform::ClockReading> TimesChoosing(std::int16_t count) {
  std::map<int, platform::ClockReading> times;
  for (int hundredths = 0; hundredths < 8640000 && static_cast<int>(times.size()) < count;
       hundredths += 7) {
    const platform::ClockReading time{static_cast<std::uint8_t>(hundredths / 360000),
                                      static_cast<std::uint8_t>(hundredths / 6000 % 60),
                                      static_cast<std::uint8_t>(hundredths / 100 % 60),
                                      static_cast<std::uint8_t>(hundredths % 100)};
    const int verse = VerseAtTime(count, time.hours, time.minutes, time.seconds, time.hundredths);
    times.emplace(verse, time);
  }
  return times;
}

class AgreementTest : public ::testing::Test {
 protected:
  AgreementTest() : screen(80, 25) {
    host.screen = &screen;
    host.standardOutput = &output;
    host.outputRedirected = true;
    host.inputRedirected = true;
    folder.Enter();
  }
  // What the daily program writes at that time of day, and whether that is a verse.
  std::string RunDaily(platform::ClockReading time, int& resultCode) {
    clock.Set(time);
    daily::SetArgumentText("");
    output.clear();
    resultCode = RunProgram(daily::kModule, daily::ShowDailyVerse, host);
    return output.bytes();
  }

  pellix::testing::TempDir folder;
  platform::MemoryScreen screen;
  platform::MemoryOutput output;
  platform::Host host;
  platform::FixedClock clock;
};

// A verse as the daily program writes it to redirected output: every line end becomes CR LF.
std::string AsShown(const std::string& printed) {
  std::string shown;
  for (char c : printed) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

TEST_F(AgreementTest, NoErrorsExactlyWhenEveryChoiceShowsAVerse) {
  const std::vector<std::pair<const char*, std::string>> files = {
      {"regular", RegularFile(5, 5)},
      {"count one short", RegularFile(4, 5)},
      {"count one over", RegularFile(6, 5)},
      {"count three over", RegularFile(8, 5)},
      {"last verse unterminated", RegularFile(6, 5) + "Jesus wept.\r\n"},
      {"unterminated, not counted", RegularFile(5, 5) + "draft\r\n"},
      {"appended with echo", RegularFile(6, 5) + "Jesus wept.\n@\n"},
      {"blank lines after the last verse", RegularFile(6, 5) + "\r\n\r\n"},
      {"Linux line ends", "PELLIX VERSE FILE 1.0\nNOCLS\n14\n2\nA\n@\nB\n@\n"},
      {"colour out of range", RegularFile(3, 3, "33")},
      {"count zero", RegularFile(0, 3)},
      {"word after the colour", kHeader + "14 yellow\r\n3\r\nA\r\n@\r\nB\r\n@\r\nC\r\n@\r\n"},
      {"colour and count on one line", kHeader + "14,3\r\nA\r\n@\r\nB\r\n@\r\nC\r\n@\r\n"},
      {"colour and count on one line, one verse short", kHeader + "14,3\r\nA\r\n@\r\nB\r\n@\r\n"},
      {"Ctrl-Z hides the last verse", RegularFile(3, 2) + "\x1A" + "C\r\n@\r\n"},
      {"empty verses", kHeader + "14\r\n3\r\n@\r\n@\r\nC\r\n@\r\n"},
      {"type suffix on the count", kHeader + "14\r\n2.5%\r\nA\r\n@\r\nB\r\n@\r\n"},
      {"three header lines", kHeader + "14\r\n"},
      {"trailing blank in the signature",
       "PELLIX VERSE FILE 1.0 \r\nNOCLS\r\n14\r\n1\r\nA\r\n@\r\n"},
      {"fraction rounds", kHeader + "14\r\n2.5\r\nA\r\n@\r\nB\r\n@\r\n"},
      {"hexadecimal count", kHeader + "14\r\n&H3\r\nA\r\n@\r\nB\r\n@\r\n"},
  };
  int clean = 0;
  int choicesRun = 0;
  for (const auto& [name, file] : files) {
    SCOPED_TRACE(name);
    folder.Write("PELLTEXT.DAT", file);
    const Survey survey = SurveyBytes(file);
    const testing::PelltextRun check = RunPelltext({"check"});
    ASSERT_NE(check.status, 2) << check.err;

    bool everyChoiceShowsAVerse = true;
    if (!survey.HeaderRead() || !survey.count || *survey.count < 1) {
      int resultCode = 0;
      const std::string shown = RunDaily({12, 0, 0, 0}, resultCode);
      everyChoiceShowsAVerse = false;
      EXPECT_FALSE(shown.starts_with(kBanner) && resultCode == 0 && shown.size() > kBanner.size() &&
                   shown.find("Error") == std::string::npos)
          << shown;
    } else {
      const std::map<int, platform::ClockReading> times = TimesChoosing(*survey.count);
      ASSERT_EQ(times.size(), static_cast<std::size_t>(*survey.count));
      for (const auto& [verse, time] : times) {
        SCOPED_TRACE(verse);
        int resultCode = 0;
        const std::string shown = RunDaily(time, resultCode);
        ++choicesRun;
        const testing::PelltextRun show = RunPelltext({"show", std::to_string(verse)});
        const bool showsVerse =
            show.status == 0 && resultCode == 0 && shown == kBanner + AsShown(show.out);
        if (!showsVerse) everyChoiceShowsAVerse = false;
        // A verse that check counts is shown exactly as show prints it, whatever else is wrong.
        if (show.status == 0 && survey.signatureOk && survey.color && *survey.color >= 0 &&
            *survey.color <= 31) {
          EXPECT_EQ(shown, kBanner + AsShown(show.out));
        }
      }
    }
    EXPECT_EQ(check.status == 0, everyChoiceShowsAVerse) << check.out;
    if (check.status == 0) ++clean;
  }
  // Both answers occur, and the daily program ran for every choice of every counted file.
  EXPECT_GE(clean, 6);
  EXPECT_LE(clean, static_cast<int>(files.size()) - 8);
  EXPECT_GE(choicesRun, 60);
}

TEST(VerseAtTimeTest, WorkedChoicesOfTheDay) {
  struct Case {
    int hours, minutes, seconds, hundredths;
    int verse;
  };
  for (const Case& c : {Case{0, 0, 0, 0, 115}, Case{8, 30, 15, 25, 43}, Case{12, 0, 0, 0, 83},
                        Case{12, 0, 0, 1, 83}, Case{23, 59, 59, 99, 61}}) {
    EXPECT_EQ(VerseAtTime(150, c.hours, c.minutes, c.seconds, c.hundredths), c.verse);
  }
}

}  // namespace
}  // namespace pellix::author
