/*
 * Runs the daily verse program as a process, from a table of its module, main routine, help and
 * version texts, and the step that takes the command line.
 */
#include "daily/pellix2.h"
#include "runtime/program.h"

namespace {

constexpr pellix::Program kProgram = {
    .module = &pellix::daily::kModule,
    .mainRoutine = pellix::daily::ShowDailyVerse,
    .usage =
        "Usage: pellix2 [FOLDER]\n"
        "Shows a Bible verse of the day, chosen at random from the verse file PELLTEXT.DAT\n"
        "in FOLDER (the current directory when none is given).\n"
        "The verse file, the messages and the result codes: man pellix2\n",
    .version = "pellix2 " PELLIX_VERSION "\n",
    .takeArguments =
        [](int argc, const char* const* argv) {
          // The joined arguments become the folder text that CommandTail later reads.
          pellix::daily::SetArgumentText(pellix::ArgumentText(argc, argv));
        },
};

}  // namespace

int main(int argc, char** argv) {
  return pellix::RunAsProcess(kProgram, argc, argv);
}
