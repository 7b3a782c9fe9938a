// Filling the fixed message patterns: %s, %u and %08X, without a printf engine in the exe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace rtl {

// One value for a pattern: a text for %s, a number for %u or %08X.
class FormatArg {
 public:
  FormatArg(const char* text) : text_(text) {}  // NOLINT: converts, as printf arguments do
  FormatArg(unsigned number) : number_(number), isNumber_(true) {}

  const char* Text() const { return text_; }
  unsigned Number() const { return number_; }
  bool IsNumber() const { return isNumber_; }

 private:
  const char* text_ = "";
  unsigned number_ = 0;
  bool isNumber_ = false;
};

// pattern with each %s, %u and %08X replaced by the next value, and %% by a percent sign.
std::string FormatArgs(std::string_view pattern, std::initializer_list<FormatArg> args);

template <class... Args>
std::string Format(const char* pattern, Args... args) {
  return FormatArgs(pattern, {FormatArg(args)...});
}

}  // namespace rtl
