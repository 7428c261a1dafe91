// The persistent key-value settings of the running app (integers, floats, texts and bools kept as
// integers), as the class-wide facades reach them (Prefs, Prefshelper, the analytics flags). Each call
// forwards to the settings store of the running engine's scene context; main thread only. With no engine
// running, nothing is stored and every read is the default.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {
struct SceneContext;
}

namespace engine::UserSettings {

// The same calls on the settings a scene's context lends, for a component (Context()); with none
// (a scene put together by hand) they answer as the calls below do while no engine runs.
bool HasKey(const SceneContext& context, std::string_view key);
std::int32_t GetInt(const SceneContext& context, std::string_view key, std::int32_t defaultValue = 0);
std::string GetString(const SceneContext& context, std::string_view key, std::string defaultValue = "");
[[nodiscard]] bool SetInt(const SceneContext& context, std::string_view key, std::int32_t value);
[[nodiscard]] bool SetString(const SceneContext& context, std::string_view key, std::string_view value);
inline bool GetBool(const SceneContext& context, std::string_view key, bool defaultValue = false) {
    return GetInt(context, key, defaultValue ? 1 : 0) == 1;
}
[[nodiscard]] inline bool SetBool(const SceneContext& context, std::string_view key, bool value) {
    return SetInt(context, key, value ? 1 : 0);
}
bool Save(const SceneContext& context);

// The running engine's settings.
bool HasKey(std::string_view key);
std::int32_t GetInt(std::string_view key, std::int32_t defaultValue = 0);
float GetFloat(std::string_view key, float defaultValue = 0);
std::string GetString(std::string_view key, std::string defaultValue = "");
// False when the store refuses the value (too large) or no store is open.
[[nodiscard]] bool SetInt(std::string_view key, std::int32_t value);
[[nodiscard]] bool SetFloat(std::string_view key, float value);
[[nodiscard]] bool SetString(std::string_view key, std::string_view value);
// A bool is kept as the integer 1 (true) or 0 (false). It reads as true exactly when the integer under
// the key is 1; a missing key, or one that holds no integer, reads as the default's integer.
// Written over the integer calls, so that whatever stands in for the store keeps bools the same way.
inline bool GetBool(std::string_view key, bool defaultValue = false) {
    return GetInt(key, defaultValue ? 1 : 0) == 1;
}
[[nodiscard]] inline bool SetBool(std::string_view key, bool value) {
    return SetInt(key, value ? 1 : 0);
}
void DeleteKey(std::string_view key);
// Commits every value set so far; false (and an error in the log) when the write is refused.
bool Save();

}  // namespace engine::UserSettings
