// How the author's tool runs a run-time operation: through the frame's one protected boundary,
// with the error that ended it, if any, handed back. Faults of a verse file are run-time errors
// to the daily program; to the author's tool they are findings to report.
#pragma once

#include <optional>

#include "runtime/frame.h"

namespace pellix::author {

// Any callable: the survey attempts a statement a line, and a call through a type-erased
// function there costs as much as the statement's own checks.
template <typename Statement>
std::optional<ErrorCode> Attempt(Statement&& statement) {
  const Ending ending = RunProtected(statement);
  if (ending.IsError()) return static_cast<ErrorCode>(ending.error);
  return std::nullopt;
}

}  // namespace pellix::author
