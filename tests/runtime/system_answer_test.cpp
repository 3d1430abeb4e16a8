// errno to run-time errors: one table per kind of step.
#include "runtime/system_answer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>

namespace pellix {
namespace {

// The same errno maps to different numbers depending on the step: ENOENT gives 53 on open, 76 on a
// directory and 68 when opening a device, while ENOMEM gives 7 at every step listed.
TEST(SystemAnswerTest, ErrnoAtEachStepOfReading) {
  using enum SystemStep;
  // Each row pairs an errno and a step with the expected error number, held as a 16-bit value so
  // the returned code is cast before comparing.
  struct Case {
    int error;
    SystemStep step;
    std::uint16_t expected;
  } cases[] = {
      {ENOENT, kOpen, 53},       {ENOTDIR, kOpen, 76},      {EMFILE, kOpen, 67},
      {ENFILE, kOpen, 67},       {EBUSY, kOpen, 70},        {ETXTBSY, kOpen, 70},
      {EAGAIN, kOpen, 70},       {EISDIR, kOpen, 75},       {EACCES, kOpen, 75},
      {ELOOP, kOpen, 75},        {ENAMETOOLONG, kOpen, 75}, {ENOENT, kDirectory, 76},
      {ENOTDIR, kDirectory, 76}, {EMFILE, kDirectory, 67},  {EACCES, kDirectory, 75},
      {ENOENT, kOpenDevice, 68}, {ENXIO, kOpenDevice, 68},  {ENODEV, kOpenDevice, 68},
      {EACCES, kOpenDevice, 75}, {EBUSY, kOpenDevice, 68},  {EMFILE, kOpenDevice, 67},
      {EAGAIN, kOpenDevice, 68}, {EIO, kOpenDevice, 68},    {EPERM, kOpenDevice, 75},
      {EIO, kReadFile, 75},      {EAGAIN, kReadFile, 70},   {EISDIR, kReadFile, 75},
      {EIO, kReadDevice, 57},    {EAGAIN, kReadDevice, 57}, {ENOMEM, kOpen, 7},
      {ENOMEM, kDirectory, 7},   {ENOMEM, kOpenDevice, 7},  {ENOMEM, kReadFile, 7},
  };
  for (const Case& c : cases) {
    // The trace prints the step as an integer, so a failing row can be told apart from others with
    // the same errno.
    SCOPED_TRACE(::testing::Message() << c.error << " at " << static_cast<int>(c.step));
    EXPECT_EQ(static_cast<std::uint16_t>(ErrorForSystemAnswer(c.error, c.step)), c.expected);
  }
}

// Several errnos share one named code here, for example EPERM and EROFS both give
// kPermissionDenied, and EIO and EISDIR both give kPathFileAccessError.
TEST(SystemAnswerTest, ErrnoOfAWholeFile) {
  struct Case {
    int error;
    ErrorCode code;
  };
  for (const Case& c :
       {Case{ENOENT, ErrorCode::kFileNotFound}, Case{ENOTDIR, ErrorCode::kPathNotFound},
        Case{EACCES, ErrorCode::kPermissionDenied}, Case{EPERM, ErrorCode::kPermissionDenied},
        Case{EROFS, ErrorCode::kPermissionDenied}, Case{ENOSPC, ErrorCode::kDiskFull},
        Case{EDQUOT, ErrorCode::kDiskFull}, Case{EMFILE, ErrorCode::kTooManyFiles},
        Case{ENOMEM, ErrorCode::kOutOfMemory}, Case{EIO, ErrorCode::kPathFileAccessError},
        Case{EISDIR, ErrorCode::kPathFileAccessError}}) {
    // The errno streamed after the check names the failing row, since this loop has no trace.
    EXPECT_EQ(ErrorForSystemAnswer(c.error, SystemStep::kWholeFile), c.code) << c.error;
  }
}

}  // namespace
}  // namespace pellix
