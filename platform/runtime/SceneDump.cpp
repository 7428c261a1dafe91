#include "platform/runtime/SceneDump.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace engine {
namespace {

using nlohmann::json;

void DumpObject(const SceneObject& o, const SceneObject* focused, json& out) {
    json entry;
    entry["path"] = o.Path();
    entry["active"] = o.ActiveInHierarchy();
    const RectF& r = o.ScreenRect();
    entry["rect"] = json::array({r.x, r.y, r.w, r.h});
    json components = json::array();
    for (auto& c : o.Components()) {
        const std::string& type = c->TypeName();
        if (!type.empty()) components.push_back(type);
        // Each component that dumps adds its keys (a button its "click" binding under "bindings").
        if (const Dumpable* dumpable = DumpableOf(*c)) dumpable->Dump(entry);
    }
    for (auto& [event, binding] : o.Bindings()) entry["bindings"][PointerEventName(event)] = binding.label;
    if (!components.empty()) entry["components"] = components;
    if (&o == focused) entry["focused"] = true;
    out.push_back(std::move(entry));
    for (int i = 0; i < o.ChildCount(); ++i) DumpObject(*o.Child(i), focused, out);
}

}  // namespace

std::string SceneDumpJson(const Scene& scene, Size screen, const SceneObject* focused) {
    json doc;
    doc["screen"] = {{"w", screen.w}, {"h", screen.h}};
    json objects = json::array();
    const SceneObject& root = scene.Root();
    for (int i = 0; i < root.ChildCount(); ++i) DumpObject(*root.Child(i), focused, objects);
    doc["objects"] = std::move(objects);
    // Label texts may hold anything a document or a setting brought in; ill-formed UTF-8 is written as
    // U+FFFD instead of failing the whole dump.
    return doc.dump(1, ' ', false, json::error_handler_t::replace);
}

bool WriteSceneDump(const Scene& scene, Size screen, const std::filesystem::path& file,
                    const SceneObject* focused) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << SceneDumpJson(scene, screen, focused) << '\n';
    return static_cast<bool>(out);
}

}  // namespace engine
