// Messages of the run-time layer's error classes.
#include "rtl/errors.h"

#include "app/texts.h"
#include "rtl/format.h"

namespace rtl {
namespace {

std::string InOutMessage(std::uint32_t errorCode) {
  switch (errorCode) {
    case 2: return texts::kFileNotFound;
    case 3: return texts::kInvalidFilename;
    case 4: return texts::kTooManyOpenFiles;
    case 5: return texts::kFileAccessDenied;
    default: return Format(texts::kIoErrorFormat, static_cast<unsigned>(errorCode));
  }
}

}  // namespace

EInOutError::EInOutError(std::uint32_t errorCode) : Exception(InOutMessage(errorCode)), errorCode_(errorCode) {}

EOutOfMemory::EOutOfMemory() : Exception(texts::kOutOfMemory) {}

EFOpenError::EFOpenError(const std::string& path) : EFileStreamError(Format(texts::kCannotOpenFile, path.c_str())) {}

EFCreateError::EFCreateError(const std::string& path)
    : EFileStreamError(Format(texts::kCannotCreateFile, path.c_str())) {}

EReadError::EReadError() : EStreamError(texts::kStreamReadError) {}

EWriteError::EWriteError() : EStreamError(texts::kStreamWriteError) {}

EFReplaceError::EFReplaceError(const std::string& target, std::uint32_t errorCode)
    : EFileStreamError(Format(texts::kCannotReplaceFile, target.c_str(), static_cast<unsigned>(errorCode))) {}

}  // namespace rtl
