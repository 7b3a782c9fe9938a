// FormatArgs: the three conversions the messages use.
#include "rtl/format.h"

namespace rtl {
namespace {

std::string Decimal(unsigned number) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + number % 10));
    number /= 10;
  } while (number != 0);
  return digits;
}

std::string UpperHex8(unsigned number) {
  std::string digits(8, '0');
  for (int i = 7; i >= 0; --i, number >>= 4) digits[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[number & 0xF];
  return digits;
}

}  // namespace

std::string FormatArgs(std::string_view pattern, std::initializer_list<FormatArg> args) {
  std::string result;
  const FormatArg* next = args.begin();
  const auto take = [&]() -> const FormatArg& {
    static const FormatArg none("");
    return next != args.end() ? *next++ : none;
  };
  for (std::size_t i = 0; i < pattern.size();) {
    if (pattern[i] != '%') {
      result += pattern[i++];
      continue;
    }
    const format_detail::ConversionAt parsed = format_detail::ParseConversion(pattern, i);
    i += parsed.length;
    switch (parsed.conversion) {
      case format_detail::Conversion::Percent: result += '%'; break;
      case format_detail::Conversion::Text: result += take().Text(); break;
      case format_detail::Conversion::Decimal: result += Decimal(take().Number()); break;
      case format_detail::Conversion::UpperHex8: result += UpperHex8(take().Number()); break;
      case format_detail::Conversion::Unknown: result += '%'; break;
    }
  }
  return result;
}

}  // namespace rtl
