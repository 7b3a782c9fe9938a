// The run-time layer's texts: the error report's caption and pattern, and the error messages.
#pragma once

namespace rtl::messages {

// The report of an error that ends the run; shown in the system's ANSI code page.
inline constexpr char kErrorReportCaption[] = "Application Error";
// class name, module file name, raise offset, message, closing full stop
inline constexpr char kErrorReportFormat[] = "Exception %s in module %s at %08X.\n%s%s";

inline constexpr char kFileNotFound[] = "File not found";
inline constexpr char kInvalidFilename[] = "Invalid filename";
inline constexpr char kTooManyOpenFiles[] = "Too many open files";
inline constexpr char kFileAccessDenied[] = "File access denied";
inline constexpr char kIoErrorFormat[] = "I/O error %u";
inline constexpr char kOutOfMemory[] = "Out of memory";
inline constexpr char kCannotOpenFile[] = "Cannot open file %s";
inline constexpr char kCannotCreateFile[] = "Cannot create file %s";
inline constexpr char kStreamReadError[] = "Stream read error";
inline constexpr char kStreamWriteError[] = "Stream write error";
inline constexpr char kCannotReplaceFile[] = "Cannot replace file %s with its patched copy (system error %u)";
inline constexpr char kCopyChanged[] = "Cannot replace file %s: another program changed its patched copy";
inline constexpr char kFileChanged[] = "Cannot replace file %s: another program changed it while it was patched";
inline constexpr char kCannotSetData[] = "Failed to set data for '%s'";

inline constexpr char kUnknownError[] = "Unknown error";

}  // namespace rtl::messages
