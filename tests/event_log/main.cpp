// The setup program with its Application events recorded in the file that ENGINE_TEST_EVENT_FILE
// names: Wine's ReportEventW writes no log that a test could read back.
#include <windows.h>

#include "app/entry.h"
#include "tests/support/event_recording.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const testing_support::EventRecording events;
  return app::RunProgram();
}
