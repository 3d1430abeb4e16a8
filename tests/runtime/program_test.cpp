// The command line as a program of the system receives it: the arguments behind the program's
// name joined with single blanks, each kept as it came (blanks inside one included).
#include "runtime/program.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellix {
namespace {

TEST(ProgramTest, ArgumentTextJoinsTheArgumentsWithSingleBlanks) {
  struct Case {
    std::vector<const char*> argv;
    std::string text;
  } cases[] = {
      {{"pellix2"}, ""},
      {{"pellix2", "verses"}, "verses"},
      {{"pellix2", "my verses", "2026"}, "my verses 2026"},
      {{"pellix2", "", "x"}, " x"},
      {{"pellix2", " lead", "trail "}, " lead trail "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ArgumentText(static_cast<int>(c.argv.size()), c.argv.data()), c.text);
  }
}

}  // namespace
}  // namespace pellix
