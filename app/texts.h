// Every text the user can see: the notices (Windows-1251 bytes, with the Russian in the comment
// above each), the error report's caption and pattern, and the run-time layer's error messages.
#pragma once

namespace texts {

// The code page the notices below are stored in.
inline constexpr unsigned kNoticeCodePage = 1251;

// Настройка BDE
inline constexpr char kNoticeCaption[] = "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 BDE";
// "В папке " + folder + " отсутствуют необходимые системные файлы: " + names + "." + end
inline constexpr char kMissingFilesPrefix[] = "\xC2 \xEF\xE0\xEF\xEA\xE5 ";
inline constexpr char kMissingFilesMiddle[] =
    " \xEE\xF2\xF1\xF3\xF2\xF1\xF2\xE2\xF3\xFE\xF2 \xED\xE5\xEE\xE1\xF5\xEE\xE4\xE8\xEC\xFB\xE5 "
    "\xF1\xE8\xF1\xF2\xE5\xEC\xED\xFB\xE5 \xF4\xE0\xE9\xEB\xFB: ";
inline constexpr char kMissingFilesSeparator[] = ", ";
inline constexpr char kMissingFilesStop[] = ".";
// " Настройка не может быть выполнена.", the end of every notice that stops the run
inline constexpr char kSetupCannotRun[] =
    " \xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC "
    "\xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE0.";
// "Имя папки " + folder + " содержит символы, которые не поддерживаются кодовой страницей
// системы. Переместите файлы в папку с другим именем." + end
inline constexpr char kNoAnsiSpellingPrefix[] = "\xC8\xEC\xFF \xEF\xE0\xEF\xEA\xE8 ";
inline constexpr char kNoAnsiSpellingMiddle[] =
    " \xF1\xEE\xE4\xE5\xF0\xE6\xE8\xF2 \xF1\xE8\xEC\xE2\xEE\xEB\xFB, \xEA\xEE\xF2\xEE\xF0\xFB\xE5 \xED\xE5 "
    "\xEF\xEE\xE4\xE4\xE5\xF0\xE6\xE8\xE2\xE0\xFE\xF2\xF1\xFF \xEA\xEE\xE4\xEE\xE2\xEE\xE9 "
    "\xF1\xF2\xF0\xE0\xED\xE8\xF6\xE5\xE9 \xF1\xE8\xF1\xF2\xE5\xEC\xFB. \xCF\xE5\xF0\xE5\xEC\xE5\xF1\xF2\xE8"
    "\xF2\xE5 \xF4\xE0\xE9\xEB\xFB \xE2 \xEF\xE0\xEF\xEA\xF3 \xF1 \xE4\xF0\xF3\xE3\xE8\xEC \xE8\xEC\xE5\xED"
    "\xE5\xEC.";
// "Путь к папке " + folder + " слишком длинный. Переместите файлы в папку с более коротким путём." + end
inline constexpr char kPathTooLongPrefix[] = "\xCF\xF3\xF2\xFC \xEA \xEF\xE0\xEF\xEA\xE5 ";
inline constexpr char kPathTooLongMiddle[] =
    " \xF1\xEB\xE8\xF8\xEA\xEE\xEC \xE4\xEB\xE8\xED\xED\xFB\xE9. \xCF\xE5\xF0\xE5\xEC\xE5\xF1\xF2\xE8\xF2"
    "\xE5 \xF4\xE0\xE9\xEB\xFB \xE2 \xEF\xE0\xEF\xEA\xF3 \xF1 \xE1\xEE\xEB\xE5\xE5 \xEA\xEE\xF0\xEE\xF2"
    "\xEA\xE8\xEC \xEF\xF3\xF2\xB8\xEC.";
// Невозможно записать изменения в системный реестр. Настройка не может быть выполнена.
inline constexpr char kRegistryFailed[] =
    "\xCD\xE5\xE2\xEE\xE7\xEC\xEE\xE6\xED\xEE \xE7\xE0\xEF\xE8\xF1\xE0\xF2\xFC \xE8\xE7\xEC\xE5\xED"
    "\xE5\xED\xE8\xFF \xE2 \xF1\xE8\xF1\xF2\xE5\xEC\xED\xFB\xE9 \xF0\xE5\xE5\xF1\xF2\xF0. \xCD\xE0\xF1"
    "\xF2\xF0\xEE\xE9\xEA\xE0 \xED\xE5 \xEC\xEE\xE6\xE5\xF2 \xE1\xFB\xF2\xFC \xE2\xFB\xEF\xEE\xEB\xED"
    "\xE5\xED\xE0.";
// Настройка движка баз данных выполнена.
inline constexpr char kSetupDone[] =
    "\xCD\xE0\xF1\xF2\xF0\xEE\xE9\xEA\xE0 \xE4\xE2\xE8\xE6\xEA\xE0 \xE1\xE0\xE7 \xE4\xE0\xED\xED\xFB"
    "\xF5 \xE2\xFB\xEF\xEE\xEB\xED\xE5\xED\xE0.";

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
inline constexpr char kCannotSetData[] = "Failed to set data for '%s'";
inline constexpr char kUnknownError[] = "Unknown error";

}  // namespace texts
