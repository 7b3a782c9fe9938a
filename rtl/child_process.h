// Running another program to its end, by its full path alone: no search path, and nothing of
// this process's handles passed on.
#pragma once

#include <windows.h>

#include <string>

namespace rtl {

struct ProcessEnd {
  bool started = false;
  DWORD error = 0;     // the system's error code when it did not start
  DWORD exitCode = 0;  // its exit status when it did
};

// Starts program (a full path) with its path as the whole command line, in workingDirectory,
// and waits for its end however long it takes.
ProcessEnd RunToItsEnd(const std::wstring& program, const std::wstring& workingDirectory) noexcept;

}  // namespace rtl
