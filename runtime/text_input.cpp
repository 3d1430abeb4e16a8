// placeholder: text-file input is built separately
#include "runtime/text_input.h"

namespace pellix {
void CloseAll() {}
}  // namespace pellix
namespace pellix {
void OpenInput(std::string_view, std::int16_t, std::string_view, std::int16_t) {}
std::string ReadLine(std::int16_t) { return {}; }
std::int16_t AtEndOfFile(std::int16_t) { return -1; }
std::string ReadNumericField(std::int16_t) { return {}; }
std::string NormalizeFileName(std::string_view) { return {}; }
}  // namespace pellix
