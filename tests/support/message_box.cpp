// Message box read-back: window search, control texts, and icon recognition by colour.
#include "tests/support/message_box.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tests/support/png.h"
#include "tests/support/text.h"

namespace testing_support {
namespace {

// Finds another process's message box, reads what it shows, presses its OK button and saves its
// picture. A test gets the window from FindMessageBox by process id and hands it to the other
// functions. Caption, buttons and text come from the window and its child controls, but the icon
// is judged from screen pixels: Capture copies them and Classify counts colours. SaveWindowPng
// uses the same Capture for the whole window, so both need the box to be visible on the screen.
struct Search {
  DWORD pid;
  HWND found;
};

// Accepts a visible window of the wanted process whose class is #32770, the system's dialog class.
// Returning FALSE ends the enumeration, so the first match is kept.
BOOL CALLBACK MatchTopLevel(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<Search*>(param);
  DWORD owner = 0;
  ::GetWindowThreadProcessId(window, &owner);
  char className[64] = {};
  ::GetClassNameA(window, className, sizeof className);
  if (owner == search.pid && std::string(className) == "#32770" && ::IsWindowVisible(window)) {
    search.found = window;
    return FALSE;
  }
  return TRUE;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  ::GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TextOf(HWND window) {
  const int length = ::GetWindowTextLengthW(window);
  // One extra character leaves room for the terminating NUL; the resize below cuts the text to
  // what was really copied.
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got));
  return ToUtf8(text);
}

// Lists direct children only, in the window manager's sibling order.
std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

bool IsIconStatic(HWND window) {
  // The control type is a value in the low style bits, not a flag, so it is masked out before
  // comparing.
  return ClassOf(window) == "Static" && (::GetWindowLongW(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<RGBQUAD> data;
};

// The layout of a picture of 32-bit pixels, top row first.
BITMAPINFO TopDownBgra(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

// Reads the window's pixels off the screen: a window of another process cannot be read
// through its own device context under Wine, the screen can.
Pixels Capture(HWND window, bool wholeWindow) {
  RECT rect{};
  if (wholeWindow) {
    ::GetWindowRect(window, &rect);
  } else {
    ::GetClientRect(window, &rect);
    ::MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&rect), 2);
  }
  Pixels pixels;
  pixels.width = rect.right - rect.left;
  pixels.height = rect.bottom - rect.top;
  if (pixels.width <= 0 || pixels.height <= 0) return pixels;
  HDC source = ::GetDC(nullptr);
  HDC memory = ::CreateCompatibleDC(source);
  HBITMAP bitmap = ::CreateCompatibleBitmap(source, pixels.width, pixels.height);
  HGDIOBJ old = ::SelectObject(memory, bitmap);
  ::BitBlt(memory, 0, 0, pixels.width, pixels.height, source, rect.left, rect.top, SRCCOPY);
  ::SelectObject(memory, old);
  BITMAPINFO info = TopDownBgra(pixels.width, pixels.height);
  pixels.data.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
  ::GetDIBits(memory, bitmap, 0, pixels.height, pixels.data.data(), &info, DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, source);
  return pixels;
}

// The icon a box of this very process shows, drawn into memory from the handle its control holds.
// Not read off the screen: under Wine that is an X request made holding the X connection's lock,
// and when an X error reaches the box's thread meanwhile (itself busy with a request on the same
// connection, as when it sets its cursor), libX11 makes that thread wait for the lock while this
// one waits for its reply through that thread: both wait forever, the box half set up (seen with
// Wine 8.0 and libX11 1.8.4; cmake/wine-session.sh). Another process has its own connection.
Pixels DrawnIcon(HWND iconControl) {
  Pixels pixels;
  const auto icon = reinterpret_cast<HICON>(::SendMessageW(iconControl, STM_GETICON, 0, 0));
  if (icon == nullptr) return pixels;
  pixels.width = ::GetSystemMetrics(SM_CXICON);
  pixels.height = ::GetSystemMetrics(SM_CYICON);
  BITMAPINFO info = TopDownBgra(pixels.width, pixels.height);
  void* bits = nullptr;
  HDC memory = ::CreateCompatibleDC(nullptr);
  HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap != nullptr) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::DrawIconEx(memory, 0, 0, icon, pixels.width, pixels.height, 0, nullptr, DI_NORMAL);
    ::GdiFlush();
    const auto* first = static_cast<const RGBQUAD*>(bits);
    pixels.data.assign(first, first + static_cast<std::size_t>(pixels.width) * pixels.height);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
  }
  ::DeleteDC(memory);
  return pixels;
}

// The system's message box icons differ by their dominant colour: amber for a warning, blue
// for information, red for an error. Grey, black and white pixels say nothing.
BoxIcon Classify(const Pixels& pixels) {
  // The three tests exclude each other, so a pixel counts once at most. For example, (255, 200, 0)
  // is amber, (0, 100, 200) is blue and (200, 30, 30) is red, while grey (128, 128, 128) passes
  // none.
  int amber = 0, blue = 0, red = 0;
  for (const RGBQUAD& p : pixels.data) {
    const int r = p.rgbRed, g = p.rgbGreen, b = p.rgbBlue;
    if (r > 180 && g >= 100 && g < 230 && b < 100) ++amber;
    if (b > 120 && b > r + 40 && b > g + 10) ++blue;
    if (r > 150 && g < 90 && b < 90) ++red;
  }
  // Fewer than 20 pixels of every colour count as no icon, so a few stray ones decide nothing.
  constexpr int kEnough = 20;
  if (amber < kEnough && blue < kEnough && red < kEnough) return BoxIcon::None;
  // The largest count wins, and a tie goes to the earlier test: 30 amber and 30 blue give Warning.
  if (amber >= blue && amber >= red) return BoxIcon::Warning;
  if (blue >= red) return BoxIcon::Information;
  return BoxIcon::Error;
}

}  // namespace

const char* IconName(BoxIcon icon) {
  switch (icon) {
    case BoxIcon::None: return "none";
    case BoxIcon::Warning: return "warning";
    case BoxIcon::Information: return "information";
    case BoxIcon::Error: return "error";
    case BoxIcon::Unknown: break;
  }
  return "unknown";
}

// Gives null when no window matches, for instance because the box is not up yet, so a caller can
// ask again.
HWND FindMessageBox(DWORD pid) {
  Search search{pid, nullptr};
  ::EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

MessageBoxInfo ReadMessageBox(HWND box, DWORD timeoutMs) {
  MessageBoxInfo info;
  info.caption = TextOf(box);
  ::GetWindowRect(box, &info.frame);
  HWND iconControl = nullptr;
  for (HWND child : Children(box)) {
    const std::string className = ClassOf(child);
    if (className == "Button") {
      info.buttons.push_back(TextOf(child));
    } else if (IsIconStatic(child)) {
      iconControl = child;
    } else if (className == "Static" && ::IsWindowVisible(child)) {
      const std::string text = TextOf(child);
      if (!text.empty()) info.text = text;
    }
  }
  if (iconControl == nullptr) return info;
  DWORD owner = 0;
  ::GetWindowThreadProcessId(box, &owner);
  const bool ownProcess = owner == ::GetCurrentProcessId();
  const DWORD start = ::GetTickCount();
  do {
    info.icon = Classify(ownProcess ? DrawnIcon(iconControl) : Capture(iconControl, false));
    if (info.icon != BoxIcon::None) break;
    ::Sleep(20);
  } while (::GetTickCount() - start < timeoutMs);
  if (info.icon == BoxIcon::None) info.icon = BoxIcon::Unknown;  // an icon control that shows nothing known
  return info;
}

// Sends the box the notification a click on OK would cause. It is posted, so the call returns
// without waiting for the box to close.
void PressOk(HWND box) {
  HWND button = ::GetDlgItem(box, IDOK);
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

bool SaveWindowPng(HWND window, const std::string& path) {
  const Pixels pixels = Capture(window, true);
  if (pixels.data.empty()) return false;
  std::string rgb;
  rgb.reserve(static_cast<std::size_t>(pixels.width * 3) * pixels.height);
  // Windows stores a pixel as blue, green, red and a spare byte; the picture gets three bytes, red
  // first.
  for (const RGBQUAD& p : pixels.data) {
    rgb += static_cast<char>(p.rgbRed);
    rgb += static_cast<char>(p.rgbGreen);
    rgb += static_cast<char>(p.rgbBlue);
  }
  return WritePng(path, pixels.width, pixels.height, rgb);
}

}  // namespace testing_support
