// The smallest GUI program that shows one message box: the yardstick for a whole run's time.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  ::MessageBoxW(nullptr, L"Done.", L"No-op", MB_OK | MB_ICONINFORMATION);
  return 0;
}
