/*
 * Registers the canvas with its sort order as a scene field, and writes that order into the dump.
 */
#include "platform/ui/Canvas.h"

#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"

namespace engine {

void Canvas::Register() {
    ComponentRegistry::Global().Register<Canvas>("Canvas").Field("sortOrder", &Canvas::sortOrder);
}

void Canvas::Dump(nlohmann::json& entry) const {
    entry["sortOrder"] = sortOrder;
}

}  // namespace engine
