// Writes the scene as JSON for tools outside the app: every object's path, active flag, rectangle on
// screen, sprite, colour, text and its size in pixels, canvas sort order, animator state, component types,
// bindings, and which object has the keyboard focus. Given a text measurer, each label with text also
// says how large its text block is drawn ("textPx": width and height in pixels, wrapped to the label's
// width when it wraps), so a tool can check that the text stays inside its rectangle.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/Geometry.h"

namespace engine {

class Scene;
class SceneObject;

// The size in pixels of a text drawn at `px` with `font`, wrapped at `wrapPx` (0: not wrapped).
using DumpTextMeasurer =
    std::function<Vec2(std::string_view text, std::string_view font, float px, float wrapPx)>;

std::string SceneDumpJson(const Scene& scene, Size screen, const SceneObject* focused = nullptr,
                          const DumpTextMeasurer& measure = {});
[[nodiscard]] bool WriteSceneDump(const Scene& scene, Size screen, const std::filesystem::path& file,
                                  const SceneObject* focused = nullptr, const DumpTextMeasurer& measure = {});

}  // namespace engine
