// What a test cannot do in a build with the sanitizers.
#pragma once

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLIX_UNDER_SANITIZERS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLIX_UNDER_SANITIZERS 1
#endif
#endif

namespace pellix::testing {
#ifdef PELLIX_UNDER_SANITIZERS
inline constexpr bool kUnderSanitizers = true;
#else
inline constexpr bool kUnderSanitizers = false;
#endif
}  // namespace pellix::testing

// Skips a test that limits the address space: the sanitizers' shadow memory fits no such limit.
#define PELLIX_SKIP_UNDER_SANITIZERS()     \
  if (::pellix::testing::kUnderSanitizers) \
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit any such limit"
