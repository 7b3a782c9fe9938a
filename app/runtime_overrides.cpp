// Replacements of two libstdc++ defaults that a GUI program cannot use and that cost a third
// of the exe: the verbose terminate handler (it writes to a console there is none of, and pulls
// in the demangler), and the std::__throw_* helpers (they pull in the logic_error family and
// the old string). Linked into the program only; the build fails when one stops taking effect
// (cmake/check_runtime_map.cmake reads the link map).
#include <windows.h>

#include "rtl/error_report.h"
#include "rtl/errors.h"
#include "rtl/messages.h"

namespace {

// An error that nothing caught still ends in the error report, as every other does.
[[noreturn]] void TerminateWithReport() {
  rtl::ReportUnhandledError(rtl::Exception(rtl::messages::kUnknownError));
  ::ExitProcess(1);
}

[[noreturn]] void RaiseLibraryError(const char* message) {
  rtl::Raise<rtl::Exception>(message);
}

}  // namespace

// The default terminate handler, under its own name: libstdc++ keeps it as the default and
// falls back to it, so replacing the handler through std::set_terminate would not drop it.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
  TerminateWithReport();
}
}  // namespace __gnu_cxx

// Every helper that libstdc++'s functexcept.o defines: with one missing, the linker would take
// that object and fail on the others, defined twice.
namespace std {

void __throw_bad_alloc() {
  rtl::Raise<rtl::EOutOfMemory>();
}
void __throw_bad_array_new_length() {
  rtl::Raise<rtl::EOutOfMemory>();
}
void __throw_bad_exception() {
  RaiseLibraryError("bad exception");
}
void __throw_bad_cast() {
  RaiseLibraryError("bad cast");
}
void __throw_bad_typeid() {
  RaiseLibraryError("bad typeid");
}
void __throw_logic_error(const char* message) {
  RaiseLibraryError(message);
}
void __throw_domain_error(const char* message) {
  RaiseLibraryError(message);
}
void __throw_invalid_argument(const char* message) {
  RaiseLibraryError(message);
}
void __throw_length_error(const char* message) {
  RaiseLibraryError(message);
}
void __throw_out_of_range(const char* message) {
  RaiseLibraryError(message);
}
void __throw_out_of_range_fmt(const char* format, ...) {
  RaiseLibraryError(format);
}
void __throw_runtime_error(const char* message) {
  RaiseLibraryError(message);
}
void __throw_range_error(const char* message) {
  RaiseLibraryError(message);
}
void __throw_overflow_error(const char* message) {
  RaiseLibraryError(message);
}
void __throw_underflow_error(const char* message) {
  RaiseLibraryError(message);
}

}  // namespace std
