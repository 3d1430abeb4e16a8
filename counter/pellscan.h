// PELLSCAN: counts the verses of the verse file in the current directory.
#pragma once

#include "runtime/frame.h"

namespace pellix::counter {

extern const ModuleInfo kModule;

void CountVerses();

}  // namespace pellix::counter
