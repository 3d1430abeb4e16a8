#include "counter/pellscan.h"
#include "platform/host.h"

// The command line is ignored: the verse file of the current directory is always the one
// counted.
int main() {
  pellix::platform::HostProcess process;
  int resultCode =
      pellix::RunProgram(pellix::counter::kModule, pellix::counter::CountVerses, process.host());
  return pellix::ExitStatus(resultCode, process.host());
}
