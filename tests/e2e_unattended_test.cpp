// The built program run where nobody can see its box, as deployment tools run it (as SYSTEM, in
// session 0): every outcome must end the run at once, with its exit status, its work done as in
// an interactive run, and the box's text in one Application event of the box's kind.
#include <optional>
#include <regex>
#include <string>

#include "tests/program_run.h"
#include "tests/support/event_record.h"
#include "tests/support/file_holder.h"
#include "tests/support/unseen_run.h"

using namespace testing_support;

namespace {

// The program with its events recorded in a file, under the shipped program's name, so that
// its event source is named as the shipped program's is.
constexpr char kRecordingProgram[] = "engine_setup_event_log.exe";

enum class Outcome { Done, FilesMissing, RegistryFailed, ErrorReport };

}  // namespace

TEST_F(ProgramRun, WithNobodyToSeeItEveryOutcomeEndsWithAnEventInsteadOfABox) {
  ASSERT_TRUE(::CopyFileA((OwnFolder() + kRecordingProgram).c_str(), app_.PathOf(kProgram).c_str(), FALSE));
  const std::wstring events = FromAnsi(app_.PathOf("events.txt"));
  const struct {
    const char* name;
    Outcome outcome;
    DWORD exitCode;
    WORD eventType;
  } cases[] = {
      {"done", Outcome::Done, 0, EVENTLOG_INFORMATION_TYPE},
      {"files missing", Outcome::FilesMissing, 0, EVENTLOG_WARNING_TYPE},
      {"a registry key that cannot be opened", Outcome::RegistryFailed, 0, EVENTLOG_WARNING_TYPE},
      {"an error that ends the run", Outcome::ErrorReport, 1, EVENTLOG_ERROR_TYPE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteRegistryTree(kVendorKey);
    ::DeleteFileW(events.c_str());
    WriteEngineFiles(app_.Path(), {}, kOldValue);
    if (c.outcome == Outcome::FilesMissing) {
      ASSERT_TRUE(::DeleteFileA(app_.PathOf("Other.btl").c_str()));
    }
    if (c.outcome == Outcome::RegistryFailed) CreateRegistryKey(kSystemKey, true);
    std::optional<FileHolder> holder;
    if (c.outcome == Outcome::ErrorReport) holder.emplace(app_.PathOf("IDAPI32.cfg"), HoldMode::Writing);

    const UnseenRun run = RunUnseen(L"\"" + FromAnsi(app_.PathOf(kProgram)) + L"\"", FromAnsi(app_.Path()), 15000,
                                    kEventFileVariable, events);
    holder.reset();
    ASSERT_TRUE(run.finished) << "the run waited for a box that nobody can see";
    EXPECT_EQ(run.exitCode, c.exitCode);

    const std::vector<RecordedEvent> recorded = ReadEvents(events);
    ASSERT_EQ(recorded.size(), 1u);
    const RecordedEvent& event = recorded[0];
    EXPECT_EQ(event.source, "engine_setup");
    EXPECT_EQ(event.type, c.eventType);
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
        ExpectValuesWritten([](const ExpectedValue& value) { return value.key != kSystemInitKey; }, app_.Path());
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
