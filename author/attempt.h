// The one place where the author's tool catches a run-time error: a statement is attempted, and
// the error that ended it, if any, is handed back as its number. Faults of a verse file are
// run-time errors to the daily program; to the author's tool they are findings to report.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace pellix::author {

std::optional<std::uint16_t> Attempt(const std::function<void()>& statement);

}  // namespace pellix::author
