// Writes the scene as JSON for tools outside the app: every object's path, active flag, rectangle on
// screen, sprite, colour, text, canvas sort order, animator state, component types and bindings.
#pragma once

#include <filesystem>
#include <string>

#include "platform/base/Geometry.h"

namespace engine {

class Scene;

std::string SceneDumpJson(const Scene& scene, Size screen);
[[nodiscard]] bool WriteSceneDump(const Scene& scene, Size screen, const std::filesystem::path& file);

}  // namespace engine
