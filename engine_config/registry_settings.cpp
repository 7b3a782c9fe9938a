// ApplyRegistrySettings and the table of keys and values it writes; the values read back that
// tell a deployment the run was done.
#include "engine_config/registry_settings.h"

#include <windows.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "rtl/registry.h"
#include "rtl/text_codec.h"

namespace engine_config {

namespace {

enum class ValueSource { Fixed, ConfigFile, ProgramFolder };

struct RegistryValue {
  std::string_view name;
  ValueSource source;
  std::string_view data;  // for Fixed values
};

struct RegistryGroup {
  std::string_view key;  // below HKEY_LOCAL_MACHINE
  std::span<const RegistryValue> values;
};

using enum ValueSource;

constexpr std::array kEngineValues = {
    RegistryValue{"CONFIGFILE01", ConfigFile, {}}, RegistryValue{"DLLPATH", ProgramFolder, {}},
    RegistryValue{"RESOURCE", Fixed, "0009"},      RegistryValue{"SAVECONFIG", Fixed, "WIN32"},
    RegistryValue{"USECOUNT", Fixed, "2"},
};

constexpr std::array kParadoxInitValues = {
    RegistryValue{"LANGDRIVER", Fixed, "ancyrr"},
    RegistryValue{"TYPE", Fixed, "FILE"},
    RegistryValue{"VERSION", Fixed, "4.0"},
};

constexpr std::array kParadoxTableCreateValues = {
    RegistryValue{"BLOCK SIZE", Fixed, "2048"},
    RegistryValue{"FILL FACTOR", Fixed, "95"},
    RegistryValue{"LEVEL", Fixed, "7"},
    RegistryValue{"STRICTINTEGRTY", Fixed, "TRUE"},
};

constexpr std::array kSystemInitValues = {
    RegistryValue{"AUTO ODBC", Fixed, "FALSE"},
    RegistryValue{"DATA REPOSITORY", Fixed, ""},
    RegistryValue{"DEFAULT DRIVER", Fixed, "PARADOX"},
    RegistryValue{"LANGDRIVER", Fixed, "ancyrr"},
    RegistryValue{"LOCAL SHARE", Fixed, "FALSE"},
    RegistryValue{"LOW MEMORY USAGE LIMIT", Fixed, "32"},
    RegistryValue{"MAXBUFSIZE", Fixed, "2048"},
    RegistryValue{"MAXFILEHANDLES", Fixed, "48"},
    RegistryValue{"MEMSIZE", Fixed, "16"},
    RegistryValue{"MINBUFSIZE", Fixed, "128"},
    RegistryValue{"MTS POOLING", Fixed, "FALSE"},
    RegistryValue{"SHAREDMEMLOCATION", Fixed, ""},
    RegistryValue{"SHAREDMEMSIZE", Fixed, "2048"},
    RegistryValue{"SQLQRYMODE", Fixed, ""},
    RegistryValue{"SYSFLAGS", Fixed, "0"},
    RegistryValue{"VERSION", Fixed, "4.0"},
};

constexpr std::array kGroups = {
    RegistryGroup{"Software\\Borland\\Database Engine", kEngineValues},
    RegistryGroup{"Software\\Borland\\Database Engine\\Settings\\Drivers\\Paradox\\Init", kParadoxInitValues},
    RegistryGroup{"Software\\Borland\\Database Engine\\Settings\\Drivers\\Paradox\\Table Create",
                  kParadoxTableCreateValues},
    RegistryGroup{"Software\\Borland\\Database Engine\\Settings\\System\\Init", kSystemInitValues},
};

// The engine is a 32-bit program: its settings belong in the 32-bit view of the registry,
// whichever build of this program writes them.
constexpr REGSAM kEngineView = KEY_WOW64_32KEY;
constexpr REGSAM kAccess = KEY_ALL_ACCESS | kEngineView;

// The data a value gets in the run with these paths.
std::string ValueData(const RegistryValue& value, const EnginePaths& paths) {
  switch (value.source) {
    case ConfigFile: return paths.CfgFileName;
    case ProgramFolder: return paths.AppDir;
    case Fixed: break;
  }
  return std::string(value.data);
}

// Tells whether the group's key opened; its values are written when it did.
bool WriteGroup(rtl::TRegistry& registry, const RegistryGroup& group, const EnginePaths& paths) {
  if (!registry.OpenKey(std::string(group.key))) return false;
  for (const RegistryValue& value : group.values) {
    registry.WriteString(std::string(value.name), ValueData(value, paths));
  }
  registry.CloseKey();
  return true;
}

}  // namespace

bool ApplyRegistrySettings(const EnginePaths& paths) {
  rtl::TRegistry registry(kAccess);
  registry.SetRootKey(HKEY_LOCAL_MACHINE);
  // The first group is the engine's own key: without it, none of the others is tried.
  const std::span<const RegistryGroup> groups = kGroups;
  if (!WriteGroup(registry, groups.front(), paths)) return false;
  bool everyKeyOpened = true;
  for (const RegistryGroup& group : groups.subspan(1)) {
    if (!WriteGroup(registry, group, paths)) everyKeyOpened = false;
  }
  return everyKeyOpened;
}

std::vector<DetectionValue> DetectionValues(const EnginePaths& paths) {
  std::vector<DetectionValue> detection;
  for (const RegistryGroup& group : kGroups) {
    // The folder, in the engine's key; the last value written, in each of the others.
    const RegistryValue* value = &group.values.back();
    for (const RegistryValue& candidate : group.values) {
      if (candidate.source == ProgramFolder) value = &candidate;
    }
    detection.push_back({group.key, value->name, ValueData(*value, paths), value->source != Fixed});
  }
  return detection;
}

std::optional<DetectionMiss> FindDetectionMiss(const EnginePaths& paths) {
  for (DetectionValue& value : DetectionValues(paths)) {
    std::optional<std::wstring> found =
        rtl::ReadStringValue(HKEY_LOCAL_MACHINE, std::string(value.key), std::string(value.name), kEngineView);
    const std::wstring wanted = rtl::Decode(value.data, CP_ACP);
    const bool holds =
        found && ::CompareStringOrdinal(found->c_str(), static_cast<int>(found->size()), wanted.c_str(),
                                        static_cast<int>(wanted.size()), value.isPath ? TRUE : FALSE) == CSTR_EQUAL;
    if (!holds) return DetectionMiss{std::move(value), std::move(found)};
  }
  return std::nullopt;
}

}  // namespace engine_config
