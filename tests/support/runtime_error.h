// Makes a run-time error case one line: EXPECT_RUNTIME_ERROR(ReadLine(1), 62).
#pragma once

#include <gtest/gtest.h>

#include "runtime/frame.h"

// Runs the statement inside a try: if it finishes normally, a failure naming the statement and the
// expected number is added; if it throws pellix::RuntimeError, its number must equal the expected
// one. Other exceptions are not caught. The do-while makes the macro one statement that takes a
// semicolon.
#define EXPECT_RUNTIME_ERROR(statement, expected)                                       \
  do {                                                                                  \
    try {                                                                               \
      statement;                                                                        \
      ADD_FAILURE() << #statement " raised no run-time error, expected " << (expected); \
    } catch (const ::pellix::RuntimeError& error) {                                     \
      EXPECT_EQ(error.number(), (expected)) << #statement;                              \
    }                                                                                   \
  } while (false)
