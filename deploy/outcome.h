// How a deployment ends: its exit status, one line on the error output for each thing worth
// saying, and one Application event that tells the outcome where nobody reads the output.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace deploy {

// The exit statuses, one an outcome, for a deployment tool's rules.
enum class DeployStatus : DWORD {
  SetUp = 0,          // the four detection values name the folder
  Usage = 2,          // no folder, more than one, or one that is not a full path: nothing touched
  FolderOrCopy = 3,   // the folder cannot serve, cannot be made, or a file cannot be put into it
  FilesMissing = 4,   // a file is in neither the package nor the folder: the setup was not run
  ErrorReport = 5,    // the setup program ended with its error report
  NotRegistered = 6,  // the setup ran, and the registry does not name the folder
  SetupNotRun = 7,    // the setup program could not be started, or ended in a way it never does
};

// Each outcome's event has an ID of its own, beside the setup program's 1 to 6 and 100.
constexpr DWORD EventIdOf(DeployStatus status) {
  return 200 + static_cast<DWORD>(status);
}

// pattern with each "{}" replaced by the next of values.
std::wstring Fill(std::wstring_view pattern, std::initializer_list<std::wstring_view> values);

// The system's text for an error code, with the code.
std::wstring SystemMessage(DWORD error);

struct Outcome {
  DeployStatus status;
  std::wstring line;  // what happened, for the error output (unless set up) and the event
};

class Report {
 public:
  // A line written at once, and kept for the event: the run goes on.
  void Warn(const std::wstring& line);
  // Writes the outcome's line (to the error output unless set up) and its one event; gives the
  // exit status.
  int End(const Outcome& outcome);

 private:
  std::vector<std::wstring> warnings_;
};

}  // namespace deploy
