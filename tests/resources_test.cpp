// The built program's resources read back through the Win32 API: version record, icon, manifest.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"

namespace {

std::string ProgramPath(const char* program = "engine_setup.exe") {
  return testing_support::OwnFolder() + program;
}

std::vector<BYTE> VersionRecord(const std::string& path = ProgramPath()) {
  DWORD ignored = 0;
  std::vector<BYTE> data(::GetFileVersionInfoSizeA(path.c_str(), &ignored));
  if (data.empty() || !::GetFileVersionInfoA(path.c_str(), 0, static_cast<DWORD>(data.size()), data.data())) {
    return {};
  }
  return data;
}

#pragma pack(push, 2)
struct IconGroupEntry {
  BYTE width, height, colorCount, reserved;
  WORD planes, bitCount;
  DWORD bytesInRes;
  WORD id;
};
struct IconGroupHeader {
  WORD reserved, type, count;
};
#pragma pack(pop)

class ProgramModule {
 public:
  explicit ProgramModule(const std::string& path = ProgramPath())
      : module_(::LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
  ~ProgramModule() {
    if (module_) ::FreeLibrary(module_);
  }
  HMODULE Get() const { return module_; }

  std::string Resource(LPCSTR name, LPCSTR type) const {
    HRSRC found = ::FindResourceA(module_, name, type);
    if (!found) return {};
    const auto* bytes = static_cast<const char*>(::LockResource(::LoadResource(module_, found)));
    return std::string(bytes, ::SizeofResource(module_, found));
  }

 private:
  HMODULE module_;
};

}  // namespace

TEST(Resources, VersionRecordIsRussianCodePage1251WithFileVersion1001) {
  const std::vector<BYTE> record = VersionRecord();
  ASSERT_FALSE(record.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(0, 1));
  EXPECT_EQ(fixed->dwFileVersionLS, MAKELONG(1, 0));

  WORD* translation = nullptr;
  ASSERT_TRUE(
      ::VerQueryValueA(record.data(), "\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
  ASSERT_GE(length, 4u);
  EXPECT_EQ(translation[0], 0x0419);
  EXPECT_EQ(translation[1], 1251);

  char* fileVersion = nullptr;
  ASSERT_TRUE(::VerQueryValueA(record.data(), "\\StringFileInfo\\041904E3\\FileVersion",
                               reinterpret_cast<void**>(&fileVersion), &length));
  EXPECT_STREQ(fileVersion, "1.0.0.1");
}

TEST(Resources, MainIconIsOne32x32ImageOf16Colours) {
  const ProgramModule program;
  ASSERT_NE(program.Get(), nullptr);
  const std::string group = program.Resource("MAINICON", MAKEINTRESOURCEA(14));  // RT_GROUP_ICON
  ASSERT_GE(group.size(), sizeof(IconGroupHeader) + sizeof(IconGroupEntry));
  const auto* header = reinterpret_cast<const IconGroupHeader*>(group.data());
  EXPECT_EQ(header->type, 1);
  ASSERT_EQ(header->count, 1);
  const auto* entry = reinterpret_cast<const IconGroupEntry*>(group.data() + sizeof(IconGroupHeader));
  EXPECT_EQ(entry->width, 32);
  EXPECT_EQ(entry->height, 32);
  EXPECT_EQ(entry->colorCount, 16);
  EXPECT_EQ(entry->bitCount, 4);
  HICON icon = ::LoadIconA(program.Get(), "MAINICON");
  EXPECT_NE(icon, nullptr) << "the system can load the icon";
}

// The manifest of the program at path asks for administrator rights and names Vista to 11.
std::string ExpectAdministratorManifest(const std::string& path) {
  const ProgramModule program(path);
  const std::string manifest = program.Resource(MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));  // RT_MANIFEST
  EXPECT_FALSE(manifest.empty());
  EXPECT_NE(manifest.find("level=\"requireAdministrator\""), std::string::npos);
  for (const char* os : {"e2011457-1546-43c5-a5fe-008deee3d3f0", "35138b9a-5d96-4fbd-8e2d-a2440225f93a",
                         "4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38", "1f676c76-80e1-4239-95bb-83d0f6d0da78",
                         "8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a"}) {
    EXPECT_NE(manifest.find(os), std::string::npos) << os;
  }
  return manifest;
}

TEST(Resources, ManifestAsksForAdministratorAndNamesWindowsVistaTo11) {
  const std::string manifest = ExpectAdministratorManifest(ProgramPath());
  EXPECT_NE(manifest.find("Microsoft.Windows.Common-Controls"), std::string::npos);
  EXPECT_NE(manifest.find("PerMonitorV2"), std::string::npos);
}

// The deployer runs as SYSTEM or asks for the rights it needs, and says what it is.
TEST(Resources, TheDeployerAsksForAdministratorAndCarriesItsVersionAndIcon) {
  const std::string deployer = ProgramPath("engine_deploy.exe");
  ExpectAdministratorManifest(deployer);
  const std::vector<BYTE> record = VersionRecord(deployer);
  ASSERT_FALSE(record.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(::VerQueryValueA(record.data(), "\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000001u);
  char* name = nullptr;
  ASSERT_TRUE(::VerQueryValueA(record.data(), "\\StringFileInfo\\040904B0\\OriginalFilename",
                               reinterpret_cast<void**>(&name), &length));
  EXPECT_STREQ(name, "engine_deploy.exe");
  const ProgramModule program(deployer);
  EXPECT_NE(::LoadIconA(program.Get(), "MAINICON"), nullptr);
}
