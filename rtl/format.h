// printf-style formatting into a std::string, for the fixed message patterns.
#pragma once

#include <cstdio>
#include <string>

namespace rtl {

template <class... Args>
std::string Format(const char* pattern, Args... args) {
  const int length = std::snprintf(nullptr, 0, pattern, args...);
  if (length <= 0) return {};
  std::string result(static_cast<std::size_t>(length) + 1, '\0');
  std::snprintf(result.data(), result.size(), pattern, args...);
  result.resize(static_cast<std::size_t>(length));
  return result;
}

}  // namespace rtl
