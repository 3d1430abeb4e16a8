// A program of the tests' own on the real frame and terminal: it performs the console
// operations named on its command line, one argument each, in order.
//
//   line=TEXT   PrintLine        text=TEXT   PrintText       char=N    PutChar
//   color=N     SetColor         clear       ClearScreen     error=N   RaiseError (the report)
//   lines=N     N numbered lines "line 1" ... (a screen of scrolling)
//   flood       numbered lines until the process is ended
//   pause=MS    waits
//
// TEXT may hold \xHH for any byte and \\ for a backslash.
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/process.h"
#include "runtime/console.h"
#include "runtime/frame.h"

namespace {

std::vector<std::string> operations;

std::string Decode(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      bytes += '\\';
      ++i;
    } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(std::string(text.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      bytes += text[i];
    }
  }
  return bytes;
}

void Perform() {
  for (const std::string& operation : operations) {
    const std::size_t equals = operation.find('=');
    const std::string name = operation.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : operation.substr(equals + 1);
    if (name == "line") {
      pellix::PrintLine(Decode(value));
    } else if (name == "text") {
      pellix::PrintText(Decode(value));
    } else if (name == "char") {
      pellix::PutChar(static_cast<std::uint8_t>(std::stoi(value)));
    } else if (name == "color") {
      pellix::SetColor(static_cast<std::int16_t>(std::stoi(value)));
    } else if (name == "clear") {
      pellix::ClearScreen();
    } else if (name == "error") {
      pellix::RaiseError(static_cast<std::int16_t>(std::stoi(value)));
    } else if (name == "lines") {
      for (int line = 1; line <= std::stoi(value); ++line) {
        pellix::PrintLine("line " + std::to_string(line));
      }
    } else if (name == "pause") {
      pellix::platform::SleepMilliseconds(std::stoi(value));
    } else if (name == "flood") {
      for (long line = 1; line < 100000000L; ++line) {
        pellix::PrintLine("flood " + std::to_string(line));
      }
    }
  }
  pellix::EndProgram();
}

const pellix::ModuleInfo kModule = {"CONSOLE ", false, 0x1000, false, false};

}  // namespace

int main(int argc, char** argv) {
  operations.assign(argv + 1, argv + argc);
  pellix::platform::HostProcess process;
  const int resultCode = pellix::RunProgram(kModule, Perform, process.host());
  return pellix::ExitStatus(resultCode, process.host());
}
