// ExactPath: the full-path rule, the ANSI round trip, and the literal wide form, made once.
#include "rtl/exact_path.h"

#include <windows.h>

#include <algorithm>

#include "rtl/errors.h"
#include "rtl/text_codec.h"

namespace rtl {
namespace {

// The ANSI form of text, only when it converts there and back unchanged.
std::optional<std::string> ExactAnsi(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int wideLength = static_cast<int>(text.size());
  // UTF-8 as the ANSI code page takes neither flag nor default-character report.
  const bool utf8 = ::GetACP() == CP_UTF8;
  const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
  BOOL usedDefault = FALSE;
  BOOL* const usedDefaultReport = utf8 ? nullptr : &usedDefault;
  const int length = ::WideCharToMultiByte(CP_ACP, flags, text.data(), wideLength, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::nullopt;
  std::string ansi(static_cast<std::size_t>(length), '\0');
  ::WideCharToMultiByte(CP_ACP, flags, text.data(), wideLength, ansi.data(), length, nullptr, usedDefaultReport);
  if (usedDefault || Decode(ansi, CP_ACP) != text) return std::nullopt;
  return ansi;
}

bool IsDriveLetter(wchar_t c) {
  return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}

std::wstring LiteralOf(std::wstring_view path) {
  if (path.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(path.substr(2));
  return L"\\\\?\\" + std::wstring(path);
}

bool IsAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

}  // namespace

bool IsFullPath(std::wstring_view path) {
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') return true;
  if (!path.starts_with(L"\\\\")) return false;
  const std::size_t serverEnd = path.find(L'\\', 2);
  if (serverEnd == std::wstring_view::npos || serverEnd == 2) return false;
  const std::wstring_view server = path.substr(2, serverEnd - 2);
  if (server == L"." || server == L"?") return false;
  const std::size_t shareEnd = path.find(L'\\', serverEnd + 1);
  return shareEnd != std::wstring_view::npos && shareEnd > serverEnd + 1;
}

std::wstring WithoutLongPathPrefix(std::wstring_view path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return L"\\\\" + std::wstring(path.substr(8));
  if (path.starts_with(L"\\\\?\\")) return std::wstring(path.substr(4));
  return std::wstring(path);
}

std::optional<ExactPath> ExactPathOf(std::wstring_view path) {
  const std::wstring plain = WithoutLongPathPrefix(path);
  if (!IsFullPath(plain)) return std::nullopt;
  std::optional<std::string> ansi = ExactAnsi(plain);
  if (!ansi) return std::nullopt;
  return ExactPath(std::move(*ansi), LiteralOf(plain));
}

std::wstring ExactPath::Native() const {
  return L"\\??\\" + literal_.substr(4);
}

std::wstring_view ExactPath::Name() const noexcept {
  const std::wstring_view literal = literal_;
  return literal.substr(literal.find_last_of(L'\\') + 1);
}

ExactPath ExactPath::operator+(std::string_view text) const {
  std::string ansi = ansi_ + std::string(text);
  if (!IsAscii(text)) Raise<EFOpenError>(ansi);
  return ExactPath(std::move(ansi), literal_ + Decode(text, CP_ACP));
}

}  // namespace rtl
