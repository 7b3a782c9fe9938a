// RunSetup: the order of the steps, and the required-file check with its notice.
#include "app/run_sequence.h"

#include <windows.h>

#include "app/file_exists.h"
#include "app/notices.h"
#include "app/program_folder.h"
#include "app/required_files.h"
#include "app/run_state.h"
#include "app/texts.h"
#include "engine_config/cfg_patch.h"
#include "engine_config/registry_settings.h"

namespace {

constexpr char kNetDirEntry[] = "NET DIR";

void ShowMissingFilesNotice() {
  MsgText.resize(MsgText.size() - FixedText(texts::kMissingFilesSeparator).size());
  MsgText += FixedText(texts::kMissingFilesStop);
  MsgText += FixedText(texts::kSetupCannotRun);
  ShowNotice(MsgText, NoticeIcon::Warning);
}

}  // namespace

std::wstring FolderNoticeText(const ProgramFolder& folder) {
  const bool tooLong = folder.problem == FolderProblem::PathTooLong;
  return FixedText(tooLong ? texts::kPathTooLongPrefix : texts::kNoAnsiSpellingPrefix) + folder.trueFolder +
         FixedText(tooLong ? texts::kPathTooLongMiddle : texts::kNoAnsiSpellingMiddle) +
         FixedText(texts::kSetupCannotRun);
}

void StartRun(const std::string& programFolder) {
  AppDir = programFolder;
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
  const ProgramFolder folder = FindProgramFolder();
  if (folder.problem != FolderProblem::None) {
    // Before anything is read or written.
    ShowNotice(FolderNoticeText(folder), NoticeIcon::Warning);
    return;
  }
  StartRun(folder.AppDir);
  CheckRequiredFiles();
  if (SetupFailed) {
    ShowMissingFilesNotice();
    return;
  }
  CfgFileName = AppDir + std::string(ConfigFileEntry);
  PatchCfgValue(kNetDirEntry, AppDir);
  ApplyRegistrySettings();
}
