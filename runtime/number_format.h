// The print format of numbers.
#pragma once

#include <string>

namespace pellix {

std::string FormatNumber(float value);
void PrintNumber(float value);

}  // namespace pellix
