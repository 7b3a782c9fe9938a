// RunSetup: the order of the steps, and the required-file check with its notice.
#include "app/run_sequence.h"

#include <optional>

#include "app/notices.h"
#include "app/texts.h"
#include "engine_config/cfg_patch.h"
#include "engine_config/engine_files.h"
#include "engine_config/registry_settings.h"
#include "rtl/file_exists.h"
#include "rtl/held_folder.h"

namespace app {
namespace {

constexpr char kNetDirEntry[] = "NET DIR";

}  // namespace

namespace {

struct FolderWording {
  FolderProblem problem;
  std::string_view reason;
  std::string_view advice;
  NoticeEvent event;
};

constexpr FolderWording kFolderWordings[] = {
    {FolderProblem::NoAnsiSpelling, texts::kNoAnsiSpellingReason, texts::kNoAnsiSpellingAdvice,
     NoticeEvent::FolderWithoutAnsiSpelling},
    {FolderProblem::PathTooLong, texts::kPathTooLongReason, texts::kPathTooLongAdvice, NoticeEvent::FolderPathTooLong},
    {FolderProblem::BeyondSystemLimit, texts::kBeyondSystemLimitReason, texts::kPathTooLongAdvice,
     NoticeEvent::FolderPathTooLong},
    {FolderProblem::NotFullPath, texts::kNotFullPathReason, texts::kNotFullPathAdvice, NoticeEvent::FolderNotFullPath},
};

const FolderWording* FolderWordingOf(FolderProblem problem) {
  for (const FolderWording& wording : kFolderWordings) {
    if (wording.problem == problem) return &wording;
  }
  return nullptr;
}

}  // namespace

std::wstring FolderNoticeText(const ProgramFolder& folder) {
  const FolderWording* wording = FolderWordingOf(folder.problem);
  if (wording == nullptr) return {};
  return FixedText(texts::kFolderNoticeLead) + FixedText(wording->reason) + FixedText(texts::kFolderNoticeColon) +
         PathInLines(folder.trueFolder) + FixedText(texts::kFolderNoticeLineEnd) + FixedText(wording->advice);
}

std::vector<std::string_view> CheckRequiredFiles(const std::string& AppDir) {
  std::vector<std::string_view> missing;
  for (const std::string_view name : engine_config::RequiredFiles) {
    if (!rtl::FileExists(AppDir + std::string(name))) missing.push_back(name);
  }
  return missing;
}

std::wstring MissingFilesNotice(const std::string& AppDir, std::span<const std::string_view> missing) {
  std::wstring MsgText =
      FixedText(texts::kMissingFilesPrefix) + SystemText(AppDir) + FixedText(texts::kMissingFilesMiddle);
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) MsgText += FixedText(texts::kMissingFilesSeparator);
    MsgText += FixedText(missing[i]);
  }
  return MsgText + FixedText(texts::kMissingFilesStop) + FixedText(texts::kSetupCannotRun);
}

void RegisterEngine(const engine_config::EnginePaths& paths) {
  const bool SetupFailed = !engine_config::ApplyRegistrySettings(paths);
  if (SetupFailed) {
    ShowNotice(FixedText(texts::kRegistryFailed), NoticeIcon::Warning, NoticeEvent::RegistryNotWritten);
  } else {
    ShowNotice(FixedText(texts::kSetupDone), NoticeIcon::Information, NoticeEvent::Done);
  }
}

void RunSetup() {
  ProgramFolder folder = FindProgramFolder();
  // Held from here to the end of the patch, so that every step can prove it acts in this very
  // folder; not while the final box waits for the user, who may move the folder then.
  std::optional<rtl::HeldFolder> heldFolder;
  if (folder.problem == FolderProblem::None) {
    heldFolder.emplace(*folder.exactFolder);
    // No copy made there could be put in place or removed.
    if (!heldFolder->SystemCanName()) folder.problem = FolderProblem::BeyondSystemLimit;
  }
  if (folder.problem != FolderProblem::None) {
    // Before anything is read or written.
    heldFolder.reset();
    ShowNotice(FolderNoticeText(folder), NoticeIcon::Warning, FolderWordingOf(folder.problem)->event);
    return;
  }
  const std::string& AppDir = folder.exactFolder->Ansi();
  const std::vector<std::string_view> missing = CheckRequiredFiles(AppDir);
  const bool SetupFailed = !missing.empty();
  if (SetupFailed) {
    ShowNotice(MissingFilesNotice(AppDir, missing), NoticeIcon::Warning, NoticeEvent::FilesMissing);
    return;
  }
  const rtl::ExactPath CfgFileName = heldFolder->PathOf(engine_config::ConfigFileEntry);
  engine_config::PatchCfgValue(*heldFolder, CfgFileName, kNetDirEntry, AppDir);
  heldFolder.reset();
  RegisterEngine({AppDir, CfgFileName.Ansi()});
}

}  // namespace app
