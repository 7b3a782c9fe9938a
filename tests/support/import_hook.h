// Swaps one entry of this executable's import table, so that a test can make a real system
// call fail at a chosen moment. Restored when the hook is destroyed.
#pragma once

namespace testing_support {

class ImportHook {
 public:
  // dll as the import table names it (case does not matter), e.g. "kernel32.dll".
  ImportHook(const char* dll, const char* function, void* replacement);
  ~ImportHook();
  ImportHook(const ImportHook&) = delete;
  ImportHook& operator=(const ImportHook&) = delete;

  void* Original() const { return original_; }

 private:
  void** slot_ = nullptr;
  void* original_ = nullptr;
};

// A typed view of the original function.
template <class Fn>
Fn OriginalOf(const ImportHook& hook) {
  return reinterpret_cast<Fn>(hook.Original());
}

}  // namespace testing_support
