// The registry class against the real registry of the Wine prefix: opening and creating keys,
// writing strings, and the error a failed write raises.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "rtl/errors.h"
#include "rtl/registry.h"
#include "tests/support/registry_helpers.h"

using namespace std::string_literals;
using namespace testing_support;

namespace {

constexpr REGSAM kAccess = KEY_ALL_ACCESS | KEY_WOW64_32KEY;
constexpr char kScratchKey[] = "Software\\Borland\\Scratch\\Deeper\\Still";

class Registry : public ::testing::Test {
 protected:
  CleanEngineRegistry clean_;
};

}  // namespace

TEST_F(Registry, OpenKeyCreatesEveryMissingKeyOnTheWay) {
  rtl::TRegistry registry(kAccess);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_FALSE(RegistryKeyExists(kScratchKey));
  EXPECT_TRUE(registry.OpenKey(kScratchKey));
  registry.CloseKey();
  EXPECT_TRUE(RegistryKeyExists(kScratchKey));
  SetRegistryString(kScratchKey, "kept", "as it was");
  EXPECT_TRUE(registry.OpenKey(kScratchKey)) << "an existing key opens too";
  registry.CloseKey();
  EXPECT_EQ(ReadRegistryValue(kScratchKey, "kept")->bytes, "as it was\0"s) << "and keeps its values";
}

TEST_F(Registry, WriteStringStoresTheCharactersAndOneNul) {
  rtl::TRegistry registry(kAccess);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey(kScratchKey));
  registry.WriteString("empty", "");
  registry.WriteString("text", "C:\\App\\");
  registry.CloseKey();
  EXPECT_EQ(ReadRegistryValue(kScratchKey, "empty")->bytes, "\0"s);
  EXPECT_EQ(ReadRegistryValue(kScratchKey, "text")->bytes, "C:\\App\\\0"s);
  EXPECT_EQ(ReadRegistryValue(kScratchKey, "text")->type, static_cast<DWORD>(REG_SZ));
}

TEST_F(Registry, KeyUnderAVolatileKeyCannotBeOpened) {
  CreateRegistryKey("Software\\Borland\\Volatile", true);
  rtl::TRegistry registry(kAccess);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_FALSE(registry.OpenKey("Software\\Borland\\Volatile\\Child"));
}

TEST_F(Registry, WriteToADeletedKeyRaisesWithTheValueName) {
  rtl::TRegistry registry(kAccess);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  ASSERT_TRUE(registry.OpenKey(kScratchKey));
  DeleteRegistryTree(kScratchKey);
  try {
    registry.WriteString("MAXBUFSIZE", "2048");
    ADD_FAILURE() << "no error raised";
  } catch (const rtl::ERegistryException& error) {
    EXPECT_STREQ(error.ClassName(), "ERegistryException");
    EXPECT_EQ(error.Message(), "Failed to set data for 'MAXBUFSIZE'");
  }
}
