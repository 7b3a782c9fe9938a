// Starts GoogleTest's thread watcher when a test program starts, and waits until it runs.
//
// On Windows, GoogleTest starts a thread the first time a thread of the program uses one of its
// thread-local values (a SCOPED_TRACE, a failed assertion), to clean them up when that thread
// ends, and does not wait for it to run. In a short program that first use can come a few
// milliseconds before the end, and under Wine the end then overtakes the new thread while it is
// still being set up: Wine's handler of the signal that ends it faults, and the host's SIGSEGV
// kills the program after all its tests have passed (cmake/wine-session.sh). Started here, the
// watcher is running long before the end.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

constexpr DWORD kWaitForTheWatcherMs = 5000;

std::atomic<unsigned> threadsRunning{0};

// The loader calls this on every new thread, once the system has set the thread up and before
// the thread's own code runs.
void NTAPI CountThread(PVOID, DWORD reason, PVOID) {
  if (reason == DLL_THREAD_ATTACH) ++threadsRunning;
}

class WatcherRunning : public testing::Environment {
 public:
  void SetUp() override {
    const unsigned before = threadsRunning;
    { SCOPED_TRACE("GoogleTest starts its watcher for this thread"); }
    for (DWORD waited = 0; threadsRunning == before && waited < kWaitForTheWatcherMs; ++waited) ::Sleep(1);
  }
};

const testing::Environment* const kWatcherRunning = testing::AddGlobalTestEnvironment(new WatcherRunning);

}  // namespace

// A callback of the program's TLS directory, which the C run-time library lays out from these sections.
extern "C" __attribute__((section(".CRT$XLF"), used)) const PIMAGE_TLS_CALLBACK kCountThread = CountThread;
