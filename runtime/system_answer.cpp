// errno to run-time error numbers. The switch names only the errno values that mean something
// other than the step's usual error.
#include "runtime/system_answer.h"

#include <cerrno>

namespace pellix {
namespace {

// A whole file reached by its host path can also be refused, lack room or lack memory, and the
// author is told so rather than of a failed access.
ErrorCode ErrorForWholeFile(int error) {
  switch (error) {
    case ENOENT:
      return ErrorCode::kFileNotFound;
    case ENOTDIR:
      return ErrorCode::kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return ErrorCode::kPermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return ErrorCode::kDiskFull;
    case ENOMEM:
      return ErrorCode::kOutOfMemory;
    default:
      return ErrorCode::kPathFileAccessError;
  }
}

}  // namespace

ErrorCode ErrorForSystemAnswer(int error, SystemStep step) {
  switch (error) {
    case ENOMEM:
      // The host had no memory for the call.
      return ErrorCode::kOutOfMemory;
    case EMFILE:
    case ENFILE:
      return ErrorCode::kTooManyFiles;
    case EBUSY:
    case ETXTBSY:
    case EAGAIN:
      // Another process holds the file locked or busy.
      if (step == SystemStep::kReadDevice) return ErrorCode::kDeviceIoError;
      if (step == SystemStep::kOpenDevice) return ErrorCode::kDeviceUnavailable;
      return ErrorCode::kPermissionDenied;
    default:
      break;
  }
  switch (step) {
    case SystemStep::kOpen:
      if (error == ENOENT) return ErrorCode::kFileNotFound;
      if (error == ENOTDIR) return ErrorCode::kPathNotFound;
      return ErrorCode::kPathFileAccessError;
    case SystemStep::kDirectory:
      if (error == ENOENT || error == ENOTDIR) return ErrorCode::kPathNotFound;
      return ErrorCode::kPathFileAccessError;
    case SystemStep::kOpenDevice:
      // A device that cannot be had at once (absent, busy, without its hardware) is not
      // waited for.
      if (error == EACCES || error == EPERM || error == ELOOP) {
        return ErrorCode::kPathFileAccessError;
      }
      return ErrorCode::kDeviceUnavailable;
    case SystemStep::kReadFile:
      return ErrorCode::kPathFileAccessError;
    case SystemStep::kReadDevice:
      return ErrorCode::kDeviceIoError;
    case SystemStep::kWholeFile:
      return ErrorForWholeFile(error);
  }
  return ErrorCode::kPathFileAccessError;
}

void RaiseSystemError(int error, SystemStep step) {
  RaiseError(ErrorForSystemAnswer(error, step));
}

}  // namespace pellix
