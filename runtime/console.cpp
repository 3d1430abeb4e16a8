// placeholder: the console model is built separately
#include "runtime/console.h"

namespace pellix {
ConsoleState consoleState;
void AttachConsole(platform::Screen*, platform::OutputStream*) { consoleState = ConsoleState{}; }
void InitConsole() {}
void CloseConsole() {}
void NoteReportLineEnd() {}
void FlushScreen() {}
}  // namespace pellix
namespace pellix {
void PrintLine(std::string_view) {}
void PrintText(std::string_view) {}
void SetColor(std::int16_t) {}
void ClearScreen() {}
void PrintItem(std::string_view) {}
void PutChar(std::uint8_t) {}
void NewLine() {}
}  // namespace pellix
