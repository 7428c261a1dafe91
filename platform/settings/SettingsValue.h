// One value of the settings store and the maps of values and pending changes built from it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>

namespace engine {

// Each alternative is one kind of the prefs table: 'int', 'float' and 'text'.
using SettingsValue = std::variant<int32_t, float, std::string>;

using SettingsValues = std::map<std::string, SettingsValue, std::less<>>;

// Changes by key: a value to write, or nothing for a key to delete.
using SettingsChanges = std::map<std::string, std::optional<SettingsValue>, std::less<>>;

}  // namespace engine
