// Reading a UTF-16 text of unknown length from a Win32 call that fills a caller's buffer.
#pragma once

#include <windows.h>

#include <algorithm>
#include <string>

namespace rtl {

// Calls fill(buffer, size) with ever larger buffers until the text fits. fill returns the
// text's length when it fits (less than size), 0 on failure, and otherwise either the size it
// needs or size itself (the calls that truncate silently). Empty on failure.
template <class Fill>
std::wstring ReadWideText(Fill fill) {
  std::wstring text(MAX_PATH + 1, L'\0');
  for (;;) {
    const DWORD length = fill(text.data(), static_cast<DWORD>(text.size()));
    if (length == 0) return {};
    if (length < text.size()) {
      text.resize(length);
      return text;
    }
    text.resize(std::max<std::size_t>(length + 1, text.size() * 2));
  }
}

}  // namespace rtl
