/*
 * Walks the scene tree depth first into one JSON document, its objects in a flat array where a
 * parent precedes its children. Each entry takes the object's own state first, then what its
 * components add, then its bindings.
 */
#include "platform/runtime/SceneDump.h"

#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"
#include "platform/ui/TextLabel.h"

namespace engine {
namespace {

using nlohmann::json;

void DumpObject(const SceneObject& o, const SceneObject* focused, const DumpTextMeasurer& measure,
                json& out) {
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
    // The match is on the exact registered type, so a label of a derived type is not measured. The
    // font size is scaled to pixels first: size 20 at a pixel scale of 1.5 is measured at 30.
    if (const auto* label = RegisteredComponent<TextLabel>(o); label && measure && !label->text.empty()) {
        const Vec2 block =
            measure(label->text, label->font, label->fontSize * o.PixelScale(), label->wrap ? r.w : 0);
        entry["textPx"] = json::array({block.x, block.y});
    }
    // Comes after the components so that it adds to any bindings they wrote; for the same event
    // name the object's own label replaces theirs.
    for (auto& [event, binding] : o.Bindings()) entry["bindings"][PointerEventName(event)] = binding.label;
    if (!components.empty()) entry["components"] = components;
    if (&o == focused) entry["focused"] = true;
    // The entry is moved away here, so its keys have to be set before this step.
    out.push_back(std::move(entry));
    for (int i = 0; i < o.ChildCount(); ++i) DumpObject(*o.Child(i), focused, measure, out);
}

}  // namespace

std::string SceneDumpJson(const Scene& scene, Size screen, const SceneObject* focused,
                          const DumpTextMeasurer& measure) {
    json doc;
    doc["screen"] = {{"w", screen.w}, {"h", screen.h}};
    json objects = json::array();
    const SceneObject& root = scene.Root();
    // Starts below the root, which gets no entry of its own.
    for (int i = 0; i < root.ChildCount(); ++i) DumpObject(*root.Child(i), focused, measure, objects);
    doc["objects"] = std::move(objects);
    // Label texts may hold anything a document or a setting brought in; ill-formed UTF-8 is written as
    // U+FFFD instead of failing the whole dump.
    return doc.dump(1, ' ', false, json::error_handler_t::replace);
}

bool WriteSceneDump(const Scene& scene, Size screen, const std::filesystem::path& file,
                    const SceneObject* focused, const DumpTextMeasurer& measure) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << SceneDumpJson(scene, screen, focused, measure) << '\n';
    return static_cast<bool>(out);
}

}  // namespace engine
