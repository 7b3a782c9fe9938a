// ImportHook: walks the import descriptors of the main module and patches the named slot.
#include "tests/support/import_hook.h"

#include <windows.h>

#include <stdexcept>
#include <string>

namespace testing_support {
namespace {

// Redirects the main module's calls to an imported function by overwriting the pointer they go
// through. The constructor has FindSlot locate that pointer, keeps its value and stores the
// replacement; the destructor stores the kept value again. Both write through WriteSlot, which
// makes the memory writable just for the store, since an import table may lie in a read-only page.
void WriteSlot(void** slot, void* value) {
  DWORD old = 0;
  ::VirtualProtect(slot, sizeof value, PAGE_READWRITE, &old);
  *slot = value;
  ::VirtualProtect(slot, sizeof value, old, &old);
}

void** FindSlot(const char* dll, const char* function) {
  auto* base = reinterpret_cast<BYTE*>(::GetModuleHandleA(nullptr));
  const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); import->Name != 0;
       ++import) {
    if (::lstrcmpiA(reinterpret_cast<const char*>(base + import->Name), dll) != 0) continue;
    // The loader overwrites FirstThunk with addresses, so names are read from OriginalFirstThunk.
    // The two arrays run in parallel, hence both pointers advance together.
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal carries no name, and its value must not be used as an offset to one.
      if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::string(reinterpret_cast<const char*>(byName->Name)) == function) {
        return reinterpret_cast<void**>(&slots->u1.Function);
      }
    }
  }
  // Thrown while slot_ is being initialised, so no hook exists and nothing has been patched.
  throw std::runtime_error(std::string("no import ") + dll + "!" + function);
}

}  // namespace

ImportHook::ImportHook(const char* dll, const char* function, void* replacement) : slot_(FindSlot(dll, function)) {
  // Must be read before the slot is overwritten, or the destructor would put the replacement back.
  original_ = *slot_;
  WriteSlot(slot_, replacement);
}

ImportHook::~ImportHook() {
  WriteSlot(slot_, original_);
}

}  // namespace testing_support
