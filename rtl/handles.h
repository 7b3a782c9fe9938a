// Owning wrappers for Win32 handles, so that every handle is closed also when an error passes.
#pragma once

#include <windows.h>

#include <utility>

namespace rtl {

template <class Traits>
class UniqueHandle {
 public:
  using Handle = typename Traits::Handle;

  UniqueHandle() = default;
  explicit UniqueHandle(Handle handle) noexcept : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Close(); }

  Handle Get() const noexcept { return handle_; }
  explicit operator bool() const noexcept { return handle_ != Traits::Invalid(); }

  Handle Release() noexcept { return std::exchange(handle_, Traits::Invalid()); }
  void Reset(Handle handle = Traits::Invalid()) noexcept {
    Close();
    handle_ = handle;
  }
  // Closes now and tells whether the system reported success; closing nothing succeeds.
  bool Close() noexcept {
    if (!*this) return true;
    return Traits::Close(Release());
  }

 private:
  Handle handle_ = Traits::Invalid();
};

struct FileHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) noexcept { return ::CloseHandle(h) != FALSE; }
};

// Process and thread handles, which are null when there is none.
struct KernelHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::CloseHandle(h) != FALSE; }
};

struct FindHandleTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return INVALID_HANDLE_VALUE; }
  static bool Close(Handle h) noexcept { return ::FindClose(h) != FALSE; }
};

struct RegKeyTraits {
  using Handle = HKEY;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::RegCloseKey(h) == ERROR_SUCCESS; }
};

struct EventSourceTraits {
  using Handle = HANDLE;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::DeregisterEventSource(h) != FALSE; }
};

struct DesktopTraits {
  using Handle = HDESK;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::CloseDesktop(h) != FALSE; }
};

struct LocalMemoryTraits {
  using Handle = void*;
  static Handle Invalid() noexcept { return nullptr; }
  static bool Close(Handle h) noexcept { return ::LocalFree(h) == nullptr; }
};

using FileHandle = UniqueHandle<FileHandleTraits>;      // CreateFile results
using KernelHandle = UniqueHandle<KernelHandleTraits>;  // CreateProcess results
using FindHandle = UniqueHandle<FindHandleTraits>;
using RegKey = UniqueHandle<RegKeyTraits>;
using EventSource = UniqueHandle<EventSourceTraits>;  // RegisterEventSource results
using Desktop = UniqueHandle<DesktopTraits>;          // OpenInputDesktop results
using LocalMemory = UniqueHandle<LocalMemoryTraits>;  // what the system gives the caller to LocalFree

}  // namespace rtl
