// Messages of the run-time layer's error classes.
#include "rtl/errors.h"

#include "rtl/format.h"
#include "rtl/messages.h"

namespace rtl {
namespace {

std::string InOutMessage(std::uint32_t errorCode) {
  switch (errorCode) {
    case 2: return messages::kFileNotFound;
    case 3: return messages::kInvalidFilename;
    case 4: return messages::kTooManyOpenFiles;
    case 5: return messages::kFileAccessDenied;
    default: return Format(messages::kIoErrorFormat, static_cast<unsigned>(errorCode));
  }
}

std::string RefusalMessage(const std::string& target, ReplaceRefusal why) {
  if (why == ReplaceRefusal::CopyChanged) return Format(messages::kCopyChanged, target.c_str());
  return Format(messages::kFileChanged, target.c_str());
}

}  // namespace

EInOutError::EInOutError(std::uint32_t errorCode) : Exception(InOutMessage(errorCode)) {}

EOutOfMemory::EOutOfMemory() : Exception(messages::kOutOfMemory) {}

EFOpenError::EFOpenError(const std::string& path) : EFileStreamError(Format(messages::kCannotOpenFile, path.c_str())) {}

EFCreateError::EFCreateError(const std::string& path)
    : EFileStreamError(Format(messages::kCannotCreateFile, path.c_str())) {}

EReadError::EReadError() : EStreamError(messages::kStreamReadError) {}

EWriteError::EWriteError() : EStreamError(messages::kStreamWriteError) {}

EFReplaceError::EFReplaceError(const std::string& target, std::uint32_t errorCode)
    : EFileStreamError(Format(messages::kCannotReplaceFile, target.c_str(), static_cast<unsigned>(errorCode))),
      errorCode_(errorCode) {}

EFReplaceError::EFReplaceError(const std::string& target, ReplaceRefusal why)
    : EFileStreamError(RefusalMessage(target, why)) {}

}  // namespace rtl
