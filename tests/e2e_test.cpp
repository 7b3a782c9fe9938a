// The built program run from scratch folders as a user would run it: its message box read back
// from the screen, its exit status, the configuration file and the registry afterwards.
#include <algorithm>
#include <optional>
#include <regex>
#include <string>

#include "tests/program_run.h"
#include "tests/support/file_holder.h"

using namespace std::string_literals;
using namespace testing_support;

// Fills a folder with engine files whose configuration holds kOldValue, runs the built program
// there and compares what it leaves behind. The run returns the exit code and the boxes seen; the
// configuration and the registry are read after that. Absent files stop the program before it
// writes, the configuration is patched next and the registry comes last, so an error while
// patching leaves the registry untouched. Exit code 0 goes with success and with warnings, 1 with
// the error report.
TEST_F(ProgramRun, CompleteFolderIsConfigured) {
  WriteEngineFiles(app_.Path(), {}, kOldValue);
  const std::string before = Config();
  const RunResult result = Run();
  ExpectSuccess(result);
  EXPECT_EQ(Config(), MakeConfig(app_.Path())) << "only the value may change";
  // Swapping the value changes the length by the difference alone: a 10-byte value replaced by a
  // 34-byte path makes the file 24 bytes longer.
  EXPECT_EQ(Config().size(), before.size() - std::string(kOldValue).size() + app_.Path().size());
}

TEST_F(ProgramRun, MissingFilesAreNamedInTableOrderAndNothingIsTouched) {
  const struct {
    const char* name;
    std::vector<std::string> missing;  // in any order
  } cases[] = {
      {"one", {"IDPdx32.dll"}},
      {"several", {"Other.btl", "Charset.cvb", "IDSQL32.dll"}},
      {"first and last", {"Other.btl", "Bantam.dll"}},
      {"all nine", kRequiredFiles},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case gets a new folder, so files written for one case cannot fill the gaps of the next.
    ScratchDir folder;
    ASSERT_TRUE(::CopyFileA(app_.PathOf(kProgram).c_str(), folder.PathOf(kProgram).c_str(), FALSE));
    WriteEngineFiles(folder.Path(), c.missing, kOldValue);
    std::vector<std::string> named;
    // Walking kRequiredFiles instead of c.missing gives table order: "several" lists Other.btl
    // first, yet the box must name the files as the table ranks them.
    std::copy_if(kRequiredFiles.begin(), kRequiredFiles.end(), std::back_inserter(named), [&](const std::string& f) {
      return std::find(c.missing.begin(), c.missing.end(), f) != c.missing.end();
    });
    const RunResult result = RunAndAnswer("\"" + folder.PathOf(kProgram) + "\"", folder.Path());
    EXPECT_EQ(result.exitCode, 0u);
    ExpectOneBox(result, MissingFilesText(CodePageToUtf8(folder.Path(), CP_ACP), named), BoxIcon::Warning);
    if (folder.Exists("IDAPI32.cfg")) {
      EXPECT_EQ(folder.Read("IDAPI32.cfg"), MakeConfig(kOldValue));
    }
    EXPECT_FALSE(folder.Exists("IDAPI32.cfg.new"));
    EXPECT_FALSE(RegistryKeyExists(kEngineKey));
  }
}

TEST_F(ProgramRun, ArgumentsChangeNothing) {
  WriteEngineFiles(app_.Path(), {}, kOldValue);
  ExpectSuccess(Run("/S --folder=D:\\elsewhere \"IDAPI32.cfg\""));
}

TEST_F(ProgramRun, TheWorkingDirectoryPlaysNoPart) {
  ScratchDir elsewhere;
  WriteEngineFiles(elsewhere.Path(), {}, kOldValue);
  // The program's folder lacks everything; a complete folder as working directory must not help.
  const RunResult missing = Run("", elsewhere.Path());
  ExpectOneBox(missing, MissingFilesText(Folder(), kRequiredFiles), BoxIcon::Warning);
  EXPECT_EQ(elsewhere.Read("IDAPI32.cfg"), MakeConfig(kOldValue));

  // And a complete program folder works from an empty working directory.
  ScratchDir empty;
  // Filled only now, because the first run needed a program folder without engine files.
  WriteEngineFiles(app_.Path(), {}, kOldValue);
  ExpectSuccess(Run("", empty.Path()));
  EXPECT_EQ(elsewhere.Read("IDAPI32.cfg"), MakeConfig(kOldValue));
}

TEST_F(ProgramRun, ConfigurationWithoutTheEntryIsLeftAloneAndTheRegistryStillWritten) {
  WriteEngineFiles(app_.Path());
  // The literal is cut before ancyrr and C: because a and C are hex digits: uncut, \x00a would
  // become the one byte 0x0A. The s suffix keeps the zero bytes. NET DIR stands behind a line feed
  // here, not behind 03 00 as in the TooShort case below, so the name alone must not count as the
  // entry.
  const std::string other =
      "\x03\x00LANGDRIVER\0\x01\x00"
      "ancyrr\0\nNET DIR\0\x01\x00"
      "C:\\\0"s;
  app_.Write("IDAPI32.cfg", other);
  const RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0u);
  ExpectOneBox(result, kSuccessText, BoxIcon::Information);
  EXPECT_EQ(Config(), other);
  ExpectAllValuesWritten(app_.Path());
}

TEST_F(ProgramRun, ALaterKeyThatCannotBeCreatedGivesTheWarningAndTheOtherGroups) {
  WriteEngineFiles(app_.Path(), {}, kOldValue);
  CreateRegistryKey(kSystemKey, true);  // its non-volatile children cannot be created
  const RunResult result = Run();
  EXPECT_EQ(result.exitCode, 0u);
  ExpectOneBox(result, kRegistryFailedText, BoxIcon::Warning);
  // One refused key must not stop the rest: the filter leaves out just the values under
  // kSystemInitKey.
  ExpectValuesWritten([](const ExpectedValue& value) { return value.key != kSystemInitKey; }, app_.Path());
  EXPECT_EQ(NetDirValue(Config()), app_.Path()) << "the patch ran before the registry step";
}

TEST_F(ProgramRun, ErrorsEndTheRunThroughTheErrorReport) {
  enum class Fault { HeldForWriting, HeldForReading, TooShort, HeldOpen, CopyCannotBeCreated };
  const struct {
    const char* name;
    Fault fault;
    const char* errorClass;
    // Literal dots are escaped, and .* stands for the folder, whose backslashes a regex would read
    // as escapes.
    std::string message;  // a pattern of the report's second line
  } cases[] = {
      {"held open for writing", Fault::HeldForWriting, "EInOutError", "I/O error 32\\."},
      {"held open for reading", Fault::HeldForReading, "EFOpenError", "Cannot open file .*IDAPI32\\.cfg\\."},
      {"too short after the name", Fault::TooShort, "EReadError", "Stream read error\\."},
      {"held open, so it cannot be replaced", Fault::HeldOpen, "EFReplaceError",
       "Cannot replace file .*IDAPI32\\.cfg with its patched copy \\(system error 5\\)\\."},
      {"the copy cannot be created", Fault::CopyCannotBeCreated, "EFCreateError",
       "Cannot create file .*IDAPI32\\.cfg\\.new\\."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    DeleteRegistryTree(kVendorKey);
    RemoveTree(app_.PathOf("IDAPI32.cfg.new"));
    WriteEngineFiles(app_.Path(), {}, kOldValue);
    // The file ends with the zero byte behind the name, so a read of what should follow finds
    // nothing.
    if (c.fault == Fault::TooShort) app_.Write("IDAPI32.cfg", "\x03\x00NET DIR\0"s);
    // Read after the short file is written and before a holder opens it, since a holder may block
    // this read too.
    const std::string before = Config();
    const std::string cfg = app_.PathOf("IDAPI32.cfg");
    std::optional<FileHolder> holder;
    if (c.fault == Fault::HeldForWriting) {
      holder.emplace(cfg, HoldMode::Writing);
    } else if (c.fault == Fault::HeldForReading) {
      holder.emplace(cfg, HoldMode::Reading);
    } else if (c.fault == Fault::HeldOpen) {
      // Reading only attributes, as a file manager might: the file opens exclusively, but
      // cannot be replaced while the handle lives.
      holder.emplace(cfg, HoldMode::AttributesOnly);
    } else if (c.fault == Fault::CopyCannotBeCreated) {
      // A directory of that name keeps a file from being created there.
      app_.MakeDir("IDAPI32.cfg.new");
    }
    // While the report is on the screen, the program must hold the file no longer.
    bool releasedBeforeReport = false;
    const RunResult result = Run("", "", [&](HWND, const MessageBoxInfo&) {
      // With share mode 0 this open fails while another handle has the file open for reading or
      // writing; a handle for attributes alone does not count.
      const rtl::FileHandle probe(
          ::CreateFileA(cfg.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
      releasedBeforeReport = static_cast<bool>(probe);
    });
    holder.reset();
    // In these two cases the test's own handle would make the probe fail, whatever the program
    // did.
    if (c.fault != Fault::HeldForWriting && c.fault != Fault::HeldForReading) {
      EXPECT_TRUE(releasedBeforeReport) << "clean-up must run before the report is shown";
    }

    EXPECT_EQ(result.exitCode, 1u);
    ASSERT_EQ(result.boxes.size(), 1u);
    EXPECT_EQ(result.boxes[0].caption, "Application Error");
    EXPECT_EQ(result.boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(result.boxes[0].buttons, OkButton());
    const std::regex report("Exception " + std::string(c.errorClass) +
                            " in module engine_setup\\.exe at [0-9A-F]{8}\\.\n" + c.message);
    EXPECT_TRUE(std::regex_match(result.boxes[0].text, report)) << result.boxes[0].text;
    EXPECT_EQ(Config(), before) << "the old file stays in force";
    EXPECT_FALSE(RegistryKeyExists(kEngineKey)) << "the registry step must not run";
  }
}
