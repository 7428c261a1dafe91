// The settings store a benchmark starts the app with when the start-up recommendation must not cover
// what it measures.
#pragma once

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string_view>
#include <utility>

#include "platform/settings/SettingsStore.h"

namespace benchsupport {

// A fresh store at `path` in which the recommendation has been acknowledged, so no dialog shows, with the
// `extra` keys set as well. False when it cannot be written.
inline bool WriteAcknowledgedSettings(
    const std::filesystem::path& path,
    std::initializer_list<std::pair<std::string_view, int32_t>> extra = {}) {
    std::filesystem::remove(path);
    auto store = engine::SettingsStore::Open(path);
    if (!store || !store->SetInt("ShowearphonesMSG", 0)) return false;
    for (const auto& [key, value] : extra)
        if (!store->SetInt(key, value)) return false;
    return store->Save();
}

}  // namespace benchsupport
