// The app's settings as the preference fuzz target keeps them: a map in memory in place of the engine's
// store, with the same kinds (a key holding another kind reads as the default) and nothing saved.
#include <map>
#include <string>

#include "platform/runtime/UserSettings.h"
#include "platform/settings/SettingsValue.h"

namespace engine::UserSettings {
namespace {

SettingsValues& Values() {
    static SettingsValues values;
    return values;
}

template <class T>
T Get(std::string_view key, T defaultValue) {
    auto found = Values().find(key);
    if (found == Values().end()) return defaultValue;
    const T* value = std::get_if<T>(&found->second);
    return value ? *value : defaultValue;
}

}  // namespace

bool HasKey(std::string_view key) {
    return Values().find(key) != Values().end();
}

std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) {
    return Get(key, defaultValue);
}

float GetFloat(std::string_view key, float defaultValue) {
    return Get(key, defaultValue);
}

std::string GetString(std::string_view key, std::string defaultValue) {
    return Get(key, std::move(defaultValue));
}

bool SetInt(std::string_view key, std::int32_t value) {
    Values().insert_or_assign(std::string(key), value);
    return true;
}

bool SetFloat(std::string_view key, float value) {
    Values().insert_or_assign(std::string(key), value);
    return true;
}

bool SetString(std::string_view key, std::string_view value) {
    Values().insert_or_assign(std::string(key), std::string(value));
    return true;
}

void DeleteKey(std::string_view key) {
    if (auto found = Values().find(key); found != Values().end()) Values().erase(found);
}

bool Save() {
    return true;
}

}  // namespace engine::UserSettings
