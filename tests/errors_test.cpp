// The error classes: each one's class name and its message, as the error report shows them.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "rtl/errors.h"

// Builds each error directly, without raising it, and compares its texts with tables of expected
// ones. EInOutError picks its message by system error code, while the other classes have a fixed
// text or one built around a file name. No message ends in a full stop, because the error report
// adds it.
TEST(EInOutError, MessageFollowsTheSystemErrorCode) {
  // Codes 2 to 5 have wordings of their own; 32 and 1392 stand for the rest, which show the number
  // in decimal.
  const std::pair<std::uint32_t, const char*> cases[] = {{2, "File not found"},      {3, "Invalid filename"},
                                                         {4, "Too many open files"}, {5, "File access denied"},
                                                         {32, "I/O error 32"},       {1392, "I/O error 1392"}};
  for (const auto& [code, message] : cases) {
    EXPECT_EQ(rtl::EInOutError(code).Message(), message);
  }
}

TEST(ErrorClasses, NameThemselvesAndSayWhatFailed) {
  using rtl::EFCreateError, rtl::EFOpenError, rtl::EFReplaceError, rtl::EOutOfMemory, rtl::EReadError, rtl::EWriteError;
  const struct {
    // Held through the base class, so that one table takes every class and the calls below must
    // still give the derived class's name.
    std::shared_ptr<rtl::Exception> error;
    const char* className;
    std::string message;
  } cases[] = {
      {std::make_shared<EFOpenError>("C:\\App\\IDAPI32.cfg"), "EFOpenError", "Cannot open file C:\\App\\IDAPI32.cfg"},
      {std::make_shared<EFCreateError>("C:\\App\\IDAPI32.cfg.new"), "EFCreateError",
       "Cannot create file C:\\App\\IDAPI32.cfg.new"},
      {std::make_shared<EReadError>(), "EReadError", "Stream read error"},
      {std::make_shared<EWriteError>(), "EWriteError", "Stream write error"},
      {std::make_shared<EFReplaceError>("C:\\App\\IDAPI32.cfg", 5u), "EFReplaceError",
       "Cannot replace file C:\\App\\IDAPI32.cfg with its patched copy (system error 5)"},
      {std::make_shared<EFReplaceError>("C:\\App\\IDAPI32.cfg", rtl::ReplaceRefusal::CopyChanged), "EFReplaceError",
       "Cannot replace file C:\\App\\IDAPI32.cfg: another program changed its patched copy"},
      {std::make_shared<EFReplaceError>("C:\\App\\IDAPI32.cfg", rtl::ReplaceRefusal::FileChanged), "EFReplaceError",
       "Cannot replace file C:\\App\\IDAPI32.cfg: another program changed it while it was patched"},
      {std::make_shared<EOutOfMemory>(), "EOutOfMemory", "Out of memory"},
  };
  for (const auto& c : cases) {
    // Compares the characters; EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(c.error->ClassName(), c.className);
    EXPECT_EQ(c.error->Message(), c.message) << c.className;
  }
}
