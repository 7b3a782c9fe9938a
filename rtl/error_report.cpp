// FormatErrorReport and ReportUnhandledError.
#include "rtl/error_report.h"

#include <windows.h>

#include "rtl/format.h"
#include "rtl/messages.h"
#include "rtl/module_path.h"
#include "rtl/report_to_user.h"
#include "rtl/text_codec.h"

namespace rtl {
namespace {

// The module whose code holds address; the program's own file when the address is unknown.
HMODULE ModuleAt(const void* address) {
  HMODULE module = nullptr;
  if (address == nullptr ||
      !::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &module)) {
    module = ::GetModuleHandleA(nullptr);
  }
  return module;
}

// Found in UTF-16: in a double-byte ANSI code page a letter's second byte may be a backslash.
std::string ModuleFileName(HMODULE module) {
  return Encode(FileNamePart(ModulePath(module)), CP_ACP);
}

}  // namespace

std::string FormatErrorReport(const Exception& error) {
  const void* address = error.RaiseAddress();
  const HMODULE module = ModuleAt(address);
  const auto offset =
      address == nullptr
          ? 0u
          : static_cast<unsigned>(reinterpret_cast<UINT_PTR>(address) - reinterpret_cast<UINT_PTR>(module));
  const std::string& message = error.Message();
  const char* stop = !message.empty() && message.back() != '.' ? "." : "";
  return Format(messages::kErrorReportFormat, error.ClassName(), ModuleFileName(module).c_str(), offset,
                message.c_str(), stop);
}

int ReportUnhandledError(const Exception& error) {
  const std::wstring text = Decode(FormatErrorReport(error), CP_ACP);
  const std::wstring caption = Decode(messages::kErrorReportCaption, CP_ACP);
  ReportToUser(text, caption, MB_OK | MB_ICONERROR | MB_TASKMODAL, kErrorReportEventId);
  return 1;
}

}  // namespace rtl
