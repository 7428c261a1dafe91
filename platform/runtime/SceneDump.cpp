#include "platform/runtime/SceneDump.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/scene/Clickable.h"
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
    json bindings = json::object();
    for (auto& c : o.Components()) {
        const std::string& type = c->TypeName();
        if (!type.empty()) components.push_back(type);
        if (const Dumpable* dumpable = DumpableOf(*c)) dumpable->Dump(entry);
        if (auto* clickable = dynamic_cast<const Clickable*>(c.get())) {
            // A button with several click bindings lists the first; the dump maps one operation per event.
            if (!clickable->ClickBindings().empty())
                bindings["click"] = clickable->ClickBindings().front().label;
        }
    }
    for (auto& [event, binding] : o.Bindings()) bindings[PointerEventName(event)] = binding.label;
    if (!components.empty()) entry["components"] = components;
    if (!bindings.empty()) entry["bindings"] = bindings;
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
    return doc.dump(1);
}

bool WriteSceneDump(const Scene& scene, Size screen, const std::filesystem::path& file,
                    const SceneObject* focused) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << SceneDumpJson(scene, screen, focused) << '\n';
    return static_cast<bool>(out);
}

}  // namespace engine
