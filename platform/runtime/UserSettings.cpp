/*
 * Reads and writes settings through two parallel sets of calls: one takes the store from the scene
 * context passed in, the other looks up the running engine's context each time. Neither keeps a
 * pointer or a value between calls. Without a store, reads give the caller's default, and the
 * setters and Save return false. Setting a value and committing it with Save are separate steps.
 */
#include "platform/runtime/UserSettings.h"

#include "platform/scene/SceneContext.h"
#include "platform/settings/SettingsStore.h"

namespace engine::UserSettings {
namespace {

// Null in two cases: no engine runs, or its context has no settings. Callers test this one result
// for both, and looking it up per call keeps them from using the store of an engine that has
// ended.
SettingsStore* Store() {
    SceneContext* running = SceneContext::Running();
    return running ? running->settings : nullptr;
}

}  // namespace

bool HasKey(const SceneContext& context, std::string_view key) {
    return context.settings && context.settings->HasKey(key);
}

std::int32_t GetInt(const SceneContext& context, std::string_view key, std::int32_t defaultValue) {
    return context.settings ? context.settings->GetInt(key, defaultValue) : defaultValue;
}

std::string GetString(const SceneContext& context, std::string_view key, std::string defaultValue) {
    // The default is moved only when a store takes it over; otherwise it is returned intact.
    return context.settings ? context.settings->GetString(key, std::move(defaultValue)) : defaultValue;
}

bool SetInt(const SceneContext& context, std::string_view key, std::int32_t value) {
    return context.settings && context.settings->SetInt(key, value);
}

bool SetString(const SceneContext& context, std::string_view key, std::string_view value) {
    return context.settings && context.settings->SetString(key, value);
}

bool Save(const SceneContext& context) {
    return context.settings && context.settings->Save();
}

bool HasKey(std::string_view key) {
    SettingsStore* s = Store();
    return s && s->HasKey(key);
}

std::int32_t GetInt(std::string_view key, std::int32_t defaultValue) {
    SettingsStore* s = Store();
    return s ? s->GetInt(key, defaultValue) : defaultValue;
}

float GetFloat(std::string_view key, float defaultValue) {
    SettingsStore* s = Store();
    return s ? s->GetFloat(key, defaultValue) : defaultValue;
}

std::string GetString(std::string_view key, std::string defaultValue) {
    SettingsStore* s = Store();
    return s ? s->GetString(key, std::move(defaultValue)) : defaultValue;
}

bool SetInt(std::string_view key, std::int32_t value) {
    SettingsStore* s = Store();
    return s && s->SetInt(key, value);
}

bool SetFloat(std::string_view key, float value) {
    SettingsStore* s = Store();
    return s && s->SetFloat(key, value);
}

bool SetString(std::string_view key, std::string_view value) {
    SettingsStore* s = Store();
    return s && s->SetString(key, value);
}

void DeleteKey(std::string_view key) {
    if (SettingsStore* s = Store()) s->DeleteKey(key);
}

bool Save() {
    SettingsStore* s = Store();
    return s && s->Save();
}

}  // namespace engine::UserSettings
