// What a test cannot do in a build with the sanitizers.
#pragma once

#include <gtest/gtest.h>

// Skips a test that limits the address space: the sanitizers' shadow memory fits no such limit.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define PELLIX_SKIP_UNDER_SANITIZERS() \
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit any such limit"
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELLIX_SKIP_UNDER_SANITIZERS() \
  GTEST_SKIP() << "the sanitizers' shadow memory does not fit any such limit"
#endif
#endif
#ifndef PELLIX_SKIP_UNDER_SANITIZERS
#define PELLIX_SKIP_UNDER_SANITIZERS() static_cast<void>(0)
#endif
