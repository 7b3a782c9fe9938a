// Message box read-back: window search, control texts, and icon recognition by colour.
#include "tests/support/message_box.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>

#include "tests/support/text.h"

namespace testing_support {
namespace {

struct Search {
  DWORD pid;
  HWND found;
};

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
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int got = ::GetWindowTextW(window, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(got));
  return ToUtf8(text);
}

std::vector<HWND> Children(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = ::GetWindow(parent, GW_CHILD); child != nullptr; child = ::GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

bool IsIconStatic(HWND window) {
  return ClassOf(window) == "Static" && (::GetWindowLongW(window, GWL_STYLE) & SS_TYPEMASK) == SS_ICON;
}

struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<RGBQUAD> data;
};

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
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = pixels.width;
  info.bmiHeader.biHeight = -pixels.height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  pixels.data.resize(static_cast<std::size_t>(pixels.width) * pixels.height);
  ::GetDIBits(memory, bitmap, 0, pixels.height, pixels.data.data(), &info, DIB_RGB_COLORS);
  ::DeleteObject(bitmap);
  ::DeleteDC(memory);
  ::ReleaseDC(nullptr, source);
  return pixels;
}

// The system's message box icons differ by their dominant colour: amber for a warning, blue
// for information, red for an error. Grey, black and white pixels say nothing.
BoxIcon Classify(const Pixels& pixels) {
  int amber = 0, blue = 0, red = 0;
  for (const RGBQUAD& p : pixels.data) {
    const int r = p.rgbRed, g = p.rgbGreen, b = p.rgbBlue;
    if (r > 180 && g >= 100 && g < 230 && b < 100) ++amber;
    if (b > 120 && b > r + 40 && b > g + 10) ++blue;
    if (r > 150 && g < 90 && b < 90) ++red;
  }
  constexpr int kEnough = 20;
  if (amber < kEnough && blue < kEnough && red < kEnough) return BoxIcon::None;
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

HWND FindMessageBox(DWORD pid) {
  Search search{pid, nullptr};
  ::EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

MessageBoxInfo ReadMessageBox(HWND box, DWORD timeoutMs) {
  MessageBoxInfo info;
  info.caption = TextOf(box);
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
  const DWORD start = ::GetTickCount();
  do {
    info.icon = Classify(Capture(iconControl, false));
    if (info.icon != BoxIcon::None) break;
    ::Sleep(20);
  } while (::GetTickCount() - start < timeoutMs);
  if (info.icon == BoxIcon::None) info.icon = BoxIcon::Unknown;  // an icon control that shows nothing known
  return info;
}

void PressOk(HWND box) {
  HWND button = ::GetDlgItem(box, IDOK);
  ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

namespace {

std::uint32_t Crc32(const std::string& bytes, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  crc = ~crc;
  for (const unsigned char b : bytes) crc = table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
          static_cast<char>(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data + BigEndian(Crc32(type + data));
}

// A zlib stream of stored (uncompressed) blocks: the pictures are small, and no library is needed.
std::string StoredZlib(const std::string& raw) {
  std::string out = "\x78\x01";
  std::uint32_t a = 1, b = 0;
  for (const unsigned char c : raw) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  std::size_t offset = 0;
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - offset, 65535);
    const bool last = offset + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  return out + BigEndian((b << 16) | a);
}

}  // namespace

bool SaveWindowPng(HWND window, const std::string& path) {
  const Pixels pixels = Capture(window, true);
  if (pixels.data.empty()) return false;
  std::string raw;
  raw.reserve(static_cast<std::size_t>(pixels.width * 3 + 1) * pixels.height);
  for (int y = 0; y < pixels.height; ++y) {
    raw += '\0';  // no filter
    for (int x = 0; x < pixels.width; ++x) {
      const RGBQUAD& p = pixels.data[static_cast<std::size_t>(y) * pixels.width + x];
      raw += static_cast<char>(p.rgbRed);
      raw += static_cast<char>(p.rgbGreen);
      raw += static_cast<char>(p.rgbBlue);
    }
  }
  const std::string header = BigEndian(static_cast<std::uint32_t>(pixels.width)) +
                             BigEndian(static_cast<std::uint32_t>(pixels.height)) + std::string("\x08\x02\0\0\0", 5);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "\x89PNG\r\n\x1A\n" << Chunk("IHDR", header) << Chunk("IDAT", StoredZlib(raw)) << Chunk("IEND", "");
  return static_cast<bool>(out);
}

}  // namespace testing_support
