// ExactPath: the literal wide form of an ANSI path, made once.
#include "rtl/exact_path.h"

#include <windows.h>

#include "rtl/text_codec.h"

namespace rtl {
namespace {

std::wstring LiteralOf(const std::wstring& path) {
  if (path.rfind(L"\\\\?\\", 0) == 0) return path;
  if (path.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + path.substr(2);
  return L"\\\\?\\" + path;
}

}  // namespace

ExactPath::ExactPath(std::string ansi) : ansi_(std::move(ansi)) {
  if (!ansi_.empty()) literal_ = LiteralOf(Decode(ansi_, CP_ACP));
}

std::wstring ExactPath::Native() const {
  return L"\\??\\" + literal_.substr(4);
}

std::wstring_view ExactPath::Name() const noexcept {
  const std::wstring_view literal = literal_;
  const auto separator = literal.find_last_of(L'\\');
  return separator == std::wstring_view::npos ? literal : literal.substr(separator + 1);
}

ExactPath ExactPath::operator+(std::string_view text) const {
  return ExactPath(ansi_ + std::string(text));
}

}  // namespace rtl
