// An owning wrapper for the process and thread handles that the tests' helpers start programs with.
#pragma once

#include <windows.h>

#include "rtl/handles.h"

namespace testing_support {

struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::CloseHandle(h) != FALSE; }
};

using KernelHandle = rtl::UniqueHandle<KernelHandleTraits>;

}  // namespace testing_support
