// Runs a program and answers its message boxes, or answers those of this very process.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/message_box.h"

namespace testing_support {

struct RunResult {
  bool started = false;   // false when the program could not be started (exitCode is then the error)
  bool finished = false;  // false when the program had to be killed after the time-out
  DWORD exitCode = 0;
  std::vector<MessageBoxInfo> boxes;
  double elapsedMs = 0;          // from start to exit
  std::uint64_t peakMemory = 0;  // peak working set, bytes
};

// Called with each box after it is read and before it is answered.
using BoxObserver = std::function<void(HWND box, const MessageBoxInfo& info)>;

// Starts commandLine (program path first, quoted as needed) in workingDirectory, answers each
// message box it shows, and waits for it to end.
RunResult RunAndAnswer(const std::string& commandLine, const std::string& workingDirectory, DWORD timeoutMs = 30000,
                       const BoxObserver& observe = {});
RunResult RunAndAnswer(const std::wstring& commandLine, const std::wstring& workingDirectory, DWORD timeoutMs = 30000,
                       const BoxObserver& observe = {});

// Answers, on a thread of its own, every message box this process shows while it lives.
class BoxAnswerer {
 public:
  BoxAnswerer();
  ~BoxAnswerer();
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;

  // The boxes answered so far.
  std::vector<MessageBoxInfo> Boxes();

 private:
  void Run();

  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::vector<MessageBoxInfo> boxes_;
  std::thread thread_;
};

}  // namespace testing_support
