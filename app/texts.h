// Every notice the user can see, written as UTF-8 and stored as Windows-1251 bytes, which the
// build makes from them. The run-time layer's error messages and its error report keep their
// own texts in rtl/messages.h.
#pragma once

#include "rtl/cp1251.h"

namespace app::texts {

// The code page the notices below are stored in.
inline constexpr unsigned kNoticeCodePage = 1251;

inline constexpr rtl::Windows1251 kNoticeCaption = u8"Настройка BDE";
// prefix + folder + middle + names, each after the first behind the separator + stop + kSetupCannotRun
inline constexpr rtl::Windows1251 kMissingFilesPrefix = u8"В папке ";
inline constexpr rtl::Windows1251 kMissingFilesMiddle = u8" отсутствуют необходимые системные файлы: ";
inline constexpr rtl::Windows1251 kMissingFilesSeparator = u8", ";
inline constexpr rtl::Windows1251 kMissingFilesStop = u8".";
// The end of the missing-files notice.
inline constexpr rtl::Windows1251 kSetupCannotRun = u8" Настройка не может быть выполнена.";
// Our own notices for a folder that cannot serve, the consequence first: kFolderNoticeLead +
// reason + kFolderNoticeColon + the folder in lines of its own + kFolderNoticeLineEnd + advice.
inline constexpr rtl::Windows1251 kFolderNoticeLead = u8"Настройка не может быть выполнена. ";
inline constexpr rtl::Windows1251 kFolderNoticeColon = u8":\n";
inline constexpr rtl::Windows1251 kFolderNoticeLineEnd = u8"\n";
inline constexpr rtl::Windows1251 kNoAnsiSpellingReason =
    u8"Путь к папке содержит символы, которые не поддерживаются кодовой страницей системы";
inline constexpr rtl::Windows1251 kNoAnsiSpellingAdvice = u8"Переместите файлы в папку с другим именем.";
inline constexpr rtl::Windows1251 kPathTooLongReason = u8"Путь к папке слишком длинный";
inline constexpr rtl::Windows1251 kPathTooLongAdvice = u8"Переместите файлы в папку с более коротким путём.";
inline constexpr rtl::Windows1251 kBeyondSystemLimitReason =
    u8"Настоящий путь к папке длиннее 4096 байт, которые допускает файловая система";
inline constexpr rtl::Windows1251 kNotFullPathReason = u8"Путь к папке не является полным";
inline constexpr rtl::Windows1251 kNotFullPathAdvice = u8"Запустите программу, указав полный путь к ней.";
inline constexpr rtl::Windows1251 kRegistryFailed =
    u8"Невозможно записать изменения в системный реестр. Настройка не может быть выполнена.";
inline constexpr rtl::Windows1251 kSetupDone = u8"Настройка движка баз данных выполнена.";

}  // namespace app::texts
