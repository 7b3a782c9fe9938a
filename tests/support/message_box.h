// Finds another program's (or this one's) message box, reads it back and answers it.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace testing_support {

enum class BoxIcon { None, Warning, Information, Error, Unknown };

const char* IconName(BoxIcon icon);

struct MessageBoxInfo {
  std::string caption;  // UTF-8
  std::string text;     // UTF-8
  BoxIcon icon = BoxIcon::None;
  std::vector<std::string> buttons;  // button texts, in window order
  RECT frame{};                      // the window, frame included, on the screen
};

// The visible dialog-class window of process pid, if it has one.
HWND FindMessageBox(DWORD pid);

// Reads caption, text, buttons and (by its pixels: off the screen, or drawn from its handle for
// a box of this process) the icon; waits up to timeoutMs for the icon to be painted.
MessageBoxInfo ReadMessageBox(HWND box, DWORD timeoutMs = 3000);

// Presses the box's OK button.
void PressOk(HWND box);

// Saves the window's pixels, frame included, as a PNG picture.
bool SaveWindowPng(HWND window, const std::string& path);

}  // namespace testing_support
