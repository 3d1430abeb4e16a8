// Numeric fields: the value of the next numeric field of a channel as a 16-bit integer.
#pragma once

#include <cstdint>
#include <string_view>

namespace pellix {

std::int16_t ReadInteger(std::int16_t channel);
std::int16_t ParseNumber(std::string_view field);

}  // namespace pellix
