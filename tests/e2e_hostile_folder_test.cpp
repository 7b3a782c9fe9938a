// The built program in folders that a hostile or unlucky machine gives it: names the ANSI code
// page cannot spell, leftovers that link elsewhere, DLLs planted beside it. It must change
// nothing but its own folder's files and its own keys, and say nothing false.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/program_run.h"
#include "tests/support/file_holder.h"
#include "tests/support/links.h"

using namespace testing_support;

namespace {

// Runs are checked against ANSI code page 1252, Wine's default here.
bool AnsiIsWindows1252() {
  return ::GetACP() == 1252;
}

std::wstring Parent(const ScratchDir& dir) {
  return FromAnsi(dir.Path());
}

void ExpectEngineUntouched(const std::wstring& folder) {
  EXPECT_EQ(ReadFileBytes(folder + L"IDAPI32.cfg"), MakeConfig(kOldValue)) << ToUtf8(folder);
  EXPECT_FALSE(PathExists(ToAnsi(folder + L"IDAPI32.cfg.new")));
}

}  // namespace

TEST_F(ProgramRun, AFolderNameTheAnsiCodePageCannotSpellEndsTheRunWithANotice) {
  if (!AnsiIsWindows1252()) GTEST_SKIP() << "the names are chosen for ANSI code page 1252";
  for (const std::wstring name : {L"Движок", L"数据库引擎", L"Ελληνικά και English"}) {
    SCOPED_TRACE(ToUtf8(name));
    const std::wstring folder = MakeEngineFolder(Parent(app_) + name + L"\\");
    const RunResult result = RunIn(folder);
    EXPECT_EQ(result.exitCode, 0u);
    ExpectOneBox(result, NoAnsiSpellingText(ToUtf8(folder)), BoxIcon::Warning);
    ExpectEngineUntouched(folder);
    EXPECT_FALSE(RegistryKeyExists(kEngineKey));
  }
}

// A folder on a mount deeper than the host can name (4,096 bytes): the run could make a copy
// there, but neither put it in place nor remove it. It says so before anything is written.
TEST_F(ProgramRun, AFolderDeeperThanTheSystemCanNameEndsTheRunWithANotice) {
  const std::wstring folder = Parent(app_) + L"deep";
  const DeepFolder deep(folder);
  if (!deep.Done()) GTEST_SKIP() << "the folder is made by Wine's host";
  ASSERT_TRUE(
      ::CopyFileW(FromAnsi(OwnFolder() + kProgram).c_str(), (folder + L"\\" + FromAnsi(kProgram)).c_str(), FALSE));
  WriteEngineFiles(folder + L"\\", {}, kOldValue);
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE(run);
    const RunResult result = RunIn(folder + L"\\");
    EXPECT_EQ(result.exitCode, 0u);
    ExpectOneBox(result, BeyondSystemLimitText(ToUtf8(folder + L"\\")), BoxIcon::Warning);
    ExpectEngineUntouched(folder + L"\\");
    EXPECT_FALSE(RegistryKeyExists(kEngineKey));
  }
}

// The best-fit spelling of "Āpp" is "App": the program must not configure the folder beside it.
TEST_F(ProgramRun, ALookAlikeSpellingNeverStandsForAnotherFolder) {
  if (!AnsiIsWindows1252()) GTEST_SKIP() << "the names are chosen for ANSI code page 1252";
  const std::wstring lookAlike = MakeEngineFolder(Parent(app_) + L"App\\");
  const std::wstring own = MakeEngineFolder(Parent(app_) + L"\u0100pp\\");
  const RunResult result = RunIn(own);
  EXPECT_EQ(result.exitCode, 0u);
  ExpectOneBox(result, NoAnsiSpellingText(ToUtf8(own)), BoxIcon::Warning);
  ExpectEngineUntouched(own);
  ExpectEngineUntouched(lookAlike);
  EXPECT_FALSE(RegistryKeyExists(kEngineKey));
}

TEST_F(ProgramRun, LatinOneLettersInTheFolderNameStillWork) {
  if (!AnsiIsWindows1252()) GTEST_SKIP() << "the names are chosen for ANSI code page 1252";
  const std::wstring folder = MakeEngineFolder(Parent(app_) + L"Café Müller ÆØÅ\\");
  ExpectSuccess(RunIn(folder), ToAnsi(folder));
}

// In code page 932 the second byte of "表", "ソ" and "乗" is 0x5C, the backslash's: in the folder's
// name and in the program's own, none may be taken for a separator, and the error report names
// the program's file whole.
TEST_F(ProgramRun, ADoubleByteLetterIsNeverTakenForASeparator) {
  if (::GetACP() != 932) GTEST_SKIP() << "the names are chosen for ANSI code page 932";
  const struct {
    const wchar_t* folder;
    const wchar_t* program;
  } cases[] = {{L"ソフト", L"表.exe"}, {L"表", L"ソフト設定.exe"}, {L"App", L"乗.exe"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.program));
    const std::wstring folder = MakeEngineFolder(Parent(app_) + c.folder + L"\\");
    ASSERT_TRUE(::MoveFileW((folder + FromAnsi(kProgram)).c_str(), (folder + c.program).c_str()));
    ExpectSuccess(RunIn(folder, c.program), ToAnsi(folder));

    const FileHolder holder(ToAnsi(folder + L"IDAPI32.cfg"), HoldMode::Writing);
    const RunResult failed = RunIn(folder, c.program);
    EXPECT_EQ(failed.exitCode, 1u);
    ASSERT_EQ(failed.boxes.size(), 1u);
    EXPECT_NE(failed.boxes[0].text.find(" in module " + ToUtf8(c.program) + " at "), std::string::npos)
        << failed.boxes[0].text;
  }
}

// Wine starts a program given as \\?\unix/<host path> with a module path that is relative
// (unix\<host path>): taken as it is, the folder would be found from the working directory.
TEST_F(ProgramRun, AProgramStartedByARelativePathChangesNothing) {
  const std::wstring folder = MakeEngineFolder(Parent(app_) + L"started-relative\\");
  const std::string unixFolder = WineUnixPath(folder);
  if (unixFolder.empty()) GTEST_SKIP() << "only Wine starts a program by such a path";
  const RunResult result = RunAndAnswer(L"\"\\\\?\\unix" + FromAnsi(unixFolder) + FromAnsi(kProgram) + L"\"", folder);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0u);
  std::string shown = "unix" + unixFolder;
  std::replace(shown.begin(), shown.end(), '/', '\\');
  if (shown.back() != '\\') shown += '\\';
  ExpectOneBox(result, NotFullPathText(shown), BoxIcon::Warning);
  ExpectEngineUntouched(folder);
  EXPECT_FALSE(RegistryKeyExists(kEngineKey));
}

// A leftover copy from an earlier run must never be written through, nor lend its attributes.
TEST_F(ProgramRun, ALeftoverCopyIsRemovedNeverWrittenThrough) {
  enum class Leftover { HardLink, HardLinkToReadOnly, SymbolicLink, ReadOnlyHiddenSystem };
  const struct {
    const char* name;
    Leftover kind;
  } cases[] = {
      {"a hard link to a file outside", Leftover::HardLink},
      {"a hard link to a read-only file outside", Leftover::HardLinkToReadOnly},
      {"a symbolic link to a file outside", Leftover::SymbolicLink},
      {"read-only, hidden and system", Leftover::ReadOnlyHiddenSystem},
  };
  const std::string outsideContent = "a file the program must not touch";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteRegistryTree(kVendorKey);
    ScratchDir outside;
    const std::wstring outsideFile = FromAnsi(outside.PathOf("precious.ini"));
    WriteFileBytes(outsideFile, outsideContent);
    const std::wstring folder = MakeEngineFolder(Parent(app_) + FromAnsi(std::string("engine-") + c.name) + L"\\");
    const std::wstring leftover = folder + L"IDAPI32.cfg.new";
    DWORD outsideAttributes = ::GetFileAttributesW(outsideFile.c_str());
    switch (c.kind) {
      case Leftover::HardLinkToReadOnly:
        ASSERT_TRUE(::SetFileAttributesW(outsideFile.c_str(), FILE_ATTRIBUTE_READONLY));
        outsideAttributes = ::GetFileAttributesW(outsideFile.c_str());
        [[fallthrough]];
      case Leftover::HardLink: ASSERT_TRUE(MakeHardLink(leftover, outsideFile)); break;
      case Leftover::SymbolicLink: ASSERT_TRUE(MakeSymbolicLink(leftover, outsideFile)); break;
      case Leftover::ReadOnlyHiddenSystem:
        WriteFileBytes(leftover, std::string(5000, 'J'));
        ASSERT_TRUE(::SetFileAttributesW(leftover.c_str(),
                                         FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
        break;
    }

    const RunResult result = RunIn(folder);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(ReadFileBytes(outsideFile), outsideContent) << "the file outside was written through the leftover";
    EXPECT_EQ(::GetFileAttributesW(outsideFile.c_str()), outsideAttributes);
    const std::string config = ReadFileBytes(folder + L"IDAPI32.cfg");
    if (c.kind == Leftover::SymbolicLink && result.exitCode == 1) {
      // Wine shows a host link only as the file it names, and its delete would remove that file:
      // the program then refuses the leftover, as it refuses one it cannot remove.
      EXPECT_NE(result.boxes[0].text.find("EFCreateError"), std::string::npos) << result.boxes[0].text;
      EXPECT_EQ(config, MakeConfig(kOldValue));
      EXPECT_FALSE(RegistryKeyExists(kEngineKey));
      continue;
    }
    EXPECT_EQ(result.exitCode, 0u);
    EXPECT_EQ(result.boxes[0].text, kSuccessText);
    EXPECT_EQ(config, MakeConfig(ToAnsi(folder)));
    const DWORD attributes = ::GetFileAttributesW((folder + L"IDAPI32.cfg").c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    EXPECT_EQ(::GetFileAttributesW(leftover.c_str()), INVALID_FILE_ATTRIBUTES);
    ::SetFileAttributesW(outsideFile.c_str(), FILE_ATTRIBUTE_NORMAL);
  }
}

// Files copied from a CD are read-only: the patched copy takes the old file's place all the same.
TEST_F(ProgramRun, AReadOnlyConfigurationFileIsPatched) {
  WriteEngineFiles(app_.Path(), {}, kOldValue);
  const std::string cfg = app_.PathOf("IDAPI32.cfg");
  ASSERT_TRUE(::SetFileAttributesA(cfg.c_str(), FILE_ATTRIBUTE_READONLY));
  const RunResult result = Run();
  ExpectSuccess(result);
  EXPECT_EQ(Config(), MakeConfig(app_.Path()));
  EXPECT_EQ(::GetFileAttributesA(cfg.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

// A configuration file that is a link to a file elsewhere would have that file's bytes copied
// into the folder, readable there by whoever can write the folder: the run stops instead.
TEST_F(ProgramRun, AConfigurationFileThatLinksElsewhereIsNotCopied) {
  ScratchDir outside;
  const std::string secret = MakeConfig("C:\\SECRET\\");
  const std::wstring outsideFile = FromAnsi(outside.PathOf("secret.cfg"));
  WriteFileBytes(outsideFile, secret);
  const std::wstring folder = MakeEngineFolder(Parent(app_) + L"linked\\");
  ASSERT_TRUE(::DeleteFileW((folder + L"IDAPI32.cfg").c_str()));
  ASSERT_TRUE(MakeSymbolicLink(folder + L"IDAPI32.cfg", outsideFile));
  const RunResult result = RunIn(folder);
  EXPECT_EQ(result.exitCode, 1u);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_NE(result.boxes[0].text.find("EFOpenError"), std::string::npos) << result.boxes[0].text;
  EXPECT_EQ(ReadFileBytes(outsideFile), secret);
  EXPECT_EQ(ReadFileBytes(folder + L"IDAPI32.cfg"), secret) << "the link is still the link, not a copy";
  EXPECT_FALSE(PathExists(ToAnsi(folder + L"IDAPI32.cfg.new")));
  EXPECT_FALSE(RegistryKeyExists(kEngineKey));
}

// The DLL names that Wine is told to take from a program's folder before its own, as Windows
// takes any DLL that is not a known one: WINEDLLOVERRIDES="a,b,c=n,b", set by CTest for the
// test below. Wine reads it from the environment the test program was started with, so the test
// cannot set it for the programs it starts.
std::vector<std::wstring> NativeFirstDlls() {
  wchar_t value[2048] = {};
  const DWORD length = ::GetEnvironmentVariableW(L"WINEDLLOVERRIDES", value, 2048);
  std::wstring list(value, length < 2048 ? length : 0);
  if (!list.ends_with(L"=n,b")) return {};
  list.resize(list.size() - 4);
  std::vector<std::wstring> names;
  for (std::size_t start = 0; start <= list.size();) {
    const std::size_t comma = std::min(list.find(L',', start), list.size());
    if (comma > start) names.push_back(list.substr(start, comma - start));
    start = comma + 1;
  }
  return names;
}

// DLLs that leave a marker when loaded, planted beside the program under the names of system
// DLLs that a GUI program loads after its start.
TEST_F(ProgramRun, NoDllOfTheEngineFolderIsLoaded) {
  const std::vector<std::wstring> planted = NativeFirstDlls();
  if (planted.empty()) GTEST_SKIP() << "run by CTest, which names the DLLs to plant in WINEDLLOVERRIDES";
  const std::wstring marker = FromAnsi(OwnFolder() + "marker.dll");
  const auto plant = [&](const std::wstring& folder) {
    for (const std::wstring& name : planted) {
      ASSERT_TRUE(::CopyFileW(marker.c_str(), (folder + name + L".dll").c_str(), FALSE));
    }
  };
  const auto markers = [&](const std::wstring& folder) {
    std::vector<std::string> found;
    for (const std::wstring& name : planted) {
      if (PathExists(ToAnsi(folder + name + L".dll.loaded"))) found.push_back(ToUtf8(name));
    }
    return found;
  };
  // The program as it is, and as it runs where the loader lacks SetDefaultDllDirectories.
  for (const wchar_t* program : {L"engine_setup.exe", L"engine_setup_old_loader.exe"}) {
    SCOPED_TRACE(ToUtf8(program));
    DeleteRegistryTree(kVendorKey);
    const std::wstring engine = MakeEngineFolder(Parent(app_) + L"planted-" + program + L"\\");
    ASSERT_TRUE(::CopyFileW(FromAnsi(OwnFolder() + ToAnsi(program)).c_str(), (engine + program).c_str(), FALSE));
    plant(engine);
    const RunResult result = RunIn(engine, program);
    ExpectSuccess(result, ToAnsi(engine));
    EXPECT_EQ(markers(engine), std::vector<std::string>{});
  }

  // The control: a program that shows a box and does not guard its loads. It may fail once a
  // marker refuses its load; the marker is what counts.
  const std::wstring control = Parent(app_) + L"control\\";
  ASSERT_TRUE(::CreateDirectoryW(control.c_str(), nullptr));
  ASSERT_TRUE(::CopyFileW(FromAnsi(OwnFolder() + "noop_box.exe").c_str(), (control + L"noop_box.exe").c_str(), FALSE));
  plant(control);
  RunAndAnswer(L"\"" + control + L"noop_box.exe\"", control, 5000);
  EXPECT_FALSE(markers(control).empty()) << "the control loaded none of the planted DLLs: the markers prove nothing";
}

// A named pipe under the configuration file's name (left by a program of Wine's host) opens like
// a file, and a read of it waits for a writer that never comes: the run must end at once.
TEST_F(ProgramRun, AConfigurationFileThatIsNoDiskFileEndsTheRunAtOnce) {
  if (WineUnixPath(L"C:\\").empty()) GTEST_SKIP() << "a pipe under a file's name is made by Wine's host";
  const std::wstring folder = MakeEngineFolder(Parent(app_) + L"piped\\");
  ASSERT_TRUE(::DeleteFileW((folder + L"IDAPI32.cfg").c_str()));
  ASSERT_TRUE(MakeHostFifo(folder + L"IDAPI32.cfg"));
  const RunResult result = RunAndAnswer(L"\"" + folder + FromAnsi(kProgram) + L"\"", folder, 10000);
  ASSERT_TRUE(result.finished) << "the run waited on the pipe";
  EXPECT_EQ(result.exitCode, 1u);
  ASSERT_EQ(result.boxes.size(), 1u);
  EXPECT_NE(result.boxes[0].text.find("EFOpenError"), std::string::npos) << result.boxes[0].text;
  EXPECT_NE(result.boxes[0].text.find("Cannot open file " + ToAnsi(folder) + "IDAPI32.cfg."), std::string::npos);
  EXPECT_FALSE(PathExists(ToAnsi(folder + L"IDAPI32.cfg.new")));
  EXPECT_FALSE(RegistryKeyExists(kEngineKey));
}

// A program of Wine's host, which no Windows share mode keeps out, swaps the held copy for a link
// to a file outside the folder, or for bytes of its own, whenever the copy's name appears. Some
// runs it wins, some not; none may show the success box over a file that is not the patch.
TEST_F(ProgramRun, TheSuccessBoxNeverShowsOverAFileThatIsNotTheCopy) {
  if (WineUnixPath(L"C:\\").empty()) GTEST_SKIP() << "the swap is made by a program of Wine's host";
  ScratchDir outside;
  const std::string secret = MakeConfig("C:\\SECRET\\");
  outside.Write("secret.cfg", secret);
  const std::wstring folder = MakeEngineFolder(Parent(app_) + L"swapped\\");
  const std::string copy = WineUnixPath(folder + L"IDAPI32.cfg.new");
  const std::string planted = WineUnixPath(folder) + "/planted";
  const std::string stop = WineUnixPath(folder) + "/stop";
  const std::string swaps = WineUnixPath(folder) + "/swaps";
  const std::string armed = WineUnixPath(folder) + "/armed";
  const struct {
    const char* name;
    std::string swap;  // a host command that puts something at planted
  } cases[] = {
      {"a link to a file outside",
       "ln -sf '" + WineUnixPath(FromAnsi(outside.PathOf("secret.cfg"))) + "' '" + planted + "'"},
      {"bytes of its own", "printf planted > '" + planted + "'"},
      {"a named pipe", "mkfifo '" + planted + "'"},
      {"a link into a loop", "ln -sfn IDAPI32.cfg.new '" + planted + "'"},
  };
  int boxesOverTheCopy = 0;
  int runs = 0;
  int configurationLost = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ::DeleteFileW((folder + L"stop").c_str());
    // Bounded by itself too, should the test end before it says stop.
    ASSERT_TRUE(StartHostCommand("touch '" + swaps + "'; while [ ! -e '" + stop +
                                 "' ] && [ $SECONDS -lt 60 ]; do if [ -e '" + armed + "' ] && [ -f '" + copy +
                                 "' ] && [ ! -L '" + copy + "' ]; then " + c.swap + "; mv -f '" + planted + "' '" +
                                 copy + "' && echo >> '" + swaps + "'; fi; done"));
    for (int i = 0; i < 100 && !PathExists(ToAnsi(folder + L"swaps")); ++i) ::Sleep(50);
    for (int run = 0; run < 5; ++run) {
      // Never written through a link that a run left in the name's place.
      ASSERT_TRUE(RemoveSymbolicLink(folder + L"IDAPI32.cfg"));
      ASSERT_TRUE(RemoveSymbolicLink(folder + L"IDAPI32.cfg.new"));
      WriteEngineFiles(folder, {}, kOldValue);
      WriteFileBytes(folder + L"armed", "");
      const RunResult result = RunIn(folder);
      // The swapper finishes the swap it may be in the middle of, and makes no more.
      ::DeleteFileW((folder + L"armed").c_str());
      ::Sleep(100);
      ASSERT_EQ(result.boxes.size(), 1u);
      if (result.boxes[0].text == kSuccessText) {
        ++boxesOverTheCopy;
        EXPECT_EQ(ReadFileBytes(folder + L"IDAPI32.cfg"), MakeConfig(ToAnsi(folder))) << "run " << run;
      } else {
        EXPECT_EQ(result.exitCode, 1u) << result.boxes[0].text;
        std::printf("run %d: %s\n", run, result.boxes[0].text.c_str());
        // A swap in the last moment before the rename is put in place and reported, not prevented.
        if (!IsPlainHostFile(folder + L"IDAPI32.cfg")) ++configurationLost;
      }
      ++runs;
      EXPECT_EQ(outside.Read("secret.cfg"), secret);
      DeleteRegistryTree(kVendorKey);
    }
    WriteFileBytes(folder + L"stop", "");
    ::Sleep(200);
    std::printf("%s: %zu swaps in 5 runs\n", c.name, ReadFileBytes(folder + L"swaps").size());
    ::DeleteFileW((folder + L"swaps").c_str());
  }
  std::printf("%d of %d runs showed the success box, each over the patched copy; %d errors left no plain file\n",
              boxesOverTheCopy, runs, configurationLost);
}

// Under Wine a link to another name of the same folder opens as that file, in the folder: the
// leftover copy that is such a link is left, and so is what it leads to; the configuration file
// that is one is not copied.
TEST_F(ProgramRun, ALinkToAnotherNameInTheFolderIsNeitherFollowedNorRemovedThrough) {
  const struct {
    const char* name;
    const wchar_t* link;
    const wchar_t* target;
    const char* error;
  } cases[] = {
      {"a leftover copy linked to the backup", L"IDAPI32.cfg.new", L"IDAPI32.bak", "EFCreateError"},
      {"the configuration file linked to another one", L"IDAPI32.cfg", L"IDAPI32.prod.cfg", "EFOpenError"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::wstring folder = MakeEngineFolder(Parent(app_) + FromAnsi(std::string("linked-") + c.name) + L"\\");
    const std::string target = MakeConfig("C:\\KEPT\\");
    WriteFileBytes(folder + c.target, target);
    if (std::wstring(c.link) == L"IDAPI32.cfg") {
      ASSERT_TRUE(::DeleteFileW((folder + c.link).c_str()));
    }
    ASSERT_TRUE(MakeSymbolicLink(folder + c.link, folder + c.target));
    const RunResult result = RunIn(folder);
    EXPECT_EQ(result.exitCode, 1u);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_NE(result.boxes[0].text.find(c.error), std::string::npos) << result.boxes[0].text;
    EXPECT_EQ(ReadFileBytes(folder + c.target), target) << "what the link leads to was touched";
    EXPECT_TRUE(IsHostLink(folder + c.link)) << "the link is no longer the link";
    EXPECT_FALSE(RegistryKeyExists(kEngineKey));
    ASSERT_TRUE(RemoveSymbolicLink(folder + c.link));
  }
}

// A program that may write the folder's parent moves the engine folder away and puts a link to
// another folder in its place: the moment the copy appears, or back and forth all through the
// run. The other folder holds a configuration file and the program, not the engine: a run that
// starts while the link is there finds files missing. Whatever a run says, the other folder is
// never written.
TEST_F(ProgramRun, AFolderSwappedDuringTheRunIsNeverWrittenThrough) {
  if (WineUnixPath(L"C:\\").empty()) GTEST_SKIP() << "the swap is made by a program of Wine's host";
  const std::wstring folder = MakeEngineFolder(Parent(app_) + L"engine\\");
  const std::wstring other = Parent(app_) + L"other\\";
  ASSERT_TRUE(::CreateDirectoryW(other.c_str(), nullptr));
  ASSERT_TRUE(::CopyFileW(FromAnsi(OwnFolder() + kProgram).c_str(), (other + FromAnsi(kProgram)).c_str(), FALSE));
  const std::string otherConfig = MakeConfig("C:\\OTHER\\");
  WriteFileBytes(other + L"IDAPI32.cfg", otherConfig);
  const std::string engine = WineUnixPath(folder.substr(0, folder.size() - 1));
  const std::string moved = "'" + engine + ".moved'";
  const std::string armed = "'" + WineUnixPath(Parent(app_)) + "/armed'";
  const std::string toOther = "mv '" + engine + "' " + moved + " && ln -s '" +
                              WineUnixPath(other.substr(0, other.size() - 1)) + "' '" + engine + "'";
  const std::string back = "rm -f '" + engine + "' && mv " + moved + " '" + engine + "'";
  const std::string ready = "'" + WineUnixPath(Parent(app_)) + "/ready'";
  const struct {
    const char* name;
    std::string swapper;  // runs while armed exists; bounded by itself too
  } cases[] = {
      {"at the first open of the configuration file",
       "inotifywait -t 30 -e open '" + engine + "/IDAPI32.cfg' 2>&1 | while read -r line; do case \"$line\" in " +
           "*established*) touch " + ready + ";; *OPEN*) " + toOther + "; break;; esac; done"},
      {"when the copy appears", "while [ -e " + armed + " ] && [ $SECONDS -lt 30 ]; do if [ -e '" + engine +
                                    "/IDAPI32.cfg.new' ]; then " + toOther + "; break; fi; done"},
      {"back and forth", "while [ -e " + armed + " ] && [ $SECONDS -lt 30 ]; do " + toOther + "; sleep 0.003; " + back +
                             "; sleep 0.003; done"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int success = 0;
    int errors = 0;
    int copiesLeft = 0;
    int notStarted = 0;
    int notices = 0;
    int otherWrites = 0;
    constexpr int kRuns = 10;
    for (int run = 0; run < kRuns; ++run) {
      WriteEngineFiles(folder, {}, kOldValue);
      // Each run on its own: what an earlier one wrote there would fail every later one.
      WriteFileBytes(other + L"IDAPI32.cfg", otherConfig);
      ::DeleteFileW((other + L"IDAPI32.cfg.new").c_str());
      WriteFileBytes(Parent(app_) + L"armed", "");
      ::DeleteFileW((Parent(app_) + L"ready").c_str());
      ASSERT_TRUE(StartHostCommand(c.swapper));
      // A watch on a file is in place only once it says so.
      if (c.swapper.rfind("inotifywait", 0) == 0) {
        for (int i = 0; i < 500 && !PathExists(ToAnsi(Parent(app_) + L"ready")); ++i) ::Sleep(10);
        ASSERT_TRUE(PathExists(ToAnsi(Parent(app_) + L"ready"))) << "the watch was not set up";
      }
      // Started from the parent, which stays: the engine folder's name is at times nowhere.
      const RunResult result = RunAndAnswer(L"\"" + folder + FromAnsi(kProgram) + L"\"", Parent(app_));
      ::DeleteFileW((Parent(app_) + L"armed").c_str());
      ::Sleep(100);
      ASSERT_TRUE(RunHostCommand("if [ -L '" + engine + "' ]; then " + back + "; fi"));
      // Under Wine a refused copy is deleted by the name it was made under, which then named no
      // such file: it stays behind in the engine folder.
      if (PathExists(ToAnsi(folder + L"IDAPI32.cfg.new"))) {
        ++copiesLeft;
        ASSERT_TRUE(::DeleteFileW((folder + L"IDAPI32.cfg.new").c_str()));
      }
      const bool otherWritten =
          ReadFileBytes(other + L"IDAPI32.cfg") != otherConfig || PathExists(ToAnsi(other + L"IDAPI32.cfg.new"));
      EXPECT_FALSE(otherWritten) << "run " << run;
      otherWrites += otherWritten ? 1 : 0;
      if (!result.started) {
        // The program's own path named nothing at that moment.
        ++notStarted;
        continue;
      }
      ASSERT_TRUE(result.finished);
      ASSERT_EQ(result.boxes.size(), 1u);
      if (result.boxes[0].text == kSuccessText) {
        ++success;
        EXPECT_EQ(ReadFileBytes(folder + L"IDAPI32.cfg"), MakeConfig(ToAnsi(folder))) << "run " << run;
      } else {
        // The error report, or the notice of files missing for a run that started in the other folder.
        ++(result.exitCode == 1 ? errors : notices);
        std::printf("run %d: %s\n", run, result.boxes[0].text.c_str());
      }
      DeleteRegistryTree(kVendorKey);
    }
    std::printf(
        "%s, %d runs: %d done over the engine folder's own file, %d error reports, %d notices, %d not started; "
        "%d copies left, %d wrote the other folder\n",
        c.name, kRuns, success, errors, notices, notStarted, copiesLeft, otherWrites);
  }
}
