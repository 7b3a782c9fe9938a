// Runs a program where nobody can see it: on a window station of its own, as deployment tools run
// installers as SYSTEM in session 0, or on a desktop nobody switches to. Whatever box it shows,
// nobody can answer.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

struct UnseenRun {
  bool finished = false;  // false when it was still running after the time-out, and was ended
  DWORD exitCode = 0;
  std::string errorOutput;  // what it wrote to its standard output and error, as bytes
};

// Starts commandLine in workingDirectory, with the variable name set to value in its environment
// when a name is given, and its output caught, and waits up to timeoutMs for it to end.
UnseenRun RunUnseen(const std::wstring& commandLine, const std::wstring& workingDirectory, DWORD timeoutMs,
                    const std::wstring& name = {}, const std::wstring& value = {});

// The same on a desktop of its own on this process's window station, which is visible: a desktop
// that nobody switches to, as a service may make one for a program it starts.
UnseenRun RunOnDesktopOfItsOwn(const std::wstring& commandLine, const std::wstring& workingDirectory, DWORD timeoutMs,
                               const std::wstring& name, const std::wstring& value);

}  // namespace testing_support
