// The program frame: start-up, numbered run-time errors and their trap, the run-time error
// report, and the end of every run.
//
// A support operation that fails calls RaiseError, which throws the one exception type of the
// run-time support, RuntimeError. RunProtected is the only place that catches it (and a failed
// allocation, which is run-time error 7): it says how a routine ended, and RunProgram hands
// an error to the program's trap or writes the report, and always ends in the close-down.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace pellix {

namespace platform {
struct Host;
class OutputStream;
}  // namespace platform

// The run-time error numbers, each named after its text in the message table.
enum class ErrorCode : std::uint16_t {
  kSyntaxError = 2,
  kReturnWithoutGosub = 3,
  kOutOfData = 4,
  kIllegalFunctionCall = 5,
  kOverflow = 6,
  kOutOfMemory = 7,
  kSubscriptOutOfRange = 9,
  kDuplicateDefinition = 10,
  kDivisionByZero = 11,
  kTypeMismatch = 13,
  kOutOfStringSpace = 14,
  kStringFormulaTooComplex = 16,
  kNoResume = 19,
  kResumeWithoutError = 20,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kVariableRequired = 40,
  kFieldOverflow = 50,
  kInternalError = 51,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kBadFileMode = 54,
  kFileAlreadyOpen = 55,
  kFieldStatementActive = 56,
  kDeviceIoError = 57,
  kFileAlreadyExists = 58,
  kBadRecordLength = 59,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadRecordNumber = 63,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kCommunicationBufferOverflow = 69,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kFeatureUnavailable = 73,
  kRenameAcrossDisks = 74,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
  kFeatureRemoved = 80,
  // The database texts, carried only by modules that have them.
  kInvalidName = 81,
  kTableNotFound = 82,
  kIndexNotFound = 83,
  kInvalidColumn = 84,
  kNoCurrentRecord = 85,
  kDuplicateValueForUniqueIndex = 86,
  kInvalidOperationOnNullIndex = 87,
  kDatabaseNeedsRepair = 88,
  kInsufficientIsamBuffers = 89,
};

// A run-time error on its way to the frame.
class RuntimeError {
 public:
  explicit RuntimeError(std::uint16_t number) noexcept : number_(number) {}
  explicit RuntimeError(ErrorCode code) noexcept : number_(static_cast<std::uint16_t>(code)) {}
  std::uint16_t number() const noexcept { return number_; }

 private:
  std::uint16_t number_;
};

// Constant description of a program's main module.
struct ModuleInfo {
  const char* moduleName = "        ";  // eight characters, padded with blanks
  bool hasLineNumbers = false;
  std::uint16_t codeSegment = 0;     // segment part of every code address the report names
  bool hasDatabaseMessages = false;  // the texts of errors 81 to 89
  bool devicesRemoved = false;       // every device name is refused with 80 when opened
};

using Routine = void (*)();

struct ErrorState {
  std::uint16_t currentError = 0;
  std::uint16_t errorLine = 0;
  Routine trapHandler = nullptr;
  bool inHandler = false;
  std::uint16_t activeHandlers = 0;
  bool trappingEnabled = false;
  std::uint16_t exitCode = 0;
  bool inputRedirected = false;
};

// Where the program's code stands: the source line of the statement and the code address just
// behind its call into the support layer. Programs mark each call with MarkStatement, which
// costs two stores.
struct CallingPosition {
  std::uint16_t line = 0;
  std::uint16_t offset = 0;
};

extern ErrorState errorState;
extern CallingPosition callingPosition;

inline void MarkStatement(std::uint16_t line, std::uint16_t offset) noexcept {
  callingPosition = {line, offset};
}

// How a routine run under RunProtected ended.
struct Ending {
  enum class Kind { kReturned, kEndProgram, kError };
  Kind kind = Kind::kReturned;
  std::uint16_t error = 0;  // the run-time error number, for kError

  bool IsError() const noexcept { return kind == Kind::kError; }
};

// The one protected boundary: runs `routine(context)` and says how it ended. A run-time error
// and a failed allocation (run-time error 7) end up here and nowhere else.
Ending RunProtected(void (*routine)(void*), void* context);

// The same for any callable, e.g. a lambda running some run-time operations.
template <typename Callable>
requires std::is_invocable_v<Callable&> Ending RunProtected(Callable&& callable) {
  using Stored = std::remove_reference_t<Callable>;
  return RunProtected([](void* context) { (*static_cast<Stored*>(context))(); },
                      const_cast<void*>(static_cast<const void*>(&callable)));
}

// Starts the program: start-up, the main routine, its trap, and the close-down. Returns the
// result code of the run (0, 65535, or 255 for a start-up failure); the process exit status is
// its low byte.
int RunProgram(const ModuleInfo& module, Routine mainRoutine, platform::Host& host);

// The start-up failure "Out of memory" of a process whose host could not even be set up: the
// text alone on standard output. Returns the result code, 255.
int OutOfMemoryBeforeStartUp(platform::OutputStream& standardOutput);

// The exit status of the process for a result code, with the one mended fault: a run that
// would succeed after a failed write to standard output ends with status 1 and says why.
int ExitStatus(int resultCode, const platform::Host& host);

void SetErrorTrap(Routine handler);
std::uint16_t ErrorNumber();
// The program's own raise: any number, 1 to 255, else Illegal function call.
[[noreturn]] void RaiseError(std::int16_t number);
// The support operations' raise.
[[noreturn]] void RaiseError(ErrorCode code);
[[noreturn]] void EndProgram();
std::string MessageText(std::uint16_t identifier);

// Holds back memory for raising and reporting a failed allocation; called once as the process
// starts (RunAsProcess) and again after each failed allocation that was caught. False when the
// memory cannot be had.
bool HoldMemoryReserve();

// The module of the run in progress, for the support operations; none outside a run.
const ModuleInfo* ActiveModule();

}  // namespace pellix
