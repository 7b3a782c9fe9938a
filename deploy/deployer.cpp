// Deploy: the target proven and made, the files put in place as names, the setup run, the
// registry read back. A step that cannot go on ends the run with its outcome.
//
// The deployer runs as SYSTEM on every machine of a fleet, and whoever may write the target
// folder may have left anything under the names it writes: so nothing is written through a
// name, only put in place of it, and nothing outside the target is read, written or changed.
#include "deploy/deployer.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include "deploy/outcome.h"
#include "deploy/texts.h"
#include "engine_config/cfg_patch.h"
#include "engine_config/engine_files.h"
#include "engine_config/engine_folder.h"
#include "engine_config/registry_settings.h"
#include "rtl/child_process.h"
#include "rtl/dll_search.h"
#include "rtl/errors.h"
#include "rtl/file_entry.h"
#include "rtl/file_exists.h"
#include "rtl/file_stream.h"
#include "rtl/held_folder.h"
#include "rtl/module_path.h"
#include "rtl/pending_file.h"
#include "rtl/protected_folder.h"
#include "rtl/text_codec.h"
#include "rtl/wide_text.h"

namespace deploy {
namespace {

using engine_config::FolderProblem;
using engine_config::ProgramFolder;

// Thrown by a step that ends the run.
struct Stopped {
  Outcome outcome;
};

[[noreturn]] void Stop(DeployStatus status, std::wstring line) {
  throw Stopped{{status, std::move(line)}};
}

std::wstring Wide(std::string_view ansi) {
  return rtl::Decode(ansi, CP_ACP);
}

// The one folder given, normalised once as Windows would take it ("." and ".." resolved, "/"
// read as "\", a trailing dot or space dropped), and judged by the rule the setup program will
// apply to its own folder there, so that nothing is made or copied for a folder it would refuse.
rtl::ExactPath TargetOf(const std::vector<std::wstring>& arguments) {
  // Taken from the working directory, a relative folder would be the tool's package cache.
  if (arguments.size() != 1 || !rtl::IsFullPath(arguments[0])) Stop(DeployStatus::Usage, texts::kUsage);
  std::wstring full = rtl::ReadWideText(
      [&](wchar_t* buffer, DWORD size) { return ::GetFullPathNameW(arguments[0].c_str(), size, buffer, nullptr); });
  if (full.empty()) Stop(DeployStatus::Usage, texts::kUsage);
  if (full.back() != L'\\') full += L'\\';
  ProgramFolder folder = engine_config::ProgramFolderOf(full + Wide(engine_config::kSetupProgram));
  switch (folder.problem) {
    case FolderProblem::None: break;
    case FolderProblem::NotFullPath: Stop(DeployStatus::Usage, texts::kUsage);
    case FolderProblem::NoAnsiSpelling: Stop(DeployStatus::FolderOrCopy, Fill(texts::kFolderNotInAnsi, {full}));
    case FolderProblem::PathTooLong: Stop(DeployStatus::FolderOrCopy, Fill(texts::kFolderTooLong, {full}));
    case FolderProblem::BeyondSystemLimit: break;  // known only once the folder is held
  }
  return *folder.exactFolder;
}

bool IsFolder(HANDLE entry) {
  FILE_BASIC_INFO basic{};
  return ::GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) &&
         (basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A folder that was there keeps its rights; where others than the administrators may change it,
// the run says so and goes on: the deployer's own folder may be such a one.
void WarnOfOthersWhoMayWrite(const rtl::HeldFolder& held, const rtl::ExactPath& folder, const std::wstring& shown,
                             Report& report) {
  // The rights are read through a handle of their own, which the held one lacks the access for.
  const rtl::FileHandle entry = rtl::OpenEntry(folder, READ_CONTROL | FILE_READ_ATTRIBUTES);
  if (!entry || !held.IsThisFolder(entry.Get())) return;
  std::wstring accounts;
  for (const std::wstring& account : rtl::OthersWhoMayWrite(entry.Get())) {
    accounts += (accounts.empty() ? L"" : L", ") + account;
  }
  if (!accounts.empty()) report.Warn(Fill(texts::kOthersMayWrite, {shown, accounts}));
}

// The target, made with its parents when missing and held from here on.
rtl::HeldFolder HoldTarget(const rtl::ExactPath& target, const std::wstring& shown, Report& report) {
  const rtl::FoldersMade made = rtl::MakeProtectedFolders(target);
  if (!made.ok) Stop(DeployStatus::FolderOrCopy, Fill(texts::kCannotMakeFolder, {shown, SystemMessage(made.error)}));
  std::optional<rtl::HeldFolder> held;
  try {
    held.emplace(target);
  } catch (const rtl::EFOpenError&) {
    Stop(DeployStatus::FolderOrCopy, Fill(texts::kNotAFolder, {shown}));
  }
  // The folder's own entry, not what a link or a mount point under its name leads to.
  if (!held->SystemCanName()) Stop(DeployStatus::FolderOrCopy, Fill(texts::kFolderBeyondSystemLimit, {shown}));
  if (!IsFolder(held->Handle()) || !held->IsAtItsPath())
    Stop(DeployStatus::FolderOrCopy, Fill(texts::kNotAFolder, {shown}));
  if (!made.madeTarget) WarnOfOthersWhoMayWrite(*held, target, shown, report);
  return std::move(*held);
}

// Whether the deployer lies in the target itself, where there is nothing to copy.
bool IsTarget(const rtl::HeldFolder& target, const std::wstring& ownFolder) {
  const rtl::FileHandle own(::CreateFileW(ownFolder.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  return own && target.IsThisFolder(own.Get());
}

// What stands under a destination's name may be replaced as a name: nothing, a file, or a link
// (which is never followed). A folder, a pipe and what cannot be looked at stop the run.
void CheckDestination(const rtl::ExactPath& destination, std::string_view name, const std::wstring& shown) {
  const rtl::FileHandle entry = rtl::OpenEntry(destination, FILE_READ_ATTRIBUTES);
  std::wstring why;
  if (!entry) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return;
    why = Fill(texts::kDestinationUnseen, {SystemMessage(error)});
  } else if (rtl::IsNameSurrogate(entry.Get())) {
    return;
  } else if (IsFolder(entry.Get())) {
    why = texts::kDestinationIsFolder;
  } else if (!rtl::IsDiskFile(entry.Get())) {
    why = texts::kDestinationIsNoFile;
  } else {
    return;
  }
  Stop(DeployStatus::FolderOrCopy, Fill(texts::kCannotCopy, {Wide(name), shown, why}));
}

// The file name from the deployer's folder into the target, as a new file put in place of
// whatever stands under its name; a file the package lacks is left to the check that follows.
void CopyInto(const rtl::HeldFolder& target, const std::wstring& ownFolder, std::string_view name,
              const std::wstring& shown) {
  std::optional<rtl::TFileStream> source = rtl::TFileStream::TryOpenShared(ownFolder + Wide(name));
  if (!source) {
    const DWORD error = ::GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return;
    Stop(DeployStatus::FolderOrCopy, Fill(texts::kCannotRead, {Wide(name), ownFolder, SystemMessage(error)}));
  }
  const rtl::ExactPath destination = target.PathOf(name);
  CheckDestination(destination, name, shown);
  try {
    rtl::PendingFile copy(target, destination, engine_config::kCopySuffix);
    copy.Stream().CopyFrom(*source, source->Size());
    copy.PutInPlace();
  } catch (const rtl::EFReplaceError& error) {
    const std::wstring why = error.SystemError() != 0 ? SystemMessage(error.SystemError()) : texts::kCopyChanged;
    Stop(DeployStatus::FolderOrCopy, Fill(texts::kCannotCopy, {Wide(name), shown, why}));
  } catch (const rtl::Exception& error) {
    Stop(DeployStatus::FolderOrCopy, Fill(texts::kCannotCopy, {Wide(name), shown, Wide(error.Message())}));
  }
}

void CheckEveryFileIsThere(const std::string& AppDir, const std::wstring& ownFolder) {
  std::wstring missing;
  for (const std::string_view name : engine_config::DeployedFiles) {
    if (!rtl::FileExists(AppDir + std::string(name))) missing += (missing.empty() ? L"" : L", ") + Wide(name);
  }
  if (!missing.empty()) Stop(DeployStatus::FilesMissing, Fill(texts::kMissing, {missing, ownFolder, Wide(AppDir)}));
}

void RunSetup(const std::string& AppDir) {
  const std::wstring program = Wide(AppDir + std::string(engine_config::kSetupProgram));
  const rtl::ProcessEnd end = rtl::RunToItsEnd(program, Wide(AppDir));
  if (!end.started) Stop(DeployStatus::SetupNotRun, Fill(texts::kCannotStart, {program, SystemMessage(end.error)}));
  if (end.exitCode == 0) return;
  if (end.exitCode == 1) Stop(DeployStatus::ErrorReport, texts::kErrorReport);
  wchar_t hex[16];
  ::wsprintfW(hex, L"0x%08lX", end.exitCode);
  Stop(DeployStatus::SetupNotRun, Fill(texts::kEndedOtherwise, {std::to_wstring(end.exitCode) + L" (" + hex + L")"}));
}

// The program's status is 0 after its warnings too: the registry tells whether it did its work.
void CheckRegistration(const std::string& AppDir) {
  const auto miss = engine_config::FindDetectionMiss({AppDir, AppDir + std::string(engine_config::ConfigFileEntry)});
  if (!miss) return;
  const engine_config::DetectionValue& value = miss->value;
  if (miss->found) {
    Stop(DeployStatus::NotRegistered,
         Fill(texts::kValueDiffers, {Wide(value.name), Wide(value.key), *miss->found, Wide(value.data)}));
  }
  Stop(DeployStatus::NotRegistered, Fill(texts::kValueMissing, {Wide(value.name), Wide(value.key), Wide(value.data)}));
}

Outcome DeployTo(const std::vector<std::wstring>& arguments, Report& report) {
  const rtl::ExactPath target = TargetOf(arguments);
  const std::string& AppDir = target.Ansi();
  const std::wstring shown = Wide(AppDir);
  // Held to the end, so that the folder checked is the folder the setup runs in.
  const rtl::HeldFolder held = HoldTarget(target, shown, report);
  const std::wstring ownFolder = engine_config::FolderOf(rtl::ModulePath(nullptr));
  if (!IsTarget(held, ownFolder)) {
    for (const std::string_view name : engine_config::DeployedFiles) CopyInto(held, ownFolder, name, shown);
  }
  CheckEveryFileIsThere(AppDir, ownFolder);
  RunSetup(AppDir);
  CheckRegistration(AppDir);
  return {DeployStatus::SetUp, Fill(texts::kDone, {shown})};
}

}  // namespace

std::vector<std::wstring> CommandLineArguments() {
  int count = 0;
  wchar_t** arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  const rtl::LocalMemory owned(arguments);
  return std::vector<std::wstring>(arguments + std::min(count, 1), arguments + count);
}

int Deploy(const std::vector<std::wstring>& arguments) noexcept {
  Report report;
  Outcome outcome{DeployStatus::FolderOrCopy, {}};
  try {
    outcome = DeployTo(arguments, report);
  } catch (const Stopped& stopped) {
    outcome = stopped.outcome;
  } catch (const rtl::Exception& error) {
    outcome.line = Fill(texts::kStoppedAtError, {Wide(error.Message())});
  } catch (const std::exception& error) {
    outcome.line = Fill(texts::kStoppedAtError, {Wide(error.what())});
  } catch (...) {
    outcome.line = Fill(texts::kStoppedAtError, {L"unknown error"});
  }
  return report.End(outcome);
}

int RunDeployer() noexcept {
  // Started as SYSTEM from a deployment tool's cache, it loads nothing from the working directory.
  rtl::RestrictDllSearch();
  return Deploy(CommandLineArguments());
}

}  // namespace deploy
