// A bound on how long a test may take, which fails it with a message of its own: a patch that
// retried forever would otherwise hang outside CTest, and show only as CTest's time-out in it.
#pragma once

#include <windows.h>

#include <string>

namespace testing_support {

// The bound of a test that hangs: well past what the slowest one takes on a machine loaded by a
// full run (about 100 s), and before CTest's own time-out of 300 s, so that the message seen is
// this one, naming what did not end.
constexpr DWORD kTestTimeLimitMs = 240000;

// The bound of a test of the replace, where a replace that retried forever is the hang to catch:
// each replace waits about a second at the most, and the slowest such test takes 3 s (10 s on a
// machine loaded by a full run), so that a replace that never gives up fails its test in
// seconds, not minutes.
constexpr DWORD kReplaceTestTimeLimitMs = 30000;

class TimeLimit {
 public:
  // Ends the test program with a message naming what did not end, and the windows the program
  // had, unless destroyed first.
  TimeLimit(DWORD milliseconds, std::string what);
  ~TimeLimit();
  TimeLimit(const TimeLimit&) = delete;
  TimeLimit& operator=(const TimeLimit&) = delete;

 private:
  static DWORD WINAPI Watch(void* self);

  DWORD milliseconds_;
  std::string what_;
  HANDLE done_;
  HANDLE thread_;
};

}  // namespace testing_support
