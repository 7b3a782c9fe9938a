// The deployer run as a deployment tool runs a package: from a cache folder of its own, which the
// tool removes afterwards, with nobody to see a box. It must put the engine and the setup program
// into the target folder, run the setup there, and end with 0 only when the registry names that
// folder; every other end has a status, a line and an event of its own. Whoever may write the
// target may have left links there: what they lead to must keep its bytes and attributes.
#include <windows.h>
// After windows.h, which it needs.
#include <aclapi.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/program_run.h"
#include "tests/support/event_record.h"
#include "tests/support/file_holder.h"
#include "tests/support/links.h"
#include "tests/support/unseen_run.h"

using namespace testing_support;
using namespace std::string_literals;

namespace {

// The statuses as the README lists them for deployment tools.
enum Status : DWORD {
  kSetUp = 0,
  kUsage = 2,
  kFolderOrCopy = 3,
  kFilesMissing = 4,
  kErrorReport = 5,
  kNotRegistered = 6,
  kSetupNotRun = 7,
};

// The descriptor every folder the deployer makes is given, as Program Files has it.
constexpr char kProtectedDacl[] = "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";

constexpr char kDeployer[] = "engine_deploy.exe";
// The deployer with its events recorded, under the shipped deployer's name.
constexpr char kRecordingDeployer[] = "engine_deploy_event_log.exe";
constexpr char kPackageCfg[] = "C:\\PACKAGE\\";

// Whether the system's ANSI code page spells text without a substitute.
bool AnsiSpells(const std::wstring& text) {
  BOOL substituted = FALSE;
  ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), -1, nullptr, 0, nullptr, &substituted);
  return !substituted;
}

// One argument as CommandLineToArgvW reads it back: quoted, with the backslashes before a quote
// (the closing one included) doubled.
std::wstring Quoted(const std::wstring& argument) {
  std::wstring quoted = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    quoted += c;
  }
  return quoted.append(backslashes * 2, L'\\') + L"\"";
}

// Whether the folder's access list, as the system reads it back, allows anything to Everyone.
bool EveryoneIsAllowed(const std::wstring& folder) {
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(folder.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                              nullptr, &descriptor) != ERROR_SUCCESS) {
    ADD_FAILURE() << "no access list for " << ToUtf8(folder);
    return false;
  }
  const rtl::LocalMemory owned(descriptor);
  if (dacl == nullptr) return true;
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID everyone = nullptr;
  ::AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &everyone);
  bool allowed = false;
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    void* ace = nullptr;
    if (!::GetAce(dacl, i, &ace) || static_cast<ACE_HEADER*>(ace)->AceType != ACCESS_ALLOWED_ACE_TYPE) continue;
    if (::EqualSid(&static_cast<ACCESS_ALLOWED_ACE*>(ace)->SidStart, everyone)) allowed = true;
  }
  ::FreeSid(everyone);
  return allowed;
}

struct DeployRun {
  DWORD status = 0;
  std::string errorOutput;                        // UTF-8, as the deployer writes to a file
  std::vector<RecordedEvent> events;              // from the deployer's source
  std::vector<std::vector<std::string>> folders;  // each folder made, with its descriptor
};

// Files outside the target that links in it lead to, as another user could leave them: a hard
// link and a symbolic link, each to a read-only file.
struct OutsideFiles {
  std::string hard;
  std::string symbolic;
  DWORD attributes = 0;  // of both, as the system gives them once they are read-only
};

class Deploy : public ::testing::Test {
 protected:
  void SetUp() override {
    // A cache folder with a space, as "C:\Windows\IMECache\..." or a client cache may have.
    package_ = root_.PathOf("package cache\\");
    ASSERT_TRUE(::CreateDirectoryA(package_.c_str(), nullptr));
    ASSERT_TRUE(::CopyFileA((OwnFolder() + kProgram).c_str(), (package_ + kProgram).c_str(), FALSE));
    UseDeployer(kRecordingDeployer);
    WriteEngineFiles(package_, {}, kPackageCfg);
    outside_ = root_.PathOf("outside\\");
    ASSERT_TRUE(::CreateDirectoryA(outside_.c_str(), nullptr));
  }

  void UseDeployer(const char* build) {
    ASSERT_TRUE(::CopyFileA((OwnFolder() + build).c_str(), (package_ + kDeployer).c_str(), FALSE));
  }

  // Runs the package's deployer with arguments, as a deployment tool runs an install command:
  // from the package's folder, where nobody can see a box.
  DeployRun Run(const std::vector<std::wstring>& arguments) const {
    const std::wstring events = FromAnsi(root_.PathOf("events.txt"));
    ::DeleteFileW(events.c_str());
    std::wstring line = Quoted(FromAnsi(package_ + kDeployer));
    for (const std::wstring& argument : arguments) line += L" " + argument;
    const UnseenRun run = RunUnseen(line, FromAnsi(package_), 60000, kEventFileVariable, events);
    EXPECT_TRUE(run.finished) << "the deployer did not end";
    DeployRun result{run.exitCode, run.errorOutput, {}, {}};
    for (RecordedEvent& event : ReadEvents(events)) {
      if (event.source == "CreateDirectoryW") {
        result.folders.push_back(event.strings);
      } else {
        EXPECT_EQ(event.source, "engine_deploy");
        result.events.push_back(std::move(event));
      }
    }
    return result;
  }

  DeployRun RunFor(const std::wstring& target) const { return Run({Quoted(target)}); }

  std::wstring Target(const std::wstring& name) const { return FromAnsi(root_.Path()) + name; }

  // A hard link and a symbolic link under two of the engine's names in folder (with its trailing
  // backslash), to read-only files outside it.
  OutsideFiles PlantLinks(const std::wstring& folder) const {
    OutsideFiles outside{outside_ + "hard.dll", outside_ + "symbolic.dll"};
    WriteFileBytes(outside.hard, "a file outside, hard-linked");
    WriteFileBytes(outside.symbolic, "a file outside, linked by name");
    EXPECT_TRUE(MakeHardLink(folder + L"IDAPI32.dll", FromAnsi(outside.hard)));
    EXPECT_TRUE(MakeSymbolicLink(folder + L"Bantam.dll", FromAnsi(outside.symbolic)));
    for (const std::string& file : {outside.hard, outside.symbolic}) {
      EXPECT_TRUE(::SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_READONLY));
    }
    outside.attributes = ::GetFileAttributesA(outside.hard.c_str());
    EXPECT_TRUE(outside.attributes & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(::GetFileAttributesA(outside.symbolic.c_str()), outside.attributes);
    return outside;
  }

  static void ExpectUntouched(const OutsideFiles& outside) {
    EXPECT_EQ(ReadFileBytes(outside.hard), "a file outside, hard-linked");
    EXPECT_EQ(ReadFileBytes(outside.symbolic), "a file outside, linked by name");
    for (const std::string& file : {outside.hard, outside.symbolic}) {
      EXPECT_EQ(::GetFileAttributesA(file.c_str()), outside.attributes) << file;
    }
  }

  // The run's one event: its ID tells the status, its type the kind, its text the line.
  static void ExpectOneEvent(const DeployRun& run, DWORD status, const std::string& line, bool warned = false) {
    ASSERT_EQ(run.events.size(), 1u);
    const RecordedEvent& event = run.events[0];
    EXPECT_EQ(event.id, 200 + status);
    const WORD type = status != kSetUp ? EVENTLOG_ERROR_TYPE
                      : warned         ? EVENTLOG_WARNING_TYPE
                                       : EVENTLOG_INFORMATION_TYPE;
    EXPECT_EQ(event.type, type);
    ASSERT_EQ(event.strings.size(), 1u);
    EXPECT_NE(event.strings[0].find(line), std::string::npos) << event.strings[0];
  }

  // The engine and the setup program in folder (ANSI, with its trailing backslash), the package's
  // copies, the configuration file patched for folder, and the folder registered.
  void ExpectSetUp(const std::string& folder) const {
    for (const char* file : {kProgram, "IDAPI32.dll", "Bantam.dll", "Other.btl"}) {
      EXPECT_EQ(ReadFileBytes(folder + file), ReadFileBytes(package_ + file)) << file;
    }
    EXPECT_EQ(ReadFileBytes(folder + "IDAPI32.cfg"), MakeConfig(folder));
    EXPECT_FALSE(PathExists(folder + "IDAPI32.dll.new"));
    EXPECT_TRUE(DetectionRuleHolds(folder));
    ExpectAllValuesWritten(folder);
    EXPECT_EQ(ReadFileBytes(package_ + "IDAPI32.cfg"), MakeConfig(kPackageCfg)) << "the package is left as it was";
  }

  CleanEngineRegistry clean_;
  ScratchDir root_;
  std::string package_;  // with its trailing backslash
  std::string outside_;
};

}  // namespace

// The main path into folders whose names a command line or a shell could take apart, into a new
// folder in a new folder, and with the target given with a trailing backslash. A folder that the
// system's ANSI code page cannot spell cannot be the engine's: refused before anything is made.
TEST_F(Deploy, SetsUpAFolderWhateverItsNameHolds) {
  const struct {
    const char* name;
    std::wstring folder;  // below the scratch folder
    bool trailingBackslash = false;
  } cases[] = {
      {"spaces", L"Engine Home"},
      {"Cyrillic", L"\u0411\u0430\u0437\u0430 \u0434\u0430\u043D\u043D\u044B\u0445"},
      {"& ( ) ^ ! % and a variable's name", L"R&D (x86) ^! 100% %OS%"},
      {"a new folder in a new folder", L"new parent\\Engine"},
      {"a trailing backslash", L"Engine", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteRegistryTree(kVendorKey);
    const std::wstring target = Target(c.folder);
    const DeployRun run = RunFor(c.trailingBackslash ? target + L"\\" : target);
    if (!AnsiSpells(target)) {
      EXPECT_EQ(run.status, kFolderOrCopy);
      EXPECT_NE(run.errorOutput.find("ANSI code page cannot hold"), std::string::npos) << run.errorOutput;
      ExpectOneEvent(run, kFolderOrCopy, "ANSI code page cannot hold");
      EXPECT_EQ(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << "a folder was made";
      EXPECT_FALSE(RegistryKeyExists(kEngineKey));
      continue;
    }
    const std::string folder = ToAnsi(target) + "\\";
    EXPECT_EQ(run.status, kSetUp) << run.errorOutput;
    EXPECT_EQ(run.errorOutput, "");
    ExpectOneEvent(run, kSetUp, "the engine is set up in \"" + ToUtf8(target) + "\\\"");
    ExpectSetUp(folder);
  }
}

// Each folder made, the parent too, gets Program Files' rights, not the ones the folder above
// would pass on. Wine keeps no descriptor with a folder: it maps the one given onto the folder's
// file mode (0750 for this one, where a folder made without one has 0755) and reads the mode
// back as an access list, so the test reads both that list and the descriptor the system was given.
TEST_F(Deploy, EveryFolderItMakesGetsRightsOfItsOwn) {
  const std::wstring parent = Target(L"new parent");
  const std::wstring target = parent + L"\\Engine";
  const DeployRun run = RunFor(target);
  EXPECT_EQ(run.status, kSetUp) << run.errorOutput;
  ASSERT_EQ(run.folders.size(), 2u);
  EXPECT_EQ(run.folders[0], (std::vector<std::string>{"\\\\?\\" + ToUtf8(parent), kProtectedDacl}));
  EXPECT_EQ(run.folders[1], (std::vector<std::string>{"\\\\?\\" + ToUtf8(target), kProtectedDacl}));
  for (const std::wstring& folder : {parent, target}) {
    SCOPED_TRACE(ToUtf8(folder));
    EXPECT_FALSE(EveryoneIsAllowed(folder)) << "a folder open to everyone";
    if (!WineUnixPath(folder).empty()) {
      EXPECT_TRUE(RunHostCommand("[ \"$(stat -c %a '" + WineUnixPath(folder) + "')\" = 750 ]"));
    }
  }
  // A folder that was there keeps its rights, and one that others may change is named.
  const std::wstring open = Target(L"open to all");
  ASSERT_TRUE(::CreateDirectoryW(open.c_str(), nullptr));
  if (!WineUnixPath(open).empty()) {
    ASSERT_TRUE(RunHostCommand("chmod 0777 '" + WineUnixPath(open) + "'"));
  }
  DeleteRegistryTree(kVendorKey);
  const DeployRun warned = RunFor(open);
  EXPECT_EQ(warned.status, kSetUp) << warned.errorOutput;
  EXPECT_TRUE(warned.folders.empty());
  EXPECT_NE(warned.errorOutput.find("warning: accounts other than administrators and SYSTEM may change the folder"),
            std::string::npos)
      << warned.errorOutput;
  ExpectOneEvent(warned, kSetUp, "may change the folder", true);
  EXPECT_TRUE(EveryoneIsAllowed(open));
}

// A target that holds an older engine: every file replaced, a read-only configuration file too,
// and the links there replaced as names, the files they led to untouched. Run from the target
// itself, there is nothing to copy.
TEST_F(Deploy, ReplacesWhatTheTargetHoldsAndNeverWritesThroughALink) {
  const std::wstring target = Target(L"Engine");
  const std::string folder = ToAnsi(target) + "\\";
  ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
  WriteEngineFiles(folder, {"IDAPI32.dll", "Bantam.dll"}, kOldValue);
  WriteFileBytes(folder + "IDSQL32.dll", "an older engine");
  ASSERT_TRUE(::SetFileAttributesA((folder + "IDAPI32.cfg").c_str(), FILE_ATTRIBUTE_READONLY));
  const OutsideFiles outside = PlantLinks(target + L"\\");

  const DeployRun run = RunFor(target);
  EXPECT_EQ(run.status, kSetUp) << run.errorOutput;
  ExpectOneEvent(run, kSetUp, "the engine is set up");
  ExpectSetUp(folder);
  ExpectUntouched(outside);
  EXPECT_FALSE(IsHostLink(target + L"\\Bantam.dll"));

  DeleteRegistryTree(kVendorKey);
  ASSERT_TRUE(::CopyFileA((package_ + kDeployer).c_str(), (folder + kDeployer).c_str(), FALSE));
  package_ = folder;
  const DeployRun fromTarget = RunFor(target);
  EXPECT_EQ(fromTarget.status, kSetUp) << fromTarget.errorOutput;
  ExpectAllValuesWritten(folder);
}

// Each way it can fail ends with its own status, line and event; the registry names no folder of
// the run, and the files that links in the target lead to keep their bytes and attributes.
TEST_F(Deploy, EachFailureHasAStatusALineAndAnEventOfItsOwn) {
  enum class Fault {
    NoTarget,
    TwoTargets,
    RelativeTarget,
    TooLong,
    DeeperThanTheSystemCanName,
    ParentIsAFile,
    EngineInUse,
    FolderUnderAName,
    PipeUnderAName,
    MissingEverywhere,
    DamagedConfig,
    VolatileEngineKey,
    VolatileDriversKey,
    EarlierFolderRegistered,
    SetupIsNoProgram,
    SetupEndsWithTwo,
  };
  const struct {
    const char* name;
    Fault fault;
    DWORD status;
    const char* line;  // a part of the line on the error output and in the event
  } cases[] = {
      {"no target folder given", Fault::NoTarget, kUsage, "usage: engine_deploy.exe TARGET-FOLDER"},
      {"two target folders", Fault::TwoTargets, kUsage, "usage: engine_deploy.exe TARGET-FOLDER"},
      // Taken from the working directory, it would be the package cache itself.
      {"a relative target folder", Fault::RelativeTarget, kUsage, "usage: engine_deploy.exe TARGET-FOLDER"},
      {"a target of 257 characters", Fault::TooLong, kFolderOrCopy, "would be longer than the 259 bytes"},
      {"a target deeper than the system can name", Fault::DeeperThanTheSystemCanName, kFolderOrCopy,
       "its real path is longer than the 4,096 bytes"},
      {"a target whose parent is a file", Fault::ParentIsAFile, kFolderOrCopy, "cannot make the folder"},
      {"a DLL of the engine held open by an application", Fault::EngineInUse, kFolderOrCopy,
       "cannot copy IDSQL32.dll to"},
      {"a folder under an engine file's name", Fault::FolderUnderAName, kFolderOrCopy,
       "a folder stands under that name"},
      {"a pipe under an engine file's name", Fault::PipeUnderAName, kFolderOrCopy,
       "a pipe or a device stands under that name"},
      {"a file in neither the package nor the target", Fault::MissingEverywhere, kFilesMissing,
       "Other.btl is in neither"},
      {"the setup's error report: a damaged IDAPI32.cfg", Fault::DamagedConfig, kErrorReport,
       "engine_setup.exe stopped at an error (status 1)"},
      {"the engine's key volatile: no key can be made below it", Fault::VolatileEngineKey, kNotRegistered,
       "VERSION of \"HKLM\\Software\\Borland\\Database Engine\\Settings\\Drivers\\Paradox\\Init\" (32-bit view) is "
       "missing"},
      {"the drivers' key volatile", Fault::VolatileDriversKey, kNotRegistered, "VERSION of \"HKLM\\Software"},
      {"a setup that ends with 0 and writes nothing, an earlier folder registered", Fault::EarlierFolderRegistered,
       kNotRegistered, "DLLPATH of \"HKLM\\Software\\Borland\\Database Engine\" (32-bit view) holds \"C:\\EARLIER\\\""},
      {"an engine_setup.exe that is no program", Fault::SetupIsNoProgram, kSetupNotRun, "cannot start"},
      {"an engine_setup.exe that ends with 2", Fault::SetupEndsWithTwo, kSetupNotRun,
       "engine_setup.exe ended with status 2 (0x00000002)"},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteRegistryTree(kVendorKey);
    WriteEngineFiles(package_, {}, kPackageCfg);
    ASSERT_TRUE(::CopyFileA((OwnFolder() + kProgram).c_str(), (package_ + kProgram).c_str(), FALSE));
    std::wstring target = Target(L"Engine " + std::to_wstring(++index));
    std::optional<FileHolder> holder;
    std::optional<OutsideFiles> outside;
    std::optional<DeepFolder> deep;
    const bool targetExists = c.fault >= Fault::EngineInUse;
    if (targetExists) {
      ASSERT_TRUE(::CreateDirectoryW(target.c_str(), nullptr));
      WriteEngineFiles(target + L"\\", {"IDAPI32.dll", "Bantam.dll", "Other.btl"}, kOldValue);
      outside = PlantLinks(target + L"\\");
    }
    std::vector<std::wstring> arguments{Quoted(target)};
    switch (c.fault) {
      case Fault::NoTarget: arguments.clear(); break;
      case Fault::TwoTargets: arguments.push_back(Quoted(target + L" too")); break;
      case Fault::RelativeTarget: arguments = {L"Engine"}; break;
      case Fault::TooLong:
        target = Target(L"");
        target = target + std::wstring(257 - target.size(), L'x');
        arguments = {Quoted(target)};
        break;
      case Fault::DeeperThanTheSystemCanName:
        deep.emplace(target);
        ASSERT_TRUE(deep->Done());
        break;
      case Fault::ParentIsAFile:
        WriteFileBytes(target, "a file");
        arguments = {Quoted(target + L"\\Engine")};
        break;
      case Fault::EngineInUse: holder.emplace(ToAnsi(target) + "\\IDSQL32.dll", HoldMode::Reading); break;
      case Fault::FolderUnderAName:
        ASSERT_TRUE(::DeleteFileW((target + L"\\IDBat32.dll").c_str()));
        ASSERT_TRUE(::CreateDirectoryW((target + L"\\IDBat32.dll").c_str(), nullptr));
        break;
      case Fault::PipeUnderAName:
        ASSERT_TRUE(::DeleteFileW((target + L"\\IDBat32.dll").c_str()));
        ASSERT_TRUE(MakeHostFifo(target + L"\\IDBat32.dll"));
        break;
      case Fault::MissingEverywhere: ASSERT_TRUE(::DeleteFileA((package_ + "Other.btl").c_str())); break;
      case Fault::DamagedConfig: WriteFileBytes(package_ + "IDAPI32.cfg", "\x03\x00NET DIR\0"s); break;
      case Fault::VolatileEngineKey: CreateRegistryKey(kEngineKey, true); break;
      case Fault::VolatileDriversKey: CreateRegistryKey(kDriversKey, true); break;
      case Fault::EarlierFolderRegistered:
        SetRegistryString(kEngineKey, "DLLPATH", "C:\\EARLIER\\");
        ASSERT_TRUE(::CopyFileA((OwnFolder() + "exit_with.exe").c_str(), (package_ + kProgram).c_str(), FALSE));
        WriteFileBytes(package_ + "exit_status.txt", "0");
        WriteFileBytes(target + L"\\exit_status.txt", "0");
        break;
      case Fault::SetupIsNoProgram: WriteFileBytes(package_ + kProgram, "not a program"); break;
      case Fault::SetupEndsWithTwo:
        ASSERT_TRUE(::CopyFileA((OwnFolder() + "exit_with.exe").c_str(), (package_ + kProgram).c_str(), FALSE));
        break;
    }
    const DeployRun run = Run(arguments);
    holder.reset();
    EXPECT_EQ(run.status, c.status) << run.errorOutput;
    EXPECT_NE(run.errorOutput.find(c.line), std::string::npos) << run.errorOutput;
    EXPECT_EQ(run.errorOutput.find('\n'), run.errorOutput.size() - 1) << "one line: " << run.errorOutput;
    ExpectOneEvent(run, c.status, c.line);
    EXPECT_FALSE(DetectionRuleHolds(ToAnsi(target) + "\\"));
    if (c.status < kErrorReport) {
      EXPECT_FALSE(RegistryKeyExists(kEngineKey)) << "the setup ran";
    }
    if (outside) ExpectUntouched(*outside);
    EXPECT_FALSE(PathExists(package_ + "Engine")) << "a folder was made in the package";
    if (c.status == kUsage || c.fault == Fault::TooLong) {
      EXPECT_EQ(::GetFileAttributesW(target.c_str()), INVALID_FILE_ATTRIBUTES) << "the target was made";
    }
    if (c.fault == Fault::MissingEverywhere) {
      EXPECT_FALSE(PathExists(ToAnsi(target) + "\\Other.btl"));
    }
    if (c.fault == Fault::DeeperThanTheSystemCanName) {
      EXPECT_FALSE(PathExists(ToAnsi(target) + "\\IDAPI32.dll")) << "a file was copied where it cannot be removed";
    }
    ::DeleteFileA((package_ + "exit_status.txt").c_str());
  }
}

// The shipped deployer, not the build that records its events, says and does the same.
TEST_F(Deploy, TheShippedDeployerSetsUpAndTellsItsUsage) {
  UseDeployer(kDeployer);
  const std::wstring target = Target(L"Shipped");
  const DeployRun run = RunFor(target);
  EXPECT_EQ(run.status, kSetUp) << run.errorOutput;
  EXPECT_TRUE(run.events.empty());
  ExpectSetUp(ToAnsi(target) + "\\");
  const DeployRun usage = Run({});
  EXPECT_EQ(usage.status, kUsage);
  EXPECT_EQ(
      usage.errorOutput,
      "usage: engine_deploy.exe TARGET-FOLDER, one full path such as \"C:\\Program Files (x86)\\App\\Engine\"\r\n");
}
