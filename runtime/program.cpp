#include "runtime/program.h"

#include <optional>

#include "platform/host.h"
#include "platform/output.h"
#include "platform/process.h"

namespace pellix {
namespace {

// The text that the only argument asks for instead of a run, if any.
std::string_view AskedText(const Program& program, int argc, const char* const* argv) {
  if (argc != 2) return {};
  const std::string_view argument = argv[1];
  if (argument == "--help") return program.usage;
  if (argument == "--version") return program.version;
  return {};
}

// Writes the text and ends with success, unless standard output could not take it.
int WriteAnswer(std::string_view text) {
  platform::DescriptorOutput standardOutput;
  standardOutput.Write(text);
  if (const int failure = standardOutput.FirstFailure(); failure != 0) {
    platform::ReportWriteError(failure);
    return 1;
  }
  return 0;
}

}  // namespace

int RunAsProcess(const Program& program, int argc, const char* const* argv) {
  // Before anything is written or asked: a key or a closed reader must not end the run midway,
  // with the terminal in a mode of ours.
  platform::IgnoreInterrupts();
  // Answered before the terminal is taken over, so nothing is drawn.
  if (const std::string_view text = AskedText(program, argc, argv); !text.empty()) {
    return WriteAnswer(text);
  }
  // The host is set up before the frame can write anything; memory that cannot be had for it
  // (or for the command line) is the start-up failure, with the terminal left as it was. A
  // process that cannot even hold back the memory to raise a failure fails before touching it.
  std::optional<platform::HostProcess> process;
  const bool reserved = HoldMemoryReserve();
  const Ending setUp = !reserved ? Ending{Ending::Kind::kError} : RunProtected([&] {
    if (program.takeArguments != nullptr) program.takeArguments(argc, argv);
    process.emplace();
  });
  if (setUp.IsError()) {
    process.reset();
    platform::DescriptorOutput standardOutput;
    return OutOfMemoryBeforeStartUp(standardOutput);
  }
  const int resultCode = RunProgram(*program.module, program.mainRoutine, process->host());
  return ExitStatus(resultCode, process->host());
}

std::string ArgumentText(int argc, const char* const* argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

}  // namespace pellix
