// The queries the tests have the system refuse.
#include "tests/support/refused_queries.h"

#include <windows.h>

namespace testing_support {
namespace {

ImportHook* indexHook = nullptr;

LONG WINAPI RefuseIndexAlone(HANDLE file, void* io, void* information, ULONG size, int kind) {
  constexpr int kFileInternalInformation = 6;
  constexpr LONG kStatusInvalidInfoClass = static_cast<LONG>(0xC0000003L);
  if (kind == kFileInternalInformation) return kStatusInvalidInfoClass;
  return OriginalOf<decltype(&RefuseIndexAlone)>(*indexHook)(file, io, information, size, kind);
}

}  // namespace

IndexAloneRefused::IndexAloneRefused()
    : hook_(std::make_unique<ImportHook>("ntdll.dll", "NtQueryInformationFile",
                                         reinterpret_cast<void*>(&RefuseIndexAlone))) {
  indexHook = hook_.get();
}

IndexAloneRefused::~IndexAloneRefused() {
  hook_.reset();
  indexHook = nullptr;
}

}  // namespace testing_support
