// deploy.cmd run as a deployment tool runs a package: from a cache folder of its own, which the
// tool removes afterwards, with nobody to see a box. It must copy the engine and the program to
// the target folder, run the program there, and exit 0 only when the registry names that folder;
// every other end has a status of its own.
#include <optional>
#include <string>
#include <utility>

#include "tests/program_run.h"
#include "tests/support/file_holder.h"
#include "tests/support/unseen_run.h"

using namespace testing_support;
using namespace std::string_literals;

namespace {

// The statuses as the README lists them for deployment tools.
enum Status : DWORD {
  kSetUp = 0,
  kNoTarget = 2,
  kCopyFailed = 3,
  kFilesMissing = 4,
  kErrorReport = 5,
  kNotRegistered = 6,
};

constexpr char kScript[] = "deploy.cmd";
constexpr char kPackageCfg[] = "C:\\PACKAGE\\";

// Whether the system's ANSI code page spells text without a substitute.
bool AnsiSpells(const std::wstring& text) {
  BOOL substituted = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &substituted);
  return !substituted;
}

class Deploy : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cache folder with a space, as "C:\Windows\IMECache\..." or a client cache may have.
    package_ = root_.PathOf("package cache\\");
    ASSERT_TRUE(::CreateDirectoryA(package_.c_str(), nullptr));
    for (const char* file : {kProgram, kScript}) {
      ASSERT_TRUE(::CopyFileA((OwnFolder() + file).c_str(), (package_ + file).c_str(), FALSE)) << file;
    }
    WriteEngineFiles(package_, {}, kPackageCfg);
  }

  // Runs the package's script for target, as a deployment tool runs an install command: through
  // cmd, from the package's folder, where nobody can see a box.
  UnseenRun RunScript(const std::wstring& target) const {
    std::wstring line = L"cmd.exe /c \"\"" + FromAnsi(package_ + kScript) + L"\"";
    if (!target.empty()) line += L" \"" + target + L"\"";
    line += L"\"";
    const UnseenRun run = RunUnseen(line, FromAnsi(package_), 60000);
    EXPECT_TRUE(run.finished) << "the script did not end";
    return run;
  }

  std::wstring Target(const std::wstring& name) const { return FromAnsi(root_.Path()) + name; }

  void ExpectSetUp(const std::wstring& name);

  CleanEngineRegistry clean_;
  ScratchDir root_;
  std::string package_;  // with its trailing backslash
};

}  // namespace

// The main path, into folders that do not exist yet: the folder and its files made, the registry
// naming it, the package left as it was. A folder that the system's ANSI code page cannot spell
// cannot be the engine's, and the script says that the registry does not name it.
void Deploy::ExpectSetUp(const std::wstring& name) {
  DeleteRegistryTree(kVendorKey);
  const std::wstring target = Target(name);
  const bool spelt = AnsiSpells(target);
  const UnseenRun run = RunScript(target);
  EXPECT_EQ(run.exitCode, spelt ? kSetUp : kNotRegistered);
  for (const char* file : {kProgram, "IDAPI32.dll", "Other.btl"}) {
    EXPECT_EQ(ReadFileBytes(target + L"\\" + FromAnsi(file)), ReadFileBytes(package_ + file)) << file;
  }
  if (!spelt) {
    EXPECT_FALSE(RegistryKeyExists(kEngineKey));
    return;
  }
  const std::string folder = ToAnsi(target) + "\\";
  EXPECT_EQ(ReadFileBytes(folder + "IDAPI32.cfg"), MakeConfig(folder));
  EXPECT_TRUE(DetectionRuleHolds(folder));
  ExpectAllValuesWritten(folder);
  EXPECT_EQ(ReadFileBytes(package_ + "IDAPI32.cfg"), MakeConfig(kPackageCfg)) << "the package is left as it was";
}

// Two tests of two folders each, which CTest can run side by side.
TEST_F(Deploy, SetsUpAFolderWithSpacesOrTheSystemsLetters) {
  for (const auto& [name, folder] :
       {std::pair{"spaces", L"Engine Home"},
        std::pair{"spaces and Cyrillic", L"\u0411\u0430\u0437\u0430 \u0434\u0430\u043D\u043D\u044B\u0445"}}) {
    SCOPED_TRACE(name);
    ExpectSetUp(folder);
  }
}

TEST_F(Deploy, SetsUpANewFolderInANewFolderOrOneWithTheCharactersCmdGivesAMeaning) {
  for (const auto& [name, folder] :
       {std::pair{"a new folder in a new folder", L"new parent\\Engine"}, std::pair{"& ( ) ^ !", L"R&D (x86) ^!"}}) {
    SCOPED_TRACE(name);
    ExpectSetUp(folder);
  }
}

// A target given with a trailing backslash, a target that already holds an older engine (its
// files replaced, a read-only one too), and the script started from the target itself.
TEST_F(Deploy, ReplacesWhatTheTargetHoldsAndTakesTheTargetInEitherSpelling) {
  const std::wstring target = Target(L"Engine");
  const std::string folder = ToAnsi(target) + "\\";
  ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
  WriteEngineFiles(folder, {}, kOldValue);
  WriteFileBytes(folder + "IDAPI32.dll", "an older engine");
  ASSERT_TRUE(::SetFileAttributesA((folder + "IDAPI32.cfg").c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_EQ(RunScript(target + L"\\").exitCode, kSetUp);
  EXPECT_EQ(ReadFileBytes(folder + "IDAPI32.dll"), ReadFileBytes(package_ + "IDAPI32.dll"));
  EXPECT_EQ(ReadFileBytes(folder + "IDAPI32.cfg"), MakeConfig(folder));
  ExpectAllValuesWritten(folder);

  // Run from the folder it sets up, there is nothing to copy.
  DeleteRegistryTree(kVendorKey);
  ASSERT_TRUE(::CopyFileA((OwnFolder() + kScript).c_str(), (folder + kScript).c_str(), FALSE));
  package_ = folder;
  EXPECT_EQ(RunScript(target).exitCode, kSetUp);
  ExpectAllValuesWritten(folder);
}

// Each way it can fail ends with its own status, and the registry names no folder of this run.
TEST_F(Deploy, EachFailureHasAStatusOfItsOwn) {
  enum class Fault {
    NoTarget,
    RelativeTarget,
    ParentIsAFile,
    EngineInUse,
    MissingInPackage,
    DamagedConfig,
    RegistryKeyLocked
  };
  const struct {
    const char* name;
    Fault fault;
    DWORD status;
  } cases[] = {
      {"no target folder given", Fault::NoTarget, kNoTarget},
      // Taken from the working directory, it would be the package cache itself.
      {"a relative target folder", Fault::RelativeTarget, kNoTarget},
      {"a target that cannot be made: its parent is a file", Fault::ParentIsAFile, kCopyFailed},
      {"a target whose engine is in use: IDAPI32.dll cannot be written", Fault::EngineInUse, kCopyFailed},
      {"a package without Other.btl", Fault::MissingInPackage, kFilesMissing},
      {"the program's error report: a damaged IDAPI32.cfg", Fault::DamagedConfig, kErrorReport},
      {"registry not written: the drivers' key cannot be opened", Fault::RegistryKeyLocked, kNotRegistered},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteRegistryTree(kVendorKey);
    WriteEngineFiles(package_, {}, kPackageCfg);
    const std::string name = "Engine " + std::to_string(static_cast<int>(c.fault));
    std::string folder = root_.PathOf(name + "\\");
    std::optional<FileHolder> holder;
    switch (c.fault) {
      case Fault::NoTarget:
      case Fault::RelativeTarget: break;
      case Fault::ParentIsAFile:
        root_.Write(name, "a file");
        folder += "Engine\\";
        break;
      case Fault::EngineInUse:
        root_.MakeDir(name);
        WriteEngineFiles(folder, {}, kOldValue);
        holder.emplace(folder + "IDAPI32.dll", HoldMode::Reading);
        break;
      case Fault::MissingInPackage: ASSERT_TRUE(::DeleteFileA((package_ + "Other.btl").c_str())); break;
      case Fault::DamagedConfig: WriteFileBytes(package_ + "IDAPI32.cfg", "\x03\x00NET DIR\0"s); break;
      case Fault::RegistryKeyLocked: CreateRegistryKey(kDriversKey, true); break;
    }
    std::wstring target = FromAnsi(folder.substr(0, folder.size() - 1));
    if (c.fault == Fault::NoTarget) target.clear();
    if (c.fault == Fault::RelativeTarget) target = L"Engine";
    const UnseenRun run = RunScript(target);
    holder.reset();
    EXPECT_EQ(run.exitCode, c.status);
    EXPECT_FALSE(DetectionRuleHolds(folder));
    if (c.fault != Fault::RegistryKeyLocked) {
      EXPECT_FALSE(RegistryKeyExists(kEngineKey)) << "the program ran";
    }
    EXPECT_FALSE(PathExists(package_ + "Engine")) << "a folder was made in the package";
    if (c.fault == Fault::MissingInPackage) {
      EXPECT_FALSE(PathExists(folder + "Other.btl"));
    }
  }
}

// An earlier run registered another folder, and this one refuses its folder (Thai letters, which
// no ANSI code page of the tests' layouts spells): every value is there, but DLLPATH names the
// earlier folder, so this is no set-up.
TEST_F(Deploy, ValuesThatNameAnotherFolderAreNotASetUp) {
  const std::wstring earlier = Target(L"Earlier");
  ASSERT_EQ(RunScript(earlier).exitCode, kSetUp);
  EXPECT_EQ(RunScript(Target(L"\u0E44\u0E17\u0E22")).exitCode, kNotRegistered);
  EXPECT_TRUE(DetectionRuleHolds(ToAnsi(earlier) + "\\"));
}
