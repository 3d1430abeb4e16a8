#include <string>

#include "daily/pellix2.h"
#include "platform/host.h"

int main(int argc, char** argv) {
  std::string arguments;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) arguments += ' ';
    arguments += argv[i];
  }
  pellix::daily::SetArgumentText(std::move(arguments));
  pellix::platform::HostProcess process;
  int resultCode =
      pellix::RunProgram(pellix::daily::kModule, pellix::daily::ShowDailyVerse, process.host());
  return pellix::ExitStatus(resultCode, process.host());
}
