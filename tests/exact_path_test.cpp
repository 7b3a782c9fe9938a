// The one way a path is made: proven full and exactly spelt by the ANSI code page, then given the
// literal and native wide forms that drives, shares and long-prefixed paths each need.
#include "rtl/exact_path.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "rtl/errors.h"
#include "tests/support/text.h"

namespace {

struct Spelling {
  const char* name;
  const wchar_t* path;
  const char* ansi;
  const wchar_t* literal;
  const wchar_t* native;
  const wchar_t* lastName;
};

constexpr Spelling kSpellings[] = {
    {"a drive's file", L"C:\\App\\IDAPI32.cfg", "C:\\App\\IDAPI32.cfg", L"\\\\?\\C:\\App\\IDAPI32.cfg",
     L"\\??\\C:\\App\\IDAPI32.cfg", L"IDAPI32.cfg"},
    {"a drive's folder", L"d:\\App\\", "d:\\App\\", L"\\\\?\\d:\\App\\", L"\\??\\d:\\App\\", L""},
    {"a share's folder", L"\\\\server\\share\\App\\", "\\\\server\\share\\App\\", L"\\\\?\\UNC\\server\\share\\App\\",
     L"\\??\\UNC\\server\\share\\App\\", L""},
    {"a share's file", L"\\\\server\\share\\x.cfg", "\\\\server\\share\\x.cfg", L"\\\\?\\UNC\\server\\share\\x.cfg",
     L"\\??\\UNC\\server\\share\\x.cfg", L"x.cfg"},
    {"a long-prefixed drive path keeps its trailing space", L"\\\\?\\C:\\App \\", "C:\\App \\", L"\\\\?\\C:\\App \\",
     L"\\??\\C:\\App \\", L""},
    {"a long-prefixed share path", L"\\\\?\\UNC\\server\\share\\a.\\", "\\\\server\\share\\a.\\",
     L"\\\\?\\UNC\\server\\share\\a.\\", L"\\??\\UNC\\server\\share\\a.\\", L""},
};

TEST(ExactPathOf, GivesEachFullPathItsLiteralAndNativeForms) {
  for (const Spelling& s : kSpellings) {
    SCOPED_TRACE(s.name);
    const std::optional<rtl::ExactPath> path = rtl::ExactPathOf(s.path);
    ASSERT_TRUE(path);
    EXPECT_EQ(path->Ansi(), s.ansi);
    EXPECT_EQ(path->Literal(), s.literal);
    EXPECT_EQ(path->Native(), s.native);
    EXPECT_EQ(path->Name(), s.lastName);
  }
}

TEST(ExactPathOf, RefusesWhatIsNoFullPathOrHasNoExactAnsiSpelling) {
  const struct {
    const char* name;
    const wchar_t* path;
  } refused[] = {
      {"empty", L""},
      {"relative", L"App\\IDAPI32.cfg"},
      {"drive-relative", L"C:IDAPI32.cfg"},
      {"rooted without a drive", L"\\App\\IDAPI32.cfg"},
      {"a device path", L"\\\\.\\C:\\App\\"},
      {"a long-prefixed device", L"\\\\?\\GLOBALROOT\\Device\\HarddiskVolume1\\App\\"},
      {"a server without a share", L"\\\\server\\"},
      {"a share without its separator", L"\\\\server\\share"},
      {"a letter no ANSI code page here has", L"C:\\\u10A0\\"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    EXPECT_FALSE(rtl::ExactPathOf(r.path));
  }
}

TEST(ExactPath, AppendedAsciiKeepsThePathAndOtherTextIsRefused) {
  const rtl::ExactPath folder = *rtl::ExactPathOf(L"C:\\App \\");
  const rtl::ExactPath file = folder + "IDAPI32.cfg";
  EXPECT_EQ(file.Ansi(), "C:\\App \\IDAPI32.cfg");
  EXPECT_EQ(file.Literal(), L"\\\\?\\C:\\App \\IDAPI32.cfg");
  EXPECT_EQ((file + ".new").Name(), L"IDAPI32.cfg.new");
  // A lead byte alone, in a double-byte code page, would end a path that cannot be spelt back.
  EXPECT_THROW(folder + "\x83", rtl::EFOpenError);
  EXPECT_THROW(folder + "\xC0", rtl::EFOpenError);
}

}  // namespace
