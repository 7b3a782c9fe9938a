// Filling the fixed message patterns: %s, %u and %08X, without a printf engine in the exe.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

namespace rtl {

// One value for a pattern: a text for %s, a number for %u or %08X.
class FormatArg {
 public:
  FormatArg(const char* text) : text_(text) {}  // NOLINT: converts, as printf arguments do
  FormatArg(unsigned number) : number_(number) {}

  const char* Text() const { return text_; }
  unsigned Number() const { return number_; }

 private:
  const char* text_ = "";
  unsigned number_ = 0;
};

// pattern with each %s, %u and %08X replaced by the next value, and %% by a percent sign.
std::string FormatArgs(std::string_view pattern, std::initializer_list<FormatArg> args);

namespace format_detail {

// The grammar of a pattern, in one place for the compile-time check and the formatting.
enum class Conversion { Percent, Text, Decimal, UpperHex8, Unknown };

struct ConversionAt {
  Conversion conversion;
  std::size_t length;  // of the conversion in the pattern, its percent sign included
};

// The conversion that starts with the percent sign at pattern[at].
constexpr ConversionAt ParseConversion(std::string_view pattern, std::size_t at) {
  const std::string_view rest = pattern.substr(at + 1);
  if (rest.starts_with("%")) return {Conversion::Percent, 2};
  if (rest.starts_with("s")) return {Conversion::Text, 2};
  if (rest.starts_with("u")) return {Conversion::Decimal, 2};
  if (rest.starts_with("08X")) return {Conversion::UpperHex8, 4};
  return {Conversion::Unknown, 1};
}

enum class Takes { Text, Number };

template <class Arg>
constexpr Takes TakenAs() {
  static_assert(std::is_same_v<Arg, const char*> || std::is_same_v<Arg, char*> || std::is_same_v<Arg, unsigned>,
                "a pattern takes texts (const char*) and numbers (unsigned) only");
  return std::is_same_v<Arg, unsigned> ? Takes::Number : Takes::Text;
}

// Whether the conversions of pattern, in order, take exactly values of the types Args.
template <class... Args>
constexpr bool PatternTakes(std::string_view pattern) {
  constexpr Takes expected[] = {TakenAs<Args>()..., Takes::Text};  // one more, so that none is an empty array
  std::size_t count = 0;
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '%') {
      ++i;
      continue;
    }
    const ConversionAt parsed = ParseConversion(pattern, i);
    i += parsed.length;
    if (parsed.conversion == Conversion::Percent) continue;
    if (parsed.conversion == Conversion::Unknown) return false;  // one the formatter does not have
    const Takes takes = parsed.conversion == Conversion::Text ? Takes::Text : Takes::Number;
    if (count >= sizeof...(Args) || expected[count] != takes) return false;
    ++count;
  }
  return count == sizeof...(Args);
}

}  // namespace format_detail

// A pattern that the compiler has checked against the values it is filled with: a missing,
// extra or mistyped value does not compile.
template <class... Args>
class FormatPattern {
 public:
  template <std::size_t N>
  consteval FormatPattern(const char (&pattern)[N]) : pattern_(pattern) {  // NOLINT: as a pattern literal
    if (!format_detail::PatternTakes<Args...>(std::string_view(pattern, N - 1))) {
      throw "the pattern's conversions do not take the values given";
    }
  }
  const char* Get() const { return pattern_; }

 private:
  const char* pattern_;
};

template <class... Args>
std::string Format(FormatPattern<std::type_identity_t<Args>...> pattern, Args... args) {
  return FormatArgs(pattern.Get(), {FormatArg(args)...});
}

}  // namespace rtl
