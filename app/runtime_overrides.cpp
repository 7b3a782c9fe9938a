// Replacements of run-time library defaults that a GUI program that starts no thread does not
// need, and that cost a third of the exe: libstdc++'s verbose terminate handler (it writes to a
// console there is none of, and pulls in the demangler) and its std::__throw_* helpers (they pull
// in the logic_error family and the old string); libgcc's index of call-frame records, sorted
// for many images and threads, and its per-thread exception state; MinGW's fixer of data
// imported without a declaration, and its console report of math errors. Linked into the
// program only; the build fails when one stops taking effect (cmake/check_runtime_map.cmake
// reads the link map).
#include <windows.h>

#include "rtl/error_report.h"
#include "rtl/errors.h"
#include "rtl/frame_records.h"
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

// The unwinder asks for the record of each frame it passes through, and the program's one image
// registers its records at start-up (crtbegin.o): a walk over them is all it needs, and errors
// are thrown only on the way out of a run. The records are read, never written.
namespace {
const void* imageFrameRecords = nullptr;
}  // namespace

extern "C" {

struct UnwindBases {
  void* textBase;
  void* dataBase;
  void* functionStart;
};

__attribute__((used)) void __register_frame_info(const void* records, void*) {
  imageFrameRecords = records;
}

__attribute__((used)) void* __deregister_frame_info(const void*) {
  imageFrameRecords = nullptr;
  return nullptr;
}

const void* _Unwind_Find_FDE(void* pc, UnwindBases* bases) {
  const rtl::FrameRecord found = rtl::FindFrameRecord(imageFrameRecords, reinterpret_cast<std::uintptr_t>(pc));
  if (found.record == nullptr) return nullptr;
  // The program's records count every pointer from its own place, so no base is needed.
  bases->textBase = nullptr;
  bases->dataBase = nullptr;
  bases->functionStart = reinterpret_cast<void*>(found.functionStart);
  return found.record;
}

// The errors being handled and the count of those thrown and not yet caught: one set, as the
// program starts no thread (a thread of the system's never runs its code). A thread of its own
// that may throw would need the library's per-thread state back.
struct ExceptionGlobals {
  void* caught;
  unsigned int uncaught;
};
ExceptionGlobals exceptionGlobals;

ExceptionGlobals* __cxa_get_globals() noexcept {
  return &exceptionGlobals;
}
ExceptionGlobals* __cxa_get_globals_fast() noexcept {
  return &exceptionGlobals;
}

// The program imports no data from a DLL without declaring it so, and the build checks that the
// list of places to fix is empty: the default fixer, with its console report, has nothing to do.
void _pei386_runtime_relocator() {}

// A math error takes the C library's own handling, errno set; there is no console to tell it on.
int _matherr(void*) {
  return 0;
}

}  // extern "C"
