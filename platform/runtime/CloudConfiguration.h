// Where this run's cloud services are: the --services address when given, else the "baseAddress" of
// the services configuration file in the assets (Config/Services.json); and where their client keeps
// its files: a folder beside the settings file, named after it ("settings.db" → "settings-services/").
#pragma once

#include <filesystem>

#include "platform/cloud/CloudSetup.h"
#include "platform/runtime/EngineOptions.h"

namespace engine {

inline constexpr const char* servicesConfigurationFile = "Config/Services.json";

CloudSetup CloudSetupFor(const EngineOptions& options, const std::filesystem::path& settingsFile,
                         RoutineScheduler& scheduler);

}  // namespace engine
