// RunSetup: the order of the steps, and the required-file check with its notice.
#include "app/run_sequence.h"

#include <windows.h>

#include "app/file_exists.h"
#include "app/notices.h"
#include "app/required_files.h"
#include "app/run_state.h"
#include "app/texts.h"
#include "engine_config/cfg_patch.h"
#include "engine_config/registry_settings.h"

namespace {

constexpr char kNetDirEntry[] = "NET DIR";

std::string ModulePath() {
  char path[MAX_PATH + 1] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, sizeof path);
  return std::string(path, length);
}

void ShowMissingFilesNotice() {
  MsgText.resize(MsgText.size() - FixedText(texts::kMissingFilesSeparator).size());
  MsgText += FixedText(texts::kMissingFilesStop);
  MsgText += FixedText(texts::kMissingFilesEnd);
  ShowNotice(MsgText, NoticeIcon::Warning);
}

}  // namespace

std::string FolderOf(const std::string& modulePath) {
  const auto separator = modulePath.find_last_of("\\:");
  return separator == std::string::npos ? std::string() : modulePath.substr(0, separator + 1);
}

void StartRun() {
  AppDir = FolderOf(ModulePath());
  MsgText = FixedText(texts::kMissingFilesPrefix) + SystemText(AppDir) + FixedText(texts::kMissingFilesMiddle);
  SetupFailed = false;
}

void CheckRequiredFiles() {
  for (const std::string_view name : RequiredFiles) {
    if (FileExists(AppDir + std::string(name))) continue;
    SetupFailed = true;
    MsgText += FixedText(name) + FixedText(texts::kMissingFilesSeparator);
  }
}

void RunSetup() {
  StartRun();
  CheckRequiredFiles();
  if (SetupFailed) {
    ShowMissingFilesNotice();
    return;
  }
  CfgFileName = AppDir + std::string(ConfigFileEntry);
  PatchCfgValue(kNetDirEntry, AppDir);
  ApplyRegistrySettings();
}
