// The message patterns filled without printf: the three conversions and the percent sign.
#include <gtest/gtest.h>

#include "rtl/format.h"

TEST(Format, FillsEachConversionInTurn) {
  EXPECT_EQ(rtl::Format("Cannot open file %s", "C:\\App\\IDAPI32.cfg"), "Cannot open file C:\\App\\IDAPI32.cfg");
  EXPECT_EQ(rtl::Format("I/O error %u", 0u), "I/O error 0");
  EXPECT_EQ(rtl::Format("I/O error %u", 4294967295u), "I/O error 4294967295");
  EXPECT_EQ(rtl::Format("at %08X.", 0x1A2Bu), "at 00001A2B.");
  EXPECT_EQ(rtl::Format("at %08X.", 0xFFFFFFFFu), "at FFFFFFFF.");
  EXPECT_EQ(rtl::Format("Exception %s in module %s at %08X.\n%s%s", "EReadError", "engine_setup.exe", 0x4F10u,
                        "Stream read error", "."),
            "Exception EReadError in module engine_setup.exe at 00004F10.\nStream read error.");
  EXPECT_EQ(rtl::Format("%s (system error %u)", "a 100% path", 5u), "a 100% path (system error 5)");
  EXPECT_EQ(rtl::Format("100%% sure"), "100% sure");
  EXPECT_EQ(rtl::Format("%s", ""), "");
}

// A pattern and its values that disagree do not compile; these are what the compiler checks.
TEST(Format, APatternMustTakeExactlyItsValues) {
  using rtl::format_detail::PatternTakes;
  static_assert(PatternTakes<const char*, unsigned>("%s (system error %u)"));
  static_assert(PatternTakes<>("100%% sure"));
  static_assert(!PatternTakes<>("missing: '%s'"), "a value too few");
  static_assert(!PatternTakes<const char*, const char*>("one: %s"), "a value too many");
  static_assert(!PatternTakes<const char*>("I/O error %u"), "a text for a number");
  static_assert(!PatternTakes<unsigned>("file %s"), "a number for a text");
  static_assert(!PatternTakes<unsigned>("%d"), "a conversion the formatter lacks");
}
