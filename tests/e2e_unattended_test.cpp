// The built program run where nobody can see its box, as deployment tools run it (as SYSTEM, in
// session 0): every outcome must end the run at once, with its exit status, its work done as in
// an interactive run, and the box's text in one Application event of the box's kind.
#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include "tests/program_run.h"
#include "tests/support/event_record.h"
#include "tests/support/file_holder.h"
#include "tests/support/links.h"
#include "tests/support/unseen_run.h"

using namespace testing_support;

namespace {

// The program with its events recorded in a file, under the shipped program's name, so that
// its event source is named as the shipped program's is.
constexpr char kRecordingProgram[] = "engine_setup_event_log.exe";

enum class Outcome { Done, FilesMissing, RegistryFailed, ErrorReport };

// The one event of a run that nobody could see, of its type and ID, from the program's source.
RecordedEvent OneEvent(const std::wstring& events, WORD type, DWORD id) {
  const std::vector<RecordedEvent> recorded = ReadEvents(events);
  EXPECT_EQ(recorded.size(), 1u);
  if (recorded.empty()) return {};
  const RecordedEvent& event = recorded[0];
  EXPECT_EQ(event.source, "engine_setup");
  EXPECT_EQ(event.type, type);
  EXPECT_EQ(event.id, id);
  EXPECT_EQ(event.strings.size(), 2u);
  return event;
}

}  // namespace

TEST_F(ProgramRun, WithNobodyToSeeItEveryOutcomeEndsWithAnEventInsteadOfABox) {
  ASSERT_TRUE(::CopyFileA((OwnFolder() + kRecordingProgram).c_str(), app_.PathOf(kProgram).c_str(), FALSE));
  const std::wstring events = FromAnsi(app_.PathOf("events.txt"));
  const struct {
    const char* name;
    Outcome outcome;
    DWORD exitCode;
    WORD eventType;
    DWORD eventId;                      // as the README lists them for deployment tools
    const char* volatileKey = nullptr;  // made volatile, so that no key can be made below it
  } cases[] = {
      {"done", Outcome::Done, 0, EVENTLOG_INFORMATION_TYPE, 1},
      {"files missing", Outcome::FilesMissing, 0, EVENTLOG_WARNING_TYPE, 3},
      {"a registry key that cannot be opened", Outcome::RegistryFailed, 0, EVENTLOG_WARNING_TYPE, 2, kSystemKey},
      // The keys before and after the drivers' are written: a rule of those two alone is met.
      {"the drivers' keys cannot be opened", Outcome::RegistryFailed, 0, EVENTLOG_WARNING_TYPE, 2, kDriversKey},
      {"an error that ends the run", Outcome::ErrorReport, 1, EVENTLOG_ERROR_TYPE, 100},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteRegistryTree(kVendorKey);
    ::DeleteFileW(events.c_str());
    WriteEngineFiles(app_.Path(), {}, kOldValue);
    if (c.outcome == Outcome::FilesMissing) {
      ASSERT_TRUE(::DeleteFileA(app_.PathOf("Other.btl").c_str()));
    }
    if (c.outcome == Outcome::RegistryFailed) CreateRegistryKey(c.volatileKey, true);
    std::optional<FileHolder> holder;
    if (c.outcome == Outcome::ErrorReport) holder.emplace(app_.PathOf("IDAPI32.cfg"), HoldMode::Writing);

    const UnseenRun run = RunUnseen(L"\"" + FromAnsi(app_.PathOf(kProgram)) + L"\"", FromAnsi(app_.Path()), 15000,
                                    kEventFileVariable, events);
    holder.reset();
    ASSERT_TRUE(run.finished) << "the run waited for a box that nobody can see";
    EXPECT_EQ(run.exitCode, c.exitCode);

    EXPECT_EQ(DetectionRuleHolds(app_.Path()), c.outcome == Outcome::Done) << "the detection rule";
    const RecordedEvent event = OneEvent(events, c.eventType, c.eventId);
    ASSERT_EQ(event.strings.size(), 2u);
    const std::string& caption = event.strings[0];
    const std::string& text = event.strings[1];
    switch (c.outcome) {
      case Outcome::Done:
        EXPECT_EQ(caption, kCaption);
        EXPECT_EQ(text, kSuccessText);
        EXPECT_EQ(Config(), MakeConfig(app_.Path()));
        ExpectAllValuesWritten(app_.Path());
        break;
      case Outcome::FilesMissing:
        EXPECT_EQ(caption, kCaption);
        EXPECT_EQ(text, MissingFilesText(Folder(), {"Other.btl"}));
        EXPECT_EQ(Config(), MakeConfig(kOldValue));
        EXPECT_FALSE(RegistryKeyExists(kEngineKey));
        break;
      case Outcome::RegistryFailed:
        EXPECT_EQ(caption, kCaption);
        EXPECT_EQ(text, kRegistryFailedText);
        EXPECT_EQ(Config(), MakeConfig(app_.Path()));
        ExpectValuesWritten([&](const ExpectedValue& value) { return value.key.rfind(c.volatileKey, 0) != 0; },
                            app_.Path());
        break;
      case Outcome::ErrorReport:
        EXPECT_EQ(caption, "Application Error");
        EXPECT_TRUE(std::regex_match(
            text, std::regex("Exception EInOutError in module engine_setup\\.exe at [0-9A-F]{8}\\.\nI/O error 32\\.")))
            << text;
        EXPECT_EQ(Config(), MakeConfig(kOldValue));
        EXPECT_FALSE(RegistryKeyExists(kEngineKey));
        break;
    }
    EXPECT_FALSE(app_.Exists("IDAPI32.cfg.new"));
  }
}

// Each folder notice has its event ID too. The program is named s.exe here, so that its path
// fits where the folder's longest one does not: the source stays the program's one name.
TEST_F(ProgramRun, WithNobodyToSeeItEachFolderNoticeEndsWithAnEventOfItsOwn) {
  const std::wstring base = FromAnsi(app_.Path());
  std::wstring deep = base;
  while (deep.size() < 250 - 51) deep += std::wstring(50, L'd') + L"\\";
  deep += std::wstring(250 - deep.size() - 1, L'e') + L"\\";
  const struct {
    const char* name;
    std::wstring folder;
    bool startedByUnixPath;  // Wine gives such a start a module path that is not a full one
    DWORD eventId;
    std::string (*text)(const std::string& folder);
  } cases[] = {
      // Thai letters: no ANSI code page of the tests' layouts spells them.
      {"a folder the ANSI code page cannot spell", base + L"\u0E44\u0E17\u0E22\\", false, 4, NoAnsiSpellingText},
      {"a folder whose longest path would be too long", deep, false, 5, PathTooLongText},
      {"a start by a path that is not a full one", base + L"relative\\", true, 6, NotFullPathText},
  };
  const std::wstring events = FromAnsi(app_.PathOf("events.txt"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (std::size_t at = base.size(); at < c.folder.size(); at = c.folder.find(L'\\', at) + 1) {
      const std::wstring parent = c.folder.substr(0, c.folder.find(L'\\', at) + 1);
      ::CreateDirectoryW((L"\\\\?\\" + parent).c_str(), nullptr);
    }
    ASSERT_TRUE(::CopyFileW(FromAnsi(OwnFolder() + kRecordingProgram).c_str(), (c.folder + L"s.exe").c_str(), FALSE));
    WriteEngineFiles(c.folder, {}, kOldValue);
    std::wstring start = c.folder + L"s.exe";
    std::string shown = ToUtf8(c.folder);
    if (c.startedByUnixPath) {
      const std::string unixFolder = WineUnixPath(c.folder);
      if (unixFolder.empty()) continue;  // only Wine starts a program by such a path
      start = L"\\\\?\\unix" + FromAnsi(unixFolder) + L"s.exe";
      shown = "unix" + unixFolder;
      std::replace(shown.begin(), shown.end(), '/', '\\');
      if (shown.back() != '\\') shown += '\\';
    }
    ::DeleteFileW(events.c_str());
    const UnseenRun run = RunUnseen(L"\"" + start + L"\"", c.folder, 15000, kEventFileVariable, events);
    ASSERT_TRUE(run.finished) << "the run waited for a box that nobody can see";
    EXPECT_EQ(run.exitCode, 0u);
    const RecordedEvent event = OneEvent(events, EVENTLOG_WARNING_TYPE, c.eventId);
    ASSERT_EQ(event.strings.size(), 2u);
    EXPECT_EQ(event.strings[0], kCaption);
    EXPECT_EQ(event.strings[1], c.text(shown));
    EXPECT_EQ(ReadFileBytes(c.folder + L"IDAPI32.cfg"), MakeConfig(kOldValue));
    EXPECT_FALSE(RegistryKeyExists(kEngineKey));
  }
}

// A desktop of the visible window station that is not the one on the screen, as a service may
// make for a program it starts: nobody switches to it, so the run ends at once with its event.
TEST_F(ProgramRun, OnADesktopNobodySwitchesToTheRunEndsWithItsEvent) {
  ASSERT_TRUE(::CopyFileA((OwnFolder() + kRecordingProgram).c_str(), app_.PathOf(kProgram).c_str(), FALSE));
  const std::wstring events = FromAnsi(app_.PathOf("events.txt"));
  WriteEngineFiles(app_.Path(), {}, kOldValue);
  const UnseenRun run = RunOnDesktopOfItsOwn(L"\"" + FromAnsi(app_.PathOf(kProgram)) + L"\"", FromAnsi(app_.Path()),
                                             15000, kEventFileVariable, events);
  ASSERT_TRUE(run.finished) << "the run waited for a box on a desktop that nobody sees";
  EXPECT_EQ(run.exitCode, 0u);
  const RecordedEvent event = OneEvent(events, EVENTLOG_INFORMATION_TYPE, 1);
  ASSERT_EQ(event.strings.size(), 2u);
  EXPECT_EQ(event.strings[1], kSuccessText);
  EXPECT_TRUE(DetectionRuleHolds(app_.Path()));
}
