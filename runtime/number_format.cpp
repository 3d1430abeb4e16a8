// placeholder
#include "runtime/number_format.h"
namespace pellix {
std::string FormatNumber(float) { return " 0"; }
void PrintNumber(float) {}
}  // namespace pellix
