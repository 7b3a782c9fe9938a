// FirstLineReader: buffered reading with the text-file line rules.
#include "rtl/text_file.h"

#include "rtl/errors.h"

namespace rtl {
namespace {

constexpr unsigned char kLf = 0x0A;
constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kEof = 0x1A;
constexpr std::int64_t kTextBlock = 128;
// A multiple of the text block, so that block starts are easy to tell in any buffer.
constexpr std::size_t kBufferSize = 64 * 1024;

}  // namespace

FirstLineReader::FirstLineReader(const std::string& path)
    : handle_(::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                            nullptr)),
      buffer_(kBufferSize) {
  if (!handle_) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
}

bool FirstLineReader::Fill() {
  if (atEnd_) return false;
  bufferOffset_ += static_cast<std::int64_t>(filled_);
  used_ = filled_ = 0;
  DWORD done = 0;
  if (!::ReadFile(handle_.Get(), buffer_.data(), static_cast<DWORD>(buffer_.size()), &done, nullptr)) {
    Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
  }
  filled_ = done;
  atEnd_ = done == 0;
  return !atEnd_;
}

bool FirstLineReader::PeekByte(unsigned char& byte) {
  if (used_ == filled_ && !Fill()) return false;
  byte = buffer_[used_];
  return true;
}

bool FirstLineReader::ReadByte(unsigned char& byte, std::int64_t& offset) {
  if (!PeekByte(byte)) return false;
  offset = bufferOffset_ + static_cast<std::int64_t>(used_++);
  return true;
}

bool FirstLineReader::Next(char& character, std::int64_t& fileOffset) {
  unsigned char byte = 0;
  std::int64_t offset = 0;
  while (!lineEnded_ && ReadByte(byte, offset)) {
    if (byte == kLf) break;
    if (byte == kCr) {
      unsigned char next = 0;
      if (PeekByte(next) && next == kLf) break;
      continue;  // a lone CR is not part of the line
    }
    if (byte == kEof && offset % kTextBlock == 0) break;
    character = static_cast<char>(byte);
    fileOffset = offset;
    return true;
  }
  lineEnded_ = true;
  return false;
}

void FirstLineReader::Close() {
  if (!handle_.Close()) Raise<EInOutError>(static_cast<std::uint32_t>(::GetLastError()));
}

}  // namespace rtl
