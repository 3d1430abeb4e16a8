// How the author's tool runs a run-time operation: through the frame's one protected boundary,
// with the error that ended it, if any, handed back. Faults of a verse file are run-time errors
// to the daily program; to the author's tool they are findings to report.
#pragma once

#include <functional>
#include <optional>

#include "runtime/frame.h"

namespace pellix::author {

std::optional<ErrorCode> Attempt(const std::function<void()>& statement);

}  // namespace pellix::author
