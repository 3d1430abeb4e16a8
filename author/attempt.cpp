#include "author/attempt.h"

#include "runtime/frame.h"

namespace pellix::author {

std::optional<std::uint16_t> Attempt(const std::function<void()>& statement) {
  try {
    statement();
  } catch (const RuntimeError& error) {
    return error.number();
  }
  return std::nullopt;
}

}  // namespace pellix::author
