// The program frame. RunProtected is the one boundary that catches; RunProgram reads as the
// run goes: StartUp, the main routine, the trap, the report, CloseDown.
#include "runtime/frame.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <new>
#include <optional>

#include "platform/cells.h"
#include "platform/host.h"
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

// The identifier of an error's text: the error number above kErrorBase.
constexpr std::uint16_t Numbered(ErrorCode code) {
  return static_cast<std::uint16_t>(kErrorBase + static_cast<std::uint16_t>(code));
}
constexpr std::uint16_t kPrompt = 0x8000;
constexpr std::uint16_t kIn = 0x8001;
constexpr std::uint16_t kOf = 0x8002;
constexpr std::uint16_t kLine = 0x8003;
constexpr std::uint16_t kModule = 0x8004;
constexpr std::uint16_t kAtAddress = 0x8005;
constexpr std::uint16_t kRunTimeError = 0x8006;
constexpr std::uint16_t kR6009 = 0x8007;
constexpr std::uint16_t kNoEnvironmentSpace = 0x8008;
constexpr std::uint16_t kStartUpOutOfMemory = 0x8009;
constexpr std::uint16_t kEndOfTable = 0xFFFF;

constexpr Message kMessages[] = {
    {Numbered(ErrorCode::kSyntaxError), "Syntax error"},
    {Numbered(ErrorCode::kReturnWithoutGosub), "RETURN without GOSUB"},
    {Numbered(ErrorCode::kOutOfData), "Out of DATA"},
    {Numbered(ErrorCode::kIllegalFunctionCall), "Illegal function call"},
    {Numbered(ErrorCode::kOverflow), "Overflow"},
    {Numbered(ErrorCode::kOutOfMemory), "Out of memory"},
    {Numbered(ErrorCode::kSubscriptOutOfRange), "Subscript out of range"},
    {Numbered(ErrorCode::kDuplicateDefinition), "Duplicate definition"},
    {Numbered(ErrorCode::kDivisionByZero), "Division by zero"},
    {Numbered(ErrorCode::kTypeMismatch), "Type mismatch"},
    {Numbered(ErrorCode::kOutOfStringSpace), "Out of string space"},
    {Numbered(ErrorCode::kStringFormulaTooComplex), "String formula too complex"},
    {Numbered(ErrorCode::kNoResume), "No RESUME"},
    {Numbered(ErrorCode::kResumeWithoutError), "RESUME without error"},
    {Numbered(ErrorCode::kDeviceTimeout), "Device timeout"},
    {Numbered(ErrorCode::kDeviceFault), "Device fault"},
    {Numbered(ErrorCode::kOutOfPaper), "Out of paper"},
    {Numbered(ErrorCode::kVariableRequired), "Variable required"},
    {Numbered(ErrorCode::kFieldOverflow), "FIELD overflow"},
    {Numbered(ErrorCode::kInternalError), "Internal error"},
    {Numbered(ErrorCode::kBadFileNameOrNumber), "Bad file name or number"},
    {Numbered(ErrorCode::kFileNotFound), "File not found"},
    {Numbered(ErrorCode::kBadFileMode), "Bad file mode"},
    {Numbered(ErrorCode::kFileAlreadyOpen), "File already open"},
    {Numbered(ErrorCode::kFieldStatementActive), "FIELD statement active"},
    {Numbered(ErrorCode::kDeviceIoError), "Device I/O error"},
    {Numbered(ErrorCode::kFileAlreadyExists), "File already exists"},
    {Numbered(ErrorCode::kBadRecordLength), "Bad record length"},
    {Numbered(ErrorCode::kDiskFull), "Disk full"},
    {Numbered(ErrorCode::kInputPastEndOfFile), "Input past end of file"},
    {Numbered(ErrorCode::kBadRecordNumber), "Bad record number"},
    {Numbered(ErrorCode::kBadFileName), "Bad file name"},
    {Numbered(ErrorCode::kTooManyFiles), "Too many files"},
    {Numbered(ErrorCode::kDeviceUnavailable), "Device unavailable"},
    {Numbered(ErrorCode::kCommunicationBufferOverflow), "Communication-buffer overflow"},
    {Numbered(ErrorCode::kPermissionDenied), "Permission denied"},
    {Numbered(ErrorCode::kDiskNotReady), "Disk not ready"},
    {Numbered(ErrorCode::kDiskMediaError), "Disk-media error"},
    {Numbered(ErrorCode::kFeatureUnavailable), "Feature unavailable"},
    {Numbered(ErrorCode::kRenameAcrossDisks), "Rename across disks"},
    {Numbered(ErrorCode::kPathFileAccessError), "Path/File access error"},
    {Numbered(ErrorCode::kPathNotFound), "Path not found"},
    {Numbered(ErrorCode::kFeatureRemoved), "Feature removed"},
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
    {kStartUpOutOfMemory, "Out of memory"},
    {kEndOfTable, nullptr},
};

// Only the daily program carries the database texts; in the counter these numbers are
// unprintable.
constexpr Message kDatabaseMessages[] = {
    {Numbered(ErrorCode::kInvalidName), "Invalid name"},
    {Numbered(ErrorCode::kTableNotFound), "Table not found"},
    {Numbered(ErrorCode::kIndexNotFound), "Index not found"},
    {Numbered(ErrorCode::kInvalidColumn), "Invalid column"},
    {Numbered(ErrorCode::kNoCurrentRecord), "No current record"},
    {Numbered(ErrorCode::kDuplicateValueForUniqueIndex), "Duplicate value for unique index"},
    {Numbered(ErrorCode::kInvalidOperationOnNullIndex), "Invalid operation on NULL index"},
    {Numbered(ErrorCode::kDatabaseNeedsRepair), "Database needs repair"},
    {Numbered(ErrorCode::kInsufficientIsamBuffers), "Insufficient ISAM buffers"},
    {kEndOfTable, nullptr},
};

// Memory held back for a failure to allocate: when an allocation fails it is given up first, so
// that the failure can still be raised (raising takes memory) and reported. Taken again when a
// failure has been caught.
constexpr std::size_t kReserveSize = std::size_t{64} * 1024;
void* memoryReserve = nullptr;

void GiveUpReserve() {
  std::free(memoryReserve);
  memoryReserve = nullptr;
  throw std::bad_alloc();
}

const ModuleInfo* activeModule = nullptr;
platform::Host* activeHost = nullptr;

// Thrown by EndProgram to leave the main routine or the trap for the close-down. It is not a
// run-time error: nothing but RunProtected ever sees it.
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

// The text of a message identifier or an error number, as MessageText, without making a copy:
// the report of Out of memory has to be written without any memory to spare.
const char* MessageFor(std::uint16_t identifier) {
  if (identifier <= 0xFF) {
    const char* text = Find(static_cast<std::uint16_t>(kErrorBase + identifier));
    return text != nullptr ? text : Find(kUnprintable);
  }
  const char* text = Find(identifier);
  return text != nullptr ? text : "";
}

void WriteMessage(std::uint16_t identifier) {
  WriteBytes(MessageFor(identifier));
}

void WriteLineEnd() {
  WriteBytes("\r\n");
  NoteReportLineEnd();
}

// Four upper-case hexadecimal digits, in place.
std::array<char, 4> Hex4(std::uint16_t value) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 4> digits{};
  for (int place = 3; place >= 0; --place) {
    digits[place] = kDigits[value & 0xF];
    value >>= 4;
  }
  return digits;
}

// A number in decimal without leading zeros, in place.
struct Decimal {
  std::array<char, 5> digits{};
  std::size_t start = digits.size();
  explicit Decimal(std::uint16_t value) {
    do {
      digits[--start] = static_cast<char>('0' + value % 10);
      value = static_cast<std::uint16_t>(value / 10);
    } while (value != 0);
  }
  std::string_view text() const { return {digits.data() + start, digits.size() - start}; }
};

void ReportError(const CallingPosition& position) {
  FlushScreen();
  WriteLineEnd();
  WriteMessage(errorState.currentError);
  WriteMessage(kIn);
  if (activeModule->hasLineNumbers) {
    WriteMessage(kLine);
    WriteBytes(Decimal(position.line).text());
    WriteMessage(kOf);
  }
  WriteMessage(kModule);
  WriteBytes(std::string_view(activeModule->moduleName, 8));
  WriteMessage(kAtAddress);
  const std::array<char, 4> segment = Hex4(activeModule->codeSegment);
  WriteBytes(std::string_view(segment.data(), segment.size()));
  WriteBytes(":");
  const std::array<char, 4> offset = Hex4(position.offset);
  WriteBytes(std::string_view(offset.data(), offset.size()));
  WriteLineEnd();
}

bool PromptShown() {
  if (consoleState.outputRedirected) return false;
  if (errorState.inputRedirected && !consoleState.screenUnavailable) return false;
  return true;
}

void CloseDown() {
  errorState.trappingEnabled = false;
  // Nothing at the end of a run is trapped any more; a failure here must not stop the rest of
  // the close-down from leaving the terminal as it was.
  RunProtected([] { CloseAll(); });
  if (errorState.currentError != 0 && PromptShown()) {
    FlushScreen();
    WriteLineEnd();
    WriteMessage(kPrompt);
    if (activeHost->keyboard != nullptr) activeHost->keyboard->AwaitKey();
    WriteLineEnd();
  }
  if (!consoleState.screenUnavailable) RunProtected([] { CloseConsole(); });
}

[[noreturn]] void Raise(std::uint16_t number) {
  throw RuntimeError(number);
}

// A main routine or a trap that returns has reached its own end: that is EndProgram unless a
// trap is running, where it is No RESUME.
Ending AtOwnEnd(Ending ending) {
  if (ending.kind != Ending::Kind::kReturned) return ending;
  if (errorState.activeHandlers == 0) {
    errorState.currentError = 0;
    return {Ending::Kind::kEndProgram};
  }
  return {Ending::Kind::kError, static_cast<std::uint16_t>(ErrorCode::kNoResume)};
}

bool TrapCatches() {
  return errorState.trappingEnabled && errorState.trapHandler != nullptr && !errorState.inHandler;
}

// The trap runs from its start, with the failed error as ErrorNumber; what it raises is never
// caught again.
Ending RunTrap(std::uint16_t error) {
  errorState.currentError = error;
  errorState.errorLine = callingPosition.line;
  errorState.inHandler = true;
  ++errorState.activeHandlers;
  Ending ending = AtOwnEnd(RunProtected(errorState.trapHandler));
  if (ending.IsError()) {
    errorState.inHandler = false;
    --errorState.activeHandlers;
  }
  return ending;
}

// The error is not caught: the report, naming where the program stood.
void Report(std::uint16_t error) {
  errorState.currentError = error;
  errorState.exitCode = 0xFFFF;
  ReportError(callingPosition);
}

// The start-up failure "R6009": the data area was refused. Nothing else runs.
int RefuseDataArea() {
  WriteBytes("\r\n");
  WriteMessage(kRunTimeError);
  WriteMessage(kR6009);
  WriteBytes("\r\n");
  WriteMessage(kNoEnvironmentSpace);
  WriteBytes("\r\n");
  return 255;
}

// The start-up failure "Out of memory": the text alone, then the close-down.
int StartUpOutOfMemory() {
  WriteMessage(kStartUpOutOfMemory);
  CloseDown();
  // Ending with success after a start-up that failed would hide the failure from the caller.
  return 255;
}

// Floating point: the host always computes with full precision; NO87 is only announced. On a
// terminal the text is outside text like any other: no byte of it may act as a control there.
void AnnounceNo87(const platform::Host& host) {
  if (!host.no87) return;
  std::string_view value = *host.no87;
  value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
  if (value.empty()) return;
  if (host.outputRedirected) {
    WriteBytes(value);
  } else {
    WriteBytes(platform::ShownAsGlyphs(value));
  }
  WriteBytes("\r\n");
}

// Start-up: the data area, floating point, the console and redirection, then the
// memory for strings and buffers. Returns the result code of a start-up that failed, or nothing
// when the main routine may start.
std::optional<int> StartUp(platform::Host& host) {
  if (host.startUpFault == platform::StartUpFault::kDataAreaRefused) return RefuseDataArea();
  AnnounceNo87(host);
  consoleState.screenUnavailable = host.screen == nullptr;
  // Memory that cannot be had before the main routine starts is the start-up failure "Out of
  // memory", not run-time error 7: no report can be written before the run is under way.
  const Ending setUp = RunProtected([&host] {
    if (!consoleState.screenUnavailable) InitConsole();
    consoleState.outputRedirected = host.outputRedirected;
    errorState.inputRedirected = host.inputRedirected;
  });
  if (setUp.IsError() || host.startUpFault == platform::StartUpFault::kOutOfMemory) {
    return StartUpOutOfMemory();
  }
  errorState.trappingEnabled = true;
  return std::nullopt;
}

}  // namespace

// ============================================================================================
// Operations of the programs
// ============================================================================================

std::string MessageText(std::uint16_t identifier) {
  return MessageFor(identifier);
}

int OutOfMemoryBeforeStartUp(platform::OutputStream& standardOutput) {
  standardOutput.Write(MessageFor(kStartUpOutOfMemory));
  return 255;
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
  if (number < 1 || number > 255) RaiseError(ErrorCode::kIllegalFunctionCall);
  Raise(static_cast<std::uint16_t>(number));
}

void RaiseError(ErrorCode code) {
  Raise(static_cast<std::uint16_t>(code));
}

void EndProgram() {
  errorState.currentError = 0;
  throw ProgramEnd{};
}

bool HoldMemoryReserve() {
  if (memoryReserve == nullptr) memoryReserve = std::malloc(kReserveSize);
  std::set_new_handler(GiveUpReserve);
  return memoryReserve != nullptr;
}

const ModuleInfo* ActiveModule() {
  return activeModule;
}

Ending RunProtected(void (*routine)(void*), void* context) {
  try {
    routine(context);
    return {Ending::Kind::kReturned};
  } catch (const RuntimeError& error) {
    return {Ending::Kind::kError, error.number()};
  } catch (const ProgramEnd&) {
    return {Ending::Kind::kEndProgram};
  } catch (const std::bad_alloc&) {
    HoldMemoryReserve();
    return {Ending::Kind::kError, static_cast<std::uint16_t>(ErrorCode::kOutOfMemory)};
  }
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

  std::optional<int> resultCode = StartUp(host);
  if (!resultCode) {
    Ending ending = AtOwnEnd(RunProtected(mainRoutine));
    if (ending.IsError() && TrapCatches()) ending = RunTrap(ending.error);
    if (ending.IsError()) Report(ending.error);
    CloseDown();
    resultCode = errorState.exitCode;
  }
  activeModule = nullptr;
  return *resultCode;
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
