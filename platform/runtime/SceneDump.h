// Writes the scene as JSON for tools outside the app: every object's path, active flag, rectangle on
// screen, sprite, colour, text and its size in pixels, canvas sort order, animator state, component types,
// bindings, and which object has the keyboard focus.
#pragma once

#include <filesystem>
#include <string>

#include "platform/base/Geometry.h"

namespace engine {

class Scene;
class SceneObject;

std::string SceneDumpJson(const Scene& scene, Size screen, const SceneObject* focused = nullptr);
[[nodiscard]] bool WriteSceneDump(const Scene& scene, Size screen, const std::filesystem::path& file,
                                  const SceneObject* focused = nullptr);

}  // namespace engine
