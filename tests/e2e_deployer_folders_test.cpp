// The built program in the folders deployers really keep engines in: each must be configured,
// or told plainly why it cannot be, and never refused for how its path is spelt.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>

#include "tests/program_run.h"
#include "tests/support/links.h"

using namespace testing_support;

namespace {

// Made through the \\?\ form, which keeps a trailing space and takes paths of any length.
void MakeFolder(const std::wstring& folder) {
  ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + folder).c_str(), nullptr)) << ToUtf8(folder);
}

enum class Outcome { Success, PathTooLong };

struct FolderCase {
  const char* name;
  unsigned onlyUnderCodePage;  // 0: every code page
  std::wstring folder;         // below the scratch folder, with its trailing backslash
  std::wstring program;        // the program's name there
  Outcome outcome;
};

// A folder below base whose path, with its trailing backslash, is length characters long, in
// names of up to 100 letters, as file systems take them, and no space for a box to wrap at.
std::wstring FolderOfLength(const std::wstring& base, std::size_t length) {
  std::wstring folder = base;
  while (length - folder.size() > 101) folder += std::wstring(100, L'd') + L"\\";
  return folder + std::wstring(length - folder.size() - 1, L'd') + L"\\";
}

// The smallest screen the program's boxes must fit on whole, icon and text included.
constexpr LONG kSmallScreenWidth = 1024;
constexpr LONG kSmallScreenHeight = 768;

}  // namespace

TEST_F(ProgramRun, EveryFolderADeployerMayUseIsConfigured) {
  const std::wstring base = FromAnsi(app_.Path());
  // IDAPI32.cfg.new, the longest name the run uses in the folder, has 15 characters: with it a
  // path has at most 259, and the program's own name may be shorter.
  const std::wstring edge = FolderOfLength(base, 259 - 15);
  const std::wstring overEdge = FolderOfLength(base + L"x\\", 259 - 15 + 1);
  const FolderCase cases[] = {
      {"a name that ends in a space", 0, base + L"eng \\", L"engine_setup.exe", Outcome::Success},
      {"a name with parentheses", 0, base + L"Engine (x86) (copy)\\", L"engine_setup.exe", Outcome::Success},
      {"a Cyrillic name", 1251, base + L"Движок БД\\", L"engine_setup.exe", Outcome::Success},
      {"a short program name where the longest path just fits", 0, edge, L"s.exe", Outcome::Success},
      {"a short program name where the longest path is one too long", 0, overEdge, L"s.exe", Outcome::PathTooLong},
      // 122 letters, 242 bytes in code page 932: the limit counts the bytes.
      {"a double-byte name short in letters, too long in bytes", 932,
       base + std::wstring(60, L'\u65E5') + L"\\" + std::wstring(60, L'\u65E5') + L"\\", L"s.exe",
       Outcome::PathTooLong},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.onlyUnderCodePage != 0 && ::GetACP() != c.onlyUnderCodePage) continue;
    ASSERT_EQ(c.folder.size(), c.folder.find_last_of(L'\\') + 1);
    for (std::size_t at = base.size(); at < c.folder.size(); at = c.folder.find(L'\\', at) + 1) {
      const std::wstring parent = c.folder.substr(0, c.folder.find(L'\\', at) + 1);
      if (::GetFileAttributesW((L"\\\\?\\" + parent).c_str()) == INVALID_FILE_ATTRIBUTES) MakeFolder(parent);
    }
    ASSERT_TRUE(::CopyFileW(FromAnsi(OwnFolder() + kProgram).c_str(), (c.folder + c.program).c_str(), FALSE));
    WriteEngineFiles(c.folder, {}, kOldValue);
    const RunResult result = RunIn(c.folder, c.program);
    if (c.outcome == Outcome::Success) {
      ExpectSuccess(result, ToAnsi(c.folder));
    } else {
      EXPECT_EQ(result.exitCode, 0u);
      ExpectOneBox(result, PathTooLongText(ToUtf8(c.folder)), BoxIcon::Warning);
      if (!result.boxes.empty()) {
        const RECT& frame = result.boxes[0].frame;
        EXPECT_LE(frame.right - frame.left, kSmallScreenWidth) << "the box is wider than a small screen";
        EXPECT_LE(frame.bottom - frame.top, kSmallScreenHeight) << "the box is higher than a small screen";
        EXPECT_GE(frame.left, 0) << "the box begins left of the screen";
      }
      EXPECT_EQ(ReadFileBytes(c.folder + L"IDAPI32.cfg"), MakeConfig(kOldValue));
      EXPECT_FALSE(RegistryKeyExists(kEngineKey));
    }
    DeleteRegistryTree(kVendorKey);
  }
}

TEST_F(ProgramRun, AProgramAtADriveRootStillWorks) {
  // A drive letter of its own for the scratch folder puts the program at the root of a drive.
  // (Wine takes about 10 s over the first run from a drive letter it has not seen before.)
  wchar_t letter = L'R';
  while (letter > L'J' && ::GetDriveTypeW((std::wstring{letter} + L":\\").c_str()) != DRIVE_NO_ROOT_DIR) --letter;
  const std::wstring target = MakeEngineFolder(FromAnsi(app_.Path()) + L"root\\");
  const std::wstring mapped = target.substr(0, target.size() - 1);
  ASSERT_TRUE(MapDrive(letter, mapped));
  const std::wstring root = std::wstring{letter} + L":\\";
  const RunResult result = RunIn(root);
  UnmapDrive(letter, mapped);
  EXPECT_EQ(result.exitCode, 0u);
  ExpectOneBox(result, kSuccessText, BoxIcon::Information);
  EXPECT_EQ(NetDirValue(ReadFileBytes(target + L"IDAPI32.cfg")), ToAnsi(root));
  EXPECT_FALSE(PathExists(ToAnsi(target + L"IDAPI32.cfg.new")));
  ExpectAllValuesWritten(ToAnsi(root));
}

namespace {

// A file system of Wine's host mounted for a test on an empty folder that exists, and unmounted
// when it ends; root only.
class HostMount {
 public:
  // mount takes the mount point's host path as its last word.
  HostMount(const std::wstring& point, const std::string& mount) : point_(WineUnixPath(point)) {
    mounted_ = !point_.empty() && RunHostCommand(mount + " '" + point_ + "'");
  }
  ~HostMount() {
    if (mounted_) RunHostCommand("umount -l '" + point_ + "'");
  }
  HostMount(const HostMount&) = delete;
  HostMount& operator=(const HostMount&) = delete;

  bool Mounted() const { return mounted_; }

 private:
  std::string point_;
  bool mounted_ = false;
};

}  // namespace

// Every tmpfs has volume serial 0 under Wine, where the program also compares the folders' paths;
// a bind mount and an overlay show one folder under two roots.
TEST_F(ProgramRun, FoldersOnTheHostsOtherFileSystemsAreConfigured) {
  app_.MakeDir("mounts");
  app_.MakeDir("mounts\\point");
  const std::wstring mounts = FromAnsi(app_.PathOf("mounts\\"));
  const std::string base = WineUnixPath(mounts);
  if (base.empty()) GTEST_SKIP() << "the file systems are mounted by Wine's host";
  const struct {
    const char* name;
    std::string mount;
  } cases[] = {
      {"a tmpfs of its own", "mount -t tmpfs tmpfs"},
      {"a bind mount", "mkdir -p '" + base + "source' && mount --bind '" + base + "source'"},
      // Its options list folders with colons between them: they are named from inside base, whose
      // host path has one (Wine's dosdevices/c:).
      {"an overlay", "cd '" + base +
                         "' && mkdir -p lower upper work && mount -t overlay overlay -o "
                         "lowerdir=lower,upperdir=upper,workdir=work"},
  };
  int mounted = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const HostMount mount(mounts + L"point", c.mount);
    if (!mount.Mounted()) {
      std::printf("%s: not mounted (not root?), left out\n", c.name);
      continue;
    }
    ++mounted;
    // Each with a name that ends in a space, whose final path Wine spells without it.
    for (const wchar_t* name : {L"engine\\", L"eng \\"}) {
      SCOPED_TRACE(ToUtf8(name));
      const std::wstring folder = mounts + L"point\\" + name;
      MakeFolder(folder);
      ASSERT_TRUE(::CopyFileW(FromAnsi(OwnFolder() + kProgram).c_str(), (folder + FromAnsi(kProgram)).c_str(), FALSE));
      WriteEngineFiles(folder, {}, kOldValue);
      ExpectSuccess(RunIn(folder), ToAnsi(folder));
      DeleteRegistryTree(kVendorKey);
    }
    RunHostCommand("rm -rf '" + WineUnixPath(mounts + L"point") + "'/*");
  }
  if (mounted == 0) GTEST_SKIP() << "no file system could be mounted here";
}
