// placeholder
#include "runtime/numeric_fields.h"
namespace pellix {
std::int16_t ReadInteger(std::int16_t) { return 0; }
std::int16_t ParseNumber(std::string_view) { return 0; }
}  // namespace pellix
