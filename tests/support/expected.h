// What the program must show and write (UTF-8): the texts it has always shown and our own
// notices, stated apart from the program's own tables.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "app/notices.h"
#include "tests/support/text.h"

namespace testing_support {

inline constexpr char kCaption[] = "Настройка BDE";

// The label of a box's OK button, in the language of the system's user interface: Wine labels it
// in Cyrillic, "ОК", on a Russian Windows.
inline std::vector<std::string> OkButton() {
  return {PRIMARYLANGID(::GetUserDefaultUILanguage()) == LANG_RUSSIAN ? "ОК" : "OK"};
}
inline constexpr char kSuccessText[] = "Настройка движка баз данных выполнена.";
inline constexpr char kRegistryFailedText[] =
    "Невозможно записать изменения в системный реестр. Настройка не может быть выполнена.";

// The missing-files notice for a folder (UTF-8) and the names, in the order given.
inline std::string MissingFilesText(const std::string& folder, const std::vector<std::string>& names) {
  std::string text = "В папке " + folder + " отсутствуют необходимые системные файлы: ";
  for (std::size_t i = 0; i < names.size(); ++i) text += (i ? ", " : "") + names[i];
  return text + ". Настройка не может быть выполнена.";
}

// Our own notices for a folder (UTF-8, as the file system spells it) that the engine cannot use,
// pinned here byte for byte, apart from the program's own texts: the reason, the folder in lines
// of its own, the advice.
inline std::string FolderNotice(std::string_view reason, std::string_view advice, const std::string& folder) {
  return "Настройка не может быть выполнена. " + std::string(reason) + ":\n" +
         ToUtf8(app::PathInLines(FromUtf8(folder))) + "\n" + std::string(advice);
}
inline std::string NoAnsiSpellingText(const std::string& folder) {
  return FolderNotice("Путь к папке содержит символы, которые не поддерживаются кодовой страницей системы",
                      "Переместите файлы в папку с другим именем.", folder);
}
inline std::string NotFullPathText(const std::string& folder) {
  return FolderNotice("Путь к папке не является полным", "Запустите программу, указав полный путь к ней.", folder);
}
inline std::string PathTooLongText(const std::string& folder) {
  return FolderNotice("Путь к папке слишком длинный", "Переместите файлы в папку с более коротким путём.", folder);
}
inline std::string BeyondSystemLimitText(const std::string& folder) {
  return FolderNotice("Настоящий путь к папке длиннее 4096 байт, которые допускает файловая система",
                      "Переместите файлы в папку с более коротким путём.", folder);
}

inline const std::vector<std::string> kRequiredFiles = {
    "Bantam.dll",  "Charset.cvb",  "IDAPI32.cfg", "IDAPI32.dll", "IDBat32.dll",
    "IDPdx32.dll", "IDR20009.dll", "IDSQL32.dll", "Other.btl",
};

inline constexpr char kParadoxInitKey[] = "Software\\Borland\\Database Engine\\Settings\\Drivers\\Paradox\\Init";
inline constexpr char kTableCreateKey[] =
    "Software\\Borland\\Database Engine\\Settings\\Drivers\\Paradox\\Table Create";
inline constexpr char kDriversKey[] = "Software\\Borland\\Database Engine\\Settings\\Drivers";
inline constexpr char kSystemKey[] = "Software\\Borland\\Database Engine\\Settings\\System";
inline constexpr char kSystemInitKey[] = "Software\\Borland\\Database Engine\\Settings\\System\\Init";

struct ExpectedValue {
  std::string key;
  std::string name;
  std::string data;  // "<cfg>" and "<dir>" stand for the configuration file and the folder
};

// The data a value must have for a program run from folder (with its trailing backslash).
inline std::string DataFor(const ExpectedValue& value, const std::string& folder) {
  if (value.data == "<cfg>") return folder + "IDAPI32.cfg";
  if (value.data == "<dir>") return folder;
  return value.data;
}

inline const std::vector<ExpectedValue> kExpectedValues = {
    {"Software\\Borland\\Database Engine", "CONFIGFILE01", "<cfg>"},
    {"Software\\Borland\\Database Engine", "DLLPATH", "<dir>"},
    {"Software\\Borland\\Database Engine", "RESOURCE", "0009"},
    {"Software\\Borland\\Database Engine", "SAVECONFIG", "WIN32"},
    {"Software\\Borland\\Database Engine", "USECOUNT", "2"},
    {kParadoxInitKey, "LANGDRIVER", "ancyrr"},
    {kParadoxInitKey, "TYPE", "FILE"},
    {kParadoxInitKey, "VERSION", "4.0"},
    {kTableCreateKey, "BLOCK SIZE", "2048"},
    {kTableCreateKey, "FILL FACTOR", "95"},
    {kTableCreateKey, "LEVEL", "7"},
    {kTableCreateKey, "STRICTINTEGRTY", "TRUE"},
    {kSystemInitKey, "AUTO ODBC", "FALSE"},
    {kSystemInitKey, "DATA REPOSITORY", ""},
    {kSystemInitKey, "DEFAULT DRIVER", "PARADOX"},
    {kSystemInitKey, "LANGDRIVER", "ancyrr"},
    {kSystemInitKey, "LOCAL SHARE", "FALSE"},
    {kSystemInitKey, "LOW MEMORY USAGE LIMIT", "32"},
    {kSystemInitKey, "MAXBUFSIZE", "2048"},
    {kSystemInitKey, "MAXFILEHANDLES", "48"},
    {kSystemInitKey, "MEMSIZE", "16"},
    {kSystemInitKey, "MINBUFSIZE", "128"},
    {kSystemInitKey, "MTS POOLING", "FALSE"},
    {kSystemInitKey, "SHAREDMEMLOCATION", ""},
    {kSystemInitKey, "SHAREDMEMSIZE", "2048"},
    {kSystemInitKey, "SQLQRYMODE", ""},
    {kSystemInitKey, "SYSFLAGS", "0"},
    {kSystemInitKey, "VERSION", "4.0"},
};

}  // namespace testing_support
