// The program frame. RunProgram is the one boundary that catches RuntimeError; everything
// that ends a run meets again in CloseDown.
#include "runtime/frame.h"

#include <algorithm>

#include "platform/process.h"
#include "runtime/console.h"
#include "runtime/random.h"
#include "runtime/text_input.h"

namespace pellix {

ErrorState errorState;
CallingPosition callingPosition;

namespace {

// ============================================================================================
// The message table
// ============================================================================================

struct Message {
  std::uint16_t identifier;
  const char* text;
};

constexpr std::uint16_t kErrorBase = 0x1000;
constexpr std::uint16_t kUnprintable = 0x10FF;
constexpr std::uint16_t kPrompt = 0x8000;
constexpr std::uint16_t kIn = 0x8001;
constexpr std::uint16_t kOf = 0x8002;
constexpr std::uint16_t kLine = 0x8003;
constexpr std::uint16_t kModule = 0x8004;
constexpr std::uint16_t kAtAddress = 0x8005;
constexpr std::uint16_t kRunTimeError = 0x8006;
constexpr std::uint16_t kR6009 = 0x8007;
constexpr std::uint16_t kNoEnvironmentSpace = 0x8008;
constexpr std::uint16_t kOutOfMemory = 0x8009;
constexpr std::uint16_t kEndOfTable = 0xFFFF;

constexpr Message kMessages[] = {
    {kErrorBase + 2, "Syntax error"},
    {kErrorBase + 3, "RETURN without GOSUB"},
    {kErrorBase + 4, "Out of DATA"},
    {kErrorBase + 5, "Illegal function call"},
    {kErrorBase + 6, "Overflow"},
    {kErrorBase + 7, "Out of memory"},
    {kErrorBase + 9, "Subscript out of range"},
    {kErrorBase + 10, "Duplicate definition"},
    {kErrorBase + 11, "Division by zero"},
    {kErrorBase + 13, "Type mismatch"},
    {kErrorBase + 14, "Out of string space"},
    {kErrorBase + 16, "String formula too complex"},
    {kErrorBase + 19, "No RESUME"},
    {kErrorBase + 20, "RESUME without error"},
    {kErrorBase + 24, "Device timeout"},
    {kErrorBase + 25, "Device fault"},
    {kErrorBase + 27, "Out of paper"},
    {kErrorBase + 40, "Variable required"},
    {kErrorBase + 50, "FIELD overflow"},
    {kErrorBase + 51, "Internal error"},
    {kErrorBase + 52, "Bad file name or number"},
    {kErrorBase + 53, "File not found"},
    {kErrorBase + 54, "Bad file mode"},
    {kErrorBase + 55, "File already open"},
    {kErrorBase + 56, "FIELD statement active"},
    {kErrorBase + 57, "Device I/O error"},
    {kErrorBase + 58, "File already exists"},
    {kErrorBase + 59, "Bad record length"},
    {kErrorBase + 61, "Disk full"},
    {kErrorBase + 62, "Input past end of file"},
    {kErrorBase + 63, "Bad record number"},
    {kErrorBase + 64, "Bad file name"},
    {kErrorBase + 67, "Too many files"},
    {kErrorBase + 68, "Device unavailable"},
    {kErrorBase + 69, "Communication-buffer overflow"},
    {kErrorBase + 70, "Permission denied"},
    {kErrorBase + 71, "Disk not ready"},
    {kErrorBase + 72, "Disk-media error"},
    {kErrorBase + 73, "Feature unavailable"},
    {kErrorBase + 74, "Rename across disks"},
    {kErrorBase + 75, "Path/File access error"},
    {kErrorBase + 76, "Path not found"},
    {kErrorBase + 80, "Feature removed"},
    {kUnprintable, "Unprintable error"},
    {kPrompt, "Hit any key to return to system"},
    {kIn, " in "},
    {kOf, " of "},
    {kLine, "line "},
    {kModule, "module "},
    {kAtAddress, " at address "},
    {kRunTimeError, "run-time error "},
    {kR6009, "R6009"},
    {kNoEnvironmentSpace, "- not enough space for environment"},
    {kOutOfMemory, "Out of memory"},
    {kEndOfTable, nullptr},
};

// Only the daily program carries the database texts; in the counter these numbers are
// unprintable.
constexpr Message kDatabaseMessages[] = {
    {kErrorBase + 81, "Invalid name"},
    {kErrorBase + 82, "Table not found"},
    {kErrorBase + 83, "Index not found"},
    {kErrorBase + 84, "Invalid column"},
    {kErrorBase + 85, "No current record"},
    {kErrorBase + 86, "Duplicate value for unique index"},
    {kErrorBase + 87, "Invalid operation on NULL index"},
    {kErrorBase + 88, "Database needs repair"},
    {kErrorBase + 89, "Insufficient ISAM buffers"},
    {kEndOfTable, nullptr},
};

const ModuleInfo* activeModule = nullptr;
platform::Host* activeHost = nullptr;

// Thrown by EndProgram to leave the main routine or the trap for the close-down. It is not a
// run-time error: nothing but RunProgram ever sees it.
struct ProgramEnd {};

const char* Lookup(const Message* table, std::uint16_t identifier) {
  for (const Message* entry = table; entry->identifier != kEndOfTable; ++entry) {
    if (entry->identifier == identifier) return entry->text;
  }
  return nullptr;
}

const char* Find(std::uint16_t identifier) {
  if (activeModule != nullptr && activeModule->hasDatabaseMessages) {
    if (const char* text = Lookup(kDatabaseMessages, identifier)) return text;
  }
  return Lookup(kMessages, identifier);
}

// ============================================================================================
// Writing around the console: the report, the prompt and the start-up failures go to handle 1
// one byte at a time.
// ============================================================================================

void WriteBytes(std::string_view text) {
  for (char byte : text) activeHost->standardOutput->Write(std::string_view(&byte, 1));
}

void WriteMessage(std::uint16_t identifier) {
  WriteBytes(MessageText(identifier));
}

void WriteLineEnd() {
  WriteBytes("\r\n");
  NoteReportLineEnd();
}

std::string Hex4(std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string digits(4, '0');
  for (int place = 3; place >= 0; --place, value >>= 4) digits[place] = kDigits[value & 0xF];
  return digits;
}

void ReportError(const CallingPosition& position) {
  FlushScreen();
  WriteLineEnd();
  WriteMessage(errorState.currentError);
  WriteMessage(kIn);
  if (activeModule->hasLineNumbers) {
    WriteMessage(kLine);
    WriteBytes(std::to_string(position.line));
    WriteMessage(kOf);
  }
  WriteMessage(kModule);
  WriteBytes(std::string_view(activeModule->moduleName, 8));
  WriteMessage(kAtAddress);
  WriteBytes(Hex4(activeModule->codeSegment));
  WriteBytes(":");
  WriteBytes(Hex4(position.offset));
  WriteLineEnd();
}

bool PromptShown() {
  if (consoleState.outputRedirected) return false;
  if (errorState.inputRedirected && !consoleState.screenUnavailable) return false;
  return true;
}

void CloseDown() {
  errorState.trappingEnabled = false;
  // Nothing at the end of a run is caught any more; a failure here must not stop the rest of
  // the close-down from leaving the terminal as it was.
  try {
    CloseAll();
  } catch (const RuntimeError&) {
  }
  if (errorState.currentError != 0 && PromptShown()) {
    FlushScreen();
    WriteLineEnd();
    WriteMessage(kPrompt);
    if (activeHost->keyboard != nullptr) activeHost->keyboard->AwaitKey();
    WriteLineEnd();
  }
  if (!consoleState.screenUnavailable) {
    try {
      CloseConsole();
    } catch (const RuntimeError&) {
    }
  }
}

// The error is not caught: the report, then the close-down.
void EndWithReport(std::uint16_t number, const CallingPosition& position) {
  errorState.currentError = number;
  errorState.exitCode = 0xFFFF;
  ReportError(position);
  CloseDown();
}

[[noreturn]] void Raise(std::uint16_t number) {
  throw RuntimeError(number);
}

// A main routine or a trap that runs off its end.
[[noreturn]] void ReachedEnd() {
  if (errorState.activeHandlers == 0) EndProgram();
  Raise(19);
}

void RunTrap() {
  try {
    errorState.trapHandler();
    ReachedEnd();
  } catch (const RuntimeError& error) {
    errorState.inHandler = false;
    --errorState.activeHandlers;
    EndWithReport(error.number(), callingPosition);
  }
}

void RunMainRoutine(Routine mainRoutine) {
  try {
    try {
      mainRoutine();
      ReachedEnd();
    } catch (const RuntimeError& error) {
      if (errorState.trappingEnabled && errorState.trapHandler != nullptr &&
          !errorState.inHandler) {
        errorState.currentError = error.number();
        errorState.errorLine = callingPosition.line;
        errorState.inHandler = true;
        ++errorState.activeHandlers;
        RunTrap();
      } else {
        EndWithReport(error.number(), callingPosition);
      }
    }
  } catch (const ProgramEnd&) {
    CloseDown();
  }
}

}  // namespace

// ============================================================================================
// Operations of the programs
// ============================================================================================

std::string MessageText(std::uint16_t identifier) {
  if (identifier <= 0xFF) {
    const char* text = Find(static_cast<std::uint16_t>(kErrorBase + identifier));
    return text != nullptr ? text : Find(kUnprintable);
  }
  const char* text = Find(identifier);
  return text != nullptr ? text : "";
}

void SetErrorTrap(Routine handler) {
  if (handler == nullptr && errorState.inHandler) Raise(errorState.currentError);
  errorState.trapHandler = handler;
  errorState.currentError = 0;
  errorState.errorLine = 0;
}

std::uint16_t ErrorNumber() {
  return errorState.currentError;
}

void RaiseError(std::int16_t number) {
  Raise(number >= 1 && number <= 255 ? static_cast<std::uint16_t>(number) : 5);
}

void EndProgram() {
  errorState.currentError = 0;
  throw ProgramEnd{};
}

const ModuleInfo* ActiveModule() {
  return activeModule;
}

int RunProgram(const ModuleInfo& module, Routine mainRoutine, platform::Host& host) {
  activeModule = &module;
  activeHost = &host;
  errorState = ErrorState{};
  callingPosition = CallingPosition{};
  // Every run starts as a new process would: the console and the generator at their first
  // values.
  AttachConsole(host.screen, host.standardOutput);
  SetGeneratorState(kInitialGeneratorState);

  // The data area.
  if (host.startUpFault == platform::StartUpFault::kDataAreaRefused) {
    WriteBytes("\r\n");
    WriteMessage(kRunTimeError);
    WriteMessage(kR6009);
    WriteBytes("\r\n");
    WriteMessage(kNoEnvironmentSpace);
    WriteBytes("\r\n");
    activeModule = nullptr;
    return 255;
  }
  // Floating point: the host always computes with full precision; NO87 is only announced.
  if (host.no87) {
    std::string_view value = *host.no87;
    value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
    if (!value.empty()) {
      WriteBytes(value);
      WriteBytes("\r\n");
    }
  }
  consoleState.screenUnavailable = host.screen == nullptr;
  if (!consoleState.screenUnavailable) InitConsole();
  consoleState.outputRedirected = host.outputRedirected;
  errorState.inputRedirected = host.inputRedirected;
  if (host.ownsProcessSignals) platform::IgnoreInterrupts();
  if (host.startUpFault == platform::StartUpFault::kOutOfMemory) {
    WriteMessage(kOutOfMemory);
    CloseDown();
    activeModule = nullptr;
    // Ending with success after a start-up that failed would hide the failure from the caller.
    return 255;
  }
  errorState.runtimeReady = true;
  errorState.trappingEnabled = true;
  RunMainRoutine(mainRoutine);
  activeModule = nullptr;
  return errorState.exitCode;
}

int ExitStatus(int resultCode, const platform::Host& host) {
  if (resultCode == 0 && host.standardOutput != nullptr) {
    if (int failure = host.standardOutput->FirstFailure(); failure != 0) {
      platform::ReportWriteError(failure);
      return 1;
    }
  }
  return resultCode & 0xFF;
}

}  // namespace pellix
