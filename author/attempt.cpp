/*
 * Runs a statement inside the frame's protected boundary and hands back the error code that ended
 * it, if any.
 */
#include "author/attempt.h"

namespace pellix::author {

std::optional<ErrorCode> Attempt(const std::function<void()>& statement) {
  const Ending ending = RunProtected(statement);
  if (ending.IsError()) return static_cast<ErrorCode>(ending.error);
  return std::nullopt;
}

}  // namespace pellix::author
