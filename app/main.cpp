// Windows GUI entry point; arguments and the show command are not used.
#include <windows.h>

#include "app/entry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return app::RunProgram();
}
