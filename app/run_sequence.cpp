// RunSetup: the order of the steps, and the required-file check with its notice.
#include "app/run_sequence.h"

#include "app/notices.h"
#include "app/required_files.h"
#include "app/texts.h"
#include "engine_config/cfg_patch.h"
#include "engine_config/registry_settings.h"
#include "rtl/file_exists.h"

namespace {

constexpr char kNetDirEntry[] = "NET DIR";

void ShowMissingFilesNotice(std::wstring MsgText) {
  MsgText.resize(MsgText.size() - FixedText(texts::kMissingFilesSeparator).size());
  MsgText += FixedText(texts::kMissingFilesStop);
  MsgText += FixedText(texts::kSetupCannotRun);
  ShowNotice(MsgText, NoticeIcon::Warning);
}

}  // namespace

std::wstring FolderNoticeText(const ProgramFolder& folder) {
  struct Wording {
    FolderProblem problem;
    const char* prefix;
    const char* middle;
  };
  static constexpr Wording kWordings[] = {
      {FolderProblem::NoAnsiSpelling, texts::kNoAnsiSpellingPrefix, texts::kNoAnsiSpellingMiddle},
      {FolderProblem::PathTooLong, texts::kPathTooLongPrefix, texts::kPathTooLongMiddle},
      {FolderProblem::NotFullPath, texts::kNotFullPathPrefix, texts::kNotFullPathMiddle},
  };
  for (const Wording& wording : kWordings) {
    if (wording.problem != folder.problem) continue;
    return FixedText(wording.prefix) + folder.trueFolder + FixedText(wording.middle) +
           FixedText(texts::kSetupCannotRun);
  }
  return {};
}

std::wstring MissingFilesNoticeStart(const std::string& AppDir) {
  return FixedText(texts::kMissingFilesPrefix) + SystemText(AppDir) + FixedText(texts::kMissingFilesMiddle);
}

bool CheckRequiredFiles(const std::string& AppDir, std::wstring& MsgText) {
  bool SetupFailed = false;
  for (const std::string_view name : RequiredFiles) {
    if (rtl::FileExists(AppDir + std::string(name))) continue;
    SetupFailed = true;
    MsgText += FixedText(name) + FixedText(texts::kMissingFilesSeparator);
  }
  return SetupFailed;
}

void RegisterEngine(const EnginePaths& paths) {
  const bool SetupFailed = !ApplyRegistrySettings(paths);
  if (SetupFailed) {
    ShowNotice(FixedText(texts::kRegistryFailed), NoticeIcon::Warning);
  } else {
    ShowNotice(FixedText(texts::kSetupDone), NoticeIcon::Information);
  }
}

void RunSetup() {
  const ProgramFolder folder = FindProgramFolder();
  if (folder.problem != FolderProblem::None) {
    // Before anything is read or written.
    ShowNotice(FolderNoticeText(folder), NoticeIcon::Warning);
    return;
  }
  const std::string& AppDir = folder.AppDir;
  // Built on every run, before the check.
  std::wstring MsgText = MissingFilesNoticeStart(AppDir);
  if (CheckRequiredFiles(AppDir, MsgText)) {
    ShowMissingFilesNotice(std::move(MsgText));
    return;
  }
  const EnginePaths paths{AppDir, AppDir + std::string(ConfigFileEntry)};
  PatchCfgValue(paths.CfgFileName, kNetDirEntry, paths.AppDir);
  RegisterEngine(paths);
}
