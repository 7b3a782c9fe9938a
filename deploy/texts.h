// Every line the deployer writes to its error output and into its event, in English: a
// deployment tool's log is read by administrators of any language. "{}" stands for each value
// in turn (deploy/outcome.cpp fills them in).
#pragma once

namespace deploy::texts {

// The example path is quoted because it has spaces: unquoted, Windows' splitting would make three
// arguments of it, C:\Program, Files and (x86)\App\Engine, where one folder is asked for.
inline constexpr wchar_t kUsage[] =
    L"usage: engine_deploy.exe TARGET-FOLDER, one full path such as \"C:\\Program Files (x86)\\App\\Engine\"";

// 259 is MAX_PATH, 260, less the terminating NUL. ProgramFolderOf counts the longest name used as
// well: with IDAPI32.cfg.new, 15 bytes, the folder and its backslash can take 244 at most.
inline constexpr wchar_t kFolderTooLong[] =
    L"engine_deploy: the engine cannot use the folder \"{}\": a path in it would be longer than the 259 bytes "
    L"that its ANSI calls take";
inline constexpr wchar_t kFolderBeyondSystemLimit[] =
    L"engine_deploy: the engine cannot use the folder \"{}\": its real path is longer than the 4,096 bytes that the "
    L"file system can name, so no file could be put in place there";
inline constexpr wchar_t kFolderNotInAnsi[] =
    L"engine_deploy: the engine cannot use the folder \"{}\": its path has characters that the system's ANSI code "
    L"page cannot hold";
inline constexpr wchar_t kCannotMakeFolder[] = L"engine_deploy: cannot make the folder \"{}\": {}";
inline constexpr wchar_t kNotAFolder[] =
    L"engine_deploy: \"{}\" is not a folder of its own (a file, a link or a mount point stands under its name)";
inline constexpr wchar_t kOthersMayWrite[] =
    L"engine_deploy: warning: accounts other than administrators and SYSTEM may change the folder \"{}\" ({}): they "
    L"could replace the engine's files";

inline constexpr wchar_t kCannotCopy[] = L"engine_deploy: cannot copy {} to \"{}\": {}";
inline constexpr wchar_t kCannotRead[] = L"engine_deploy: cannot read {} in \"{}\": {}";
inline constexpr wchar_t kDestinationIsFolder[] = L"a folder stands under that name";
inline constexpr wchar_t kDestinationIsNoFile[] = L"a pipe or a device stands under that name";
// Its own value must be filled in before the phrase goes into another line as the reason: Fill
// does not look for "{}" inside a value it has placed.
inline constexpr wchar_t kDestinationUnseen[] = L"what stands under that name cannot be looked at: {}";
inline constexpr wchar_t kCopyChanged[] =
    L"another program put a file of its own under the copy's name or the file's while it was put in place";
// Takes three values; Fill leaves a "{}" that gets no value standing in the line.
inline constexpr wchar_t kMissing[] = L"engine_deploy: {} is in neither \"{}\" nor \"{}\"";

// Event 100 is the setup program's; the deployer's own event for DeployStatus::ErrorReport is 200
// + 5 = 205.
inline constexpr wchar_t kErrorReport[] =
    L"engine_deploy: engine_setup.exe stopped at an error (status 1); its report is the event 100 of the source "
    L"engine_setup in the Application log";
inline constexpr wchar_t kCannotStart[] = L"engine_deploy: cannot start \"{}\": {}";
inline constexpr wchar_t kEndedOtherwise[] =
    L"engine_deploy: engine_setup.exe ended with status {}, which it never gives on its own";

// The order is value name, key, data found, data wanted; swapping the last two would still compile
// and reverse the message.
inline constexpr wchar_t kValueDiffers[] = L"engine_deploy: {} of \"HKLM\\{}\" (32-bit view) holds \"{}\", not \"{}\"";
inline constexpr wchar_t kValueMissing[] =
    L"engine_deploy: {} of \"HKLM\\{}\" (32-bit view) is missing or not a string; \"{}\" was expected";

inline constexpr wchar_t kStoppedAtError[] = L"engine_deploy: stopped at an error: {}";
// As the line of a SetUp outcome, it goes to the event alone, after the warnings: Report::End
// keeps it off the error output.
inline constexpr wchar_t kDone[] = L"engine_deploy: the engine is set up in \"{}\"";

// A system error code with its message.
inline constexpr wchar_t kSystemError[] = L"{} (system error {})";

}  // namespace deploy::texts
