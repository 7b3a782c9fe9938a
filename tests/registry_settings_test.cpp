// ApplyRegistrySettings and its final notice against the real registry of the Wine prefix:
// exactly the table's values, in its order, in the view the engine reads, and what a key that
// cannot be opened or a value that cannot be written does.
#include <windows.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/run_sequence.h"
#include "engine_config/registry_settings.h"
#include "rtl/error_report.h"
#include "rtl/errors.h"
#include "rtl/registry.h"
#include "tests/support/box_answerer.h"
#include "tests/support/expect_registry.h"
#include "tests/support/expected.h"
#include "tests/support/import_hook.h"
#include "tests/support/registry_helpers.h"
#include "tests/support/text.h"
#include "tests/support/time_limit.h"

using app::RegisterEngine;
using engine_config::EnginePaths;

using namespace std::string_literals;
using namespace testing_support;

namespace {

constexpr REGSAM kAccess = KEY_ALL_ACCESS | KEY_WOW64_32KEY;

const EnginePaths kPaths{"C:\\Program Folder\\", "C:\\Program Folder\\IDAPI32.cfg"};

class RegistrySettings : public ::testing::Test {
 protected:
  // Runs the registry step with its final notice, answering the notice; gives the notices it
  // showed, and keeps the step's outcome, as the notice tells it, in SetupFailed.
  std::vector<MessageBoxInfo> Apply() {
    BoxAnswerer answerer;
    RegisterEngine(kPaths);
    const std::vector<MessageBoxInfo> boxes = answerer.Boxes();
    SetupFailed = boxes.size() == 1 && boxes[0].icon == BoxIcon::Warning;
    return boxes;
  }

  // Every step shows one box, answered at once: a step still running after this waits on a box
  // nobody answered, and the limit says which windows there were.
  const TimeLimit limit_{testing_support::kTestTimeLimitMs,
                         ::testing::UnitTest::GetInstance()->current_test_info()->name()};
  CleanEngineRegistry clean_;
  bool SetupFailed = false;
};

}  // namespace

TEST_F(RegistrySettings, WritesEveryValueWithExactTypeAndBytes) {
  const auto boxes = Apply();
  ExpectAllValuesWritten(kPaths.AppDir);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].caption, kCaption);
  EXPECT_EQ(boxes[0].text, kSuccessText);
  EXPECT_EQ(boxes[0].icon, BoxIcon::Information);
  EXPECT_FALSE(SetupFailed);
}

TEST_F(RegistrySettings, ExistingValuesAreOverwrittenAndOthersLeftAlone) {
  SetRegistryString(kSystemInitKey, "MAXBUFSIZE", "999999");
  SetRegistryString(kSystemInitKey, "SOMETHING ELSE", "kept");
  SetRegistryString(kEngineKey, "CONFIGFILE02", "D:\\other.cfg");
  Apply();
  ExpectAllValuesWritten(kPaths.AppDir, {{kSystemInitKey, "SOMETHING ELSE"}, {kEngineKey, "CONFIGFILE02"}});
  EXPECT_EQ(ReadRegistryValue(kSystemInitKey, "SOMETHING ELSE")->bytes, "kept\0"s);
  EXPECT_EQ(ReadRegistryValue(kEngineKey, "CONFIGFILE02")->bytes, "D:\\other.cfg\0"s);
}

TEST_F(RegistrySettings, ASecondRunWritesTheSameAndSaysTheSame) {
  const auto first = Apply();
  const auto second = Apply();
  ExpectAllValuesWritten(kPaths.AppDir);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_EQ(second[0].text, kSuccessText);
}

namespace {

bool RunsOn64BitWindows() {
  BOOL wow64 = FALSE;
  return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

}  // namespace

// Where the 32-bit engine reads them: seen from a 64-bit reader on 64-bit Windows, the 32-bit
// view is the Wow6432Node branch; 32-bit Windows has one view, with no such branch.
TEST_F(RegistrySettings, SettingsLandInThe32BitViewWhereTheEngineReadsThem) {
  const bool wide = RunsOn64BitWindows();
  if (wide) DeleteRegistryTree(kVendorKey, KEY_WOW64_64KEY);  // Wine's default registry has a few engine keys there
  Apply();
  for (const ExpectedValue& value : kExpectedValues) {
    SCOPED_TRACE(value.key + " : " + value.name);
    const std::string redirected = "Software\\Wow6432Node" + value.key.substr(std::string("Software").size());
    EXPECT_TRUE(ReadRegistryValue(wide ? redirected : value.key, value.name, KEY_WOW64_64KEY).has_value());
  }
  if (wide) {
    EXPECT_FALSE(RegistryKeyExists(kVendorKey, KEY_WOW64_64KEY)) << "nothing may land in the 64-bit view";
  } else {
    EXPECT_FALSE(RegistryKeyExists("Software\\Wow6432Node\\Borland", KEY_WOW64_64KEY))
        << "32-bit Windows has no redirected branch";
  }
}

TEST_F(RegistrySettings, EngineKeyThatCannotBeOpenedSkipsEverything) {
  CreateRegistryKey(kVendorKey, true);
  const auto boxes = Apply();
  EXPECT_TRUE(SetupFailed);
  EXPECT_FALSE(RegistryKeyExists(kEngineKey));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kRegistryFailedText);
  EXPECT_EQ(boxes[0].icon, BoxIcon::Warning);
}

TEST_F(RegistrySettings, ALaterKeyThatCannotBeOpenedSkipsOnlyItsGroup) {
  CreateRegistryKey(kEngineKey, false);
  CreateRegistryKey(kSystemKey, true);
  const auto boxes = Apply();
  EXPECT_TRUE(SetupFailed);
  for (const ExpectedValue& value : kExpectedValues) {
    SCOPED_TRACE(value.name);
    EXPECT_EQ(ReadRegistryValue(value.key, value.name).has_value(), value.key != kSystemInitKey);
  }
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, kRegistryFailedText);
  EXPECT_EQ(boxes[0].icon, BoxIcon::Warning);
}

TEST_F(RegistrySettings, AFailedRunLeavesNothingBehindForTheNext) {
  CreateRegistryKey(kVendorKey, true);
  ASSERT_EQ(Apply().size(), 1u);
  ASSERT_TRUE(SetupFailed);
  DeleteRegistryTree(kVendorKey);
  const auto boxes = Apply();
  EXPECT_FALSE(SetupFailed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].icon, BoxIcon::Information);
}

namespace {

// Records the names of the values written, in order; deletes the system key just before the
// value named deleteBefore is written, so that the write fails for real.
std::unique_ptr<ImportHook> setValueHook;
std::vector<std::string> valuesWritten;
std::string deleteBefore;

LONG WINAPI RecordingRegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
  valuesWritten.emplace_back(name);
  if (name == deleteBefore) DeleteRegistryTree(kSystemInitKey);
  return OriginalOf<decltype(&::RegSetValueExA)>(*setValueHook)(key, name, reserved, type, data, size);
}

struct RecordWrites {
  explicit RecordWrites(std::string deleteKeyBefore = "") {
    valuesWritten.clear();
    deleteBefore = std::move(deleteKeyBefore);
    setValueHook = std::make_unique<ImportHook>("advapi32.dll", "RegSetValueExA",
                                                reinterpret_cast<void*>(RecordingRegSetValueExA));
  }
  ~RecordWrites() { setValueHook.reset(); }
};

}  // namespace

TEST_F(RegistrySettings, AValueThatCannotBeWrittenEndsTheStepWithoutANotice) {
  std::vector<MessageBoxInfo> boxes;
  {
    // The system key's second value.
    const RecordWrites fault("DATA REPOSITORY");
    BoxAnswerer answerer;
    try {
      RegisterEngine(kPaths);
      ADD_FAILURE() << "no error raised";
    } catch (const rtl::ERegistryException& error) {
      const std::regex report(
          "Exception ERegistryException in module unit_tests\\.exe at [0-9A-F]{8}\\.\n"
          "Failed to set data for 'DATA REPOSITORY'\\.");
      EXPECT_TRUE(std::regex_match(rtl::FormatErrorReport(error), report)) << rtl::FormatErrorReport(error);
    }
    // A notice is modal: had one come, the step would have ended only after the answerer had
    // recorded and closed it.
    boxes = answerer.Boxes();
  }
  EXPECT_TRUE(boxes.empty());
  for (const ExpectedValue& value : kExpectedValues) {
    if (value.key == kSystemInitKey) continue;
    SCOPED_TRACE(value.name);
    EXPECT_TRUE(ReadRegistryValue(value.key, value.name).has_value()) << "values written before stay written";
  }
  rtl::TRegistry registry(kAccess);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  EXPECT_TRUE(registry.OpenKey(kEngineKey)) << "the registry is usable afterwards";
}

// The values are written in the table's order, group by group: what a failure leaves written
// depends on it.
TEST_F(RegistrySettings, ValuesAreWrittenInTheTablesOrder) {
  std::vector<std::string> expected;
  for (const ExpectedValue& value : kExpectedValues) expected.push_back(value.name);
  {
    const RecordWrites record;
    Apply();
  }
  EXPECT_EQ(valuesWritten, expected);
}

// The deployer's check reads back what this step writes: the README's detection rule, taken from
// the step's own table, so that a change of the table changes the check with it. DLLPATH is
// compared as Windows compares paths, the other three exactly.
TEST_F(RegistrySettings, TheDetectionValuesAreTheReadmesRuleAndHoldAfterTheStep) {
  const struct {
    const char* key;
    const char* name;
    std::string data;
  } rule[] = {
      {kEngineKey, "DLLPATH", kPaths.AppDir},
      {kParadoxInitKey, "VERSION", "4.0"},
      {kTableCreateKey, "STRICTINTEGRTY", "TRUE"},
      {kSystemInitKey, "VERSION", "4.0"},
  };
  const std::vector<engine_config::DetectionValue> detection = engine_config::DetectionValues(kPaths);
  ASSERT_EQ(detection.size(), std::size(rule));
  for (std::size_t i = 0; i < detection.size(); ++i) {
    EXPECT_EQ(detection[i].key, rule[i].key);
    EXPECT_EQ(detection[i].name, rule[i].name);
    EXPECT_EQ(detection[i].data, rule[i].data);
    EXPECT_EQ(detection[i].isPath, i == 0);
  }

  EXPECT_TRUE(engine_config::FindDetectionMiss(kPaths).has_value()) << "nothing written yet";
  Apply();
  EXPECT_FALSE(engine_config::FindDetectionMiss(kPaths).has_value());
  SetRegistryString(kEngineKey, "DLLPATH", "c:\\program FOLDER\\");
  EXPECT_FALSE(engine_config::FindDetectionMiss(kPaths).has_value()) << "a path in other letter case is the same";
  for (const auto& value : rule) {
    SCOPED_TRACE(value.name);
    Apply();
    const std::string other = value.data == "4.0" ? "4.0 " : value.data == "TRUE" ? "true" : "C:\\Elsewhere\\";
    SetRegistryString(value.key, value.name, other);
    const auto miss = engine_config::FindDetectionMiss(kPaths);
    ASSERT_TRUE(miss.has_value());
    EXPECT_EQ(miss->value.name, value.name);
    EXPECT_EQ(miss->found, std::optional<std::wstring>(FromAnsi(other)));
  }
}
