// The input statements: opening a channel by a name (a file found on the host, or a device),
// reading lines and numeric fields, the end-of-file test, closing.
#include "runtime/text_input.h"

#include <memory>
#include <optional>
#include <vector>

#include "platform/files.h"
#include "runtime/ascii.h"
#include "runtime/input_channel.h"
#include "runtime/line_rules.h"
#include "runtime/system_answer.h"

namespace pellix {
namespace {

// A line that does not lie whole in the buffer is gathered here, so that the statement's target
// changes only when the line has been read without a run-time error.
std::string lineInProgress;

std::vector<std::string> ProgramArguments(std::string_view commandLine) {
  std::vector<std::string> arguments;
  std::string current;
  for (char c : commandLine) {
    if (c == ' ' || c == '\t') {
      if (!current.empty()) arguments.push_back(std::move(current));
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) arguments.push_back(std::move(current));
  return arguments;
}

// Opens a device that can be read: the keyboard, a serial port, or a program's output.
platform::OpenedInput OpenNamedDevice(std::string_view device, std::string_view name,
                                      DeviceKind& kind) {
  if (device == "KYBD") {
    kind = DeviceKind::kKeyboard;
    platform::OpenedInput input = platform::OpenDevice("/dev/tty");
    if (input.error != 0) RaiseSystemError(input.error, SystemStep::kOpenDevice);
    return input;
  }
  if (device == "COM1" || device == "COM2") {
    // Whatever follows the colon (the port's settings) is left to the line as it is set up.
    kind = DeviceKind::kSerialPort;
    platform::OpenedInput input =
        platform::OpenDevice(device == "COM1" ? "/dev/ttyS0" : "/dev/ttyS1");
    if (input.error != 0) RaiseSystemError(input.error, SystemStep::kOpenDevice);
    return input;
  }
  if (device == "PIPE") {
    kind = DeviceKind::kPipe;
    std::vector<std::string> arguments = ProgramArguments(name.substr(5));
    if (arguments.empty()) RaiseError(ErrorCode::kBadFileName);
    platform::OpenedInput input = platform::StartProgram(arguments);
    if (input.error != 0) RaiseSystemError(input.error, SystemStep::kOpen);
    return input;
  }
  // The screen, the console and the printers give nothing to read.
  RaiseError(ErrorCode::kBadFileMode);
}

// The mode letter of an open: true for input; false for output, random, append and binary,
// which this run-time lacks.
bool IsInputMode(std::string_view modeText) {
  if (modeText.empty()) RaiseError(ErrorCode::kBadFileMode);
  switch (AsciiUpper(modeText.front())) {
    case 'I':
      return true;
    case 'O':
    case 'R':
    case 'A':
    case 'B':
      return false;
    default:
      RaiseError(ErrorCode::kBadFileMode);
  }
}

// Opens the device or the file on the host and gives it a buffer: a record's length, or one
// byte for a character device so that nothing is read ahead.
std::unique_ptr<InputChannel> OpenChannel(std::optional<std::string_view> device,
                                          std::string_view name,
                                          const std::optional<FullName>& fullName,
                                          std::int16_t recordLength) {
  DeviceKind kind = DeviceKind::kDiskFile;
  platform::OpenedInput handle;
  if (device) {
    handle = OpenNamedDevice(*device, name, kind);
  } else {
    handle = platform::OpenFile(HostPath(*fullName));
    if (handle.error != 0) RaiseSystemError(handle.error, SystemStep::kOpen);
  }
  const bool characterDevice = handle.type == platform::FileType::kCharacterDevice;
  std::uint16_t bufferSize =
      recordLength == -1 ? kDefaultBufferSize : static_cast<std::uint16_t>(recordLength);
  if (characterDevice) bufferSize = 1;
  const int timeLimitMs = kind == DeviceKind::kSerialPort ? kSerialLineTimeLimitMs : 0;
  return std::make_unique<InputChannel>(DescriptorSource(handle, timeLimitMs), kind,
                                        characterDevice, bufferSize);
}

// SkipLine for every line that TakeWholeLine leaves, kept apart from the usual case.
[[gnu::noinline]] LineStart SkipLineInParts(InputChannel& channel) {
  FirstByte first;
  ReadLineInParts(channel, first);
  return first.start();
}

}  // namespace

void OpenInput(std::string_view modeText, std::int16_t channel, std::string_view name,
               std::int16_t recordLength) {
  if (channel < 0 || channel > 255) RaiseError(ErrorCode::kBadFileNameOrNumber);
  const bool forInput = IsInputMode(modeText);
  if (name.empty()) RaiseError(ErrorCode::kBadFileNameOrNumber);
  const std::optional<std::string_view> device = DeviceName(name);
  std::optional<FullName> fullName;
  if (!device) fullName = FileNameToOpen(name);
  if (channel == 0) RaiseError(ErrorCode::kBadFileNameOrNumber);
  if (ChannelInUse(channel)) RaiseError(ErrorCode::kFileAlreadyOpen);
  if (recordLength != -1 && recordLength <= 0) RaiseError(ErrorCode::kIllegalFunctionCall);
  if (device) {
    const ModuleInfo* module = ActiveModule();
    if (module != nullptr && module->devicesRemoved) RaiseError(ErrorCode::kFeatureRemoved);
  }
  // Writing, random and binary access are not part of this run-time.
  if (!forInput) RaiseError(ErrorCode::kFeatureUnavailable);
  InstallChannel(channel, OpenChannel(device, name, fullName, recordLength));
}

std::string ReadLine(std::int16_t channel) {
  InputChannel& open = CheckChannel(channel);
  if (const std::optional<std::string_view> whole = TakeWholeLine(open)) {
    return std::string(*whole);
  }
  std::string line;
  LineText text(line);
  ReadLineInParts(open, text);
  return line;
}

void ReadLine(std::int16_t channel, std::string& line) {
  InputChannel& open = CheckChannel(channel);
  if (const std::optional<std::string_view> whole = TakeWholeLine(open)) {
    // Nothing can fail any more: the line goes straight into the storage `line` already has
    // (appended to nothing: the buffer is never the string's own storage).
    line.clear();
    line.append(*whole);
    return;
  }
  KeptLineText text(line, lineInProgress);
  ReadLineInParts(open, text);
}

LineStart SkipLine(std::int16_t channel) {
  InputChannel& open = CheckChannel(channel);
  if (const std::optional<std::string_view> whole = TakeWholeLine(open)) {
    return FirstByte::Of(*whole);
  }
  return SkipLineInParts(open);
}

std::string ReadLineByteByByte(std::int16_t channel) {
  std::string line;
  LineText text(line);
  ReadFieldInParts<ByteByByte>(CheckChannel(channel), FieldMode::kLine, text);
  return line;
}

std::string ReadNumericField(std::int16_t channel) {
  std::string field;
  LineText text(field);
  ReadFieldInParts<ByteByByte>(CheckChannel(channel), FieldMode::kNumeric, text);
  return field;
}

std::int16_t AtEndOfFile(std::int16_t channel) {
  if (channel == 0) {
    if (errorState.inputRedirected) return 0;
    RaiseError(ErrorCode::kBadFileNameOrNumber);
  }
  InputChannel* open = FindChannel(channel);
  if (open == nullptr) RaiseError(ErrorCode::kBadFileNameOrNumber);
  return ChannelAtEnd(*open);
}

void CloseAll() {
  CloseAllChannels();
}

}  // namespace pellix
