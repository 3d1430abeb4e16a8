#include "counter/pellscan.h"
#include "runtime/program.h"

namespace {

// The command line is ignored: the verse file of the current directory is always the one
// counted.
constexpr pellix::Program kProgram = {
    .module = &pellix::counter::kModule,
    .mainRoutine = pellix::counter::CountVerses,
    .usage =
        "Usage: pellscan\n"
        "Counts the verses of the verse file PELLTEXT.DAT in the current directory.\n"
        "Any other argument is ignored.\n"
        "The verse file, the messages and the result codes: man pellscan\n",
    .version = "pellscan " PELLIX_VERSION "\n",
};

}  // namespace

int main(int argc, char** argv) {
  return pellix::RunAsProcess(kProgram, argc, argv);
}
