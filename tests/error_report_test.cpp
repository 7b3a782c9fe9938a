// The error report: its text from a raised error, and the box that shows it.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/entry.h"
#include "rtl/error_report.h"
#include "rtl/errors.h"
#include "tests/support/box_answerer.h"
#include "tests/support/expected.h"

using app::RaiseOutOfMemoryOnFailedAllocation;

using namespace testing_support;

namespace {

// Raises errors through rtl::Raise, catches them and checks the report text built from their class
// name, raise address and message. Caught hands the error back by value, so the address must
// survive the copy; ExpectedOffset then works out the offset the report should print. Further
// tests compare the address with the machine code around the call, and the last two cover the box
// and a failed allocation.
template <class E, class... Args>
E Caught(Args... args) {
  try {
    rtl::Raise<E>(args...);
  } catch (const E& error) {
    return error;
  }
  throw std::logic_error("not raised");
}

// The offset is the raise address less the load address of the running executable, in eight hex
// digits: 0x00401234 in a module loaded at 0x00400000 gives 00001234.
std::string ExpectedOffset(const rtl::Exception& error) {
  const auto base = reinterpret_cast<UINT_PTR>(::GetModuleHandleA(nullptr));
  char text[16];
  std::snprintf(text, sizeof text, "%08X",
                static_cast<unsigned>(reinterpret_cast<UINT_PTR>(error.RaiseAddress()) - base));
  return text;
}

}  // namespace

TEST(ErrorReport, NamesClassModuleOffsetAndMessage) {
  const auto error = Caught<rtl::EFOpenError>(std::string("C:\\App\\IDAPI32.cfg"));
  EXPECT_EQ(rtl::FormatErrorReport(error), "Exception EFOpenError in module unit_tests.exe at " +
                                               ExpectedOffset(error) + ".\nCannot open file C:\\App\\IDAPI32.cfg.");
}

TEST(ErrorReport, RaiseAddressLiesInTheRaisingCodeOfThisModule) {
  const auto error = Caught<rtl::EReadError>();
  const auto base = reinterpret_cast<const BYTE*>(::GetModuleHandleA(nullptr));
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + reinterpret_cast<const IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const auto* address = static_cast<const BYTE*>(error.RaiseAddress());
  EXPECT_GT(address, base + nt->OptionalHeader.BaseOfCode);
  EXPECT_LT(address, base + nt->OptionalHeader.SizeOfImage);
}

// The report's offset must point at the code that raised the error, not into Raise: the address
// recorded is the one right behind the call of Raise, in the function that made it.
__attribute__((noinline)) void RaiseAReadError() {
  // Kept to this one call and out of line, so that the address can be measured from the function's
  // start; inlined, the call would lie in the test's body instead.
  rtl::Raise<rtl::EReadError>();
}

TEST(ErrorReport, RaiseAddressIsRightBehindTheCallOfRaise) {
  const BYTE* address = nullptr;
  try {
    RaiseAReadError();
  } catch (const rtl::EReadError& error) {
    address = static_cast<const BYTE*>(error.RaiseAddress());
  }
  ASSERT_NE(address, nullptr);
  const auto* caller = reinterpret_cast<const BYTE*>(&RaiseAReadError);
  EXPECT_GT(address, caller);
  EXPECT_LT(address, caller + 64) << "the address lies outside the function that raised";
  // A direct call: E8 and the distance to its target, which must be Raise itself.
  ASSERT_EQ(address[-5], 0xE8) << "no call right before the address";
  // The four bytes before the address hold a signed distance counted from the address itself:
  // 0x200 behind a call that ends at 0x401010 leads to 0x401210. They may be unaligned, hence
  // memcpy.
  std::int32_t distance = 0;
  std::memcpy(&distance, address - 4, sizeof distance);
  EXPECT_EQ(address + distance, reinterpret_cast<const BYTE*>(&rtl::Raise<rtl::EReadError>));
}

TEST(ErrorReport, AddsAFullStopOnlyWhereTheMessageLacksOne) {
  const struct {
    std::string message, ending;
  } cases[] = {{"Stream read error", "\nStream read error."}, {"Ends with one.", "\nEnds with one."}, {"", "\n"}};
  for (const auto& c : cases) {
    const std::string report = rtl::FormatErrorReport(rtl::Exception(c.message));
    ASSERT_GE(report.size(), c.ending.size());
    EXPECT_EQ(report.substr(report.size() - c.ending.size()), c.ending);
  }
}

TEST(ErrorReport, UnknownAddressNamesTheProgramAtOffsetZero) {
  // This error is constructed but not raised, so it has no address, and the offset must be plain
  // zero, not zero less the module's base.
  EXPECT_EQ(rtl::FormatErrorReport(rtl::EWriteError()),
            "Exception EWriteError in module unit_tests.exe at 00000000.\nStream write error.");
}

TEST(ErrorReport, IsShownInAnErrorBoxAndGivesExitStatusOne) {
  // Must exist before the report is shown, as nobody else would close the box.
  BoxAnswerer answerer;
  const auto error = Caught<rtl::EInOutError>(32u);
  EXPECT_EQ(rtl::ReportUnhandledError(error), 1);
  const auto boxes = answerer.Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, "Application Error");
  EXPECT_EQ(boxes[0].text, rtl::FormatErrorReport(error));
  EXPECT_EQ(boxes[0].icon, BoxIcon::Error);
  EXPECT_EQ(boxes[0].buttons, OkButton());
}

TEST(ErrorReport, AFailedAllocationIsReportedAsOutOfMemory) {
  // Without this call a failed allocation would throw a plain std::bad_alloc, which the handler
  // below does not catch.
  RaiseOutOfMemoryOnFailedAllocation();
  try {
    // The size stays 64 KiB below 2 GiB: a count above the vector's own limit would throw
    // std::length_error before anything is allocated.
    std::vector<char> huge(0x7FFF0000u);  // more than a 32-bit process can have in one piece
    ADD_FAILURE() << "allocated " << huge.size();
  } catch (const rtl::EOutOfMemory& error) {
    const std::string report = rtl::FormatErrorReport(error);
    // The offset depends on where the failed allocation is raised, so only the text on either side
    // of it is compared.
    EXPECT_EQ(report.substr(0, report.find(" at ")), "Exception EOutOfMemory in module unit_tests.exe");
    EXPECT_EQ(report.substr(report.find('\n')), "\nOut of memory.");
  }
}
