// RunAndAnswer and BoxAnswerer over the message box read-back.
#include "tests/support/box_answerer.h"

#include <psapi.h>

#include <algorithm>

#include "rtl/handles.h"
#include "tests/support/kernel_handle.h"
#include "tests/support/text.h"

namespace testing_support {
namespace {

constexpr DWORD kPollMs = 10;

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency{};
  ::QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

void CloseAndWait(HWND box) {
  PressOk(box);
  for (int i = 0; i < 500 && ::IsWindow(box); ++i) ::Sleep(kPollMs);
}

}  // namespace

RunResult RunAndAnswer(const std::string& commandLine, const std::string& workingDirectory, DWORD timeoutMs,
                       const BoxObserver& observe) {
  return RunAndAnswer(FromAnsi(commandLine), FromAnsi(workingDirectory), timeoutMs, observe);
}

RunResult RunAndAnswer(const std::wstring& commandLine, const std::wstring& workingDirectory, DWORD timeoutMs,
                       const BoxObserver& observe) {
  RunResult result;
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring line = commandLine;
  LARGE_INTEGER started{};
  ::QueryPerformanceCounter(&started);
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        workingDirectory.empty() ? nullptr : workingDirectory.c_str(), &startup, &info)) {
    result.exitCode = ::GetLastError();
    return result;
  }
  result.started = true;
  const KernelHandle process(info.hProcess);
  const KernelHandle thread(info.hThread);
  const DWORD start = ::GetTickCount();
  // Sampled while the program lives: an ended process no longer reports its figures under Wine.
  const auto samplePeak = [&] {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (::GetProcessMemoryInfo(process.Get(), &counters, sizeof counters)) {
      result.peakMemory = std::max<std::uint64_t>(result.peakMemory, counters.PeakWorkingSetSize);
    }
  };
  while (::WaitForSingleObject(process.Get(), kPollMs) == WAIT_TIMEOUT) {
    samplePeak();
    if (::GetTickCount() - start > timeoutMs) {
      ::TerminateProcess(process.Get(), 0xDEAD);
      ::WaitForSingleObject(process.Get(), 5000);
      return result;
    }
    if (HWND box = FindMessageBox(info.dwProcessId)) {
      result.boxes.push_back(ReadMessageBox(box));
      if (observe) observe(box, result.boxes.back());
      CloseAndWait(box);
    }
  }
  LARGE_INTEGER ended{};
  ::QueryPerformanceCounter(&ended);
  result.elapsedMs = Milliseconds(started, ended);
  result.finished = true;
  ::GetExitCodeProcess(process.Get(), &result.exitCode);
  return result;
}

BoxAnswerer::BoxAnswerer() : thread_([this] { Run(); }) {}

BoxAnswerer::~BoxAnswerer() {
  stop_ = true;
  thread_.join();
}

std::vector<MessageBoxInfo> BoxAnswerer::Boxes() {
  const std::lock_guard lock(mutex_);
  return boxes_;
}

void BoxAnswerer::Run() {
  const DWORD pid = ::GetCurrentProcessId();
  while (!stop_) {
    if (HWND box = FindMessageBox(pid)) {
      MessageBoxInfo info = ReadMessageBox(box);
      {
        // Recorded before the box closes: the code that showed it reads the record next.
        const std::lock_guard lock(mutex_);
        boxes_.push_back(std::move(info));
      }
      CloseAndWait(box);
    }
    ::Sleep(kPollMs);
  }
}

}  // namespace testing_support
