/*
 * Turns scene and template JSON into detached trees of objects, or into an error that names file,
 * place and cause. A build has two passes: the first creates objects and components and queues
 * field values and event bindings in a Build, the second resolves them, since a path may name an
 * object that comes later. A scene then has the objects its components look up by name checked.
 * Parsed documents are cached and queued values point into them, so they must stay in place and
 * unchanged during a build.
 */
#include "platform/scene/SceneLoader.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "platform/base/AssetFile.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/scene/Clickable.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/JsonNumbers.h"
#include "platform/scene/Scene.h"

namespace engine {

using nlohmann::json;

// One field value waiting for the second pass. `value` points into a cached document and is no
// copy. `file` is kept per entry because Build::file changes while an included part is read, and
// an error reported later must name the right file.
struct SceneLoader::PendingField {
    Component* component;
    const FieldInfo* field;
    const json* value;
    std::string where;
    std::string file;
};

struct SceneLoader::PendingBinding {
    SceneObject* object;
    std::string event;
    const json* value;
    std::string where;
    std::string file;
};

// The state of one build: the file being read, the root that "/" paths start from, and what is left
// to resolve once every object exists.
struct SceneLoader::Build {
    // The file whose objects are being built: the scene, or a part of it that it includes.
    std::string file;
    // The parts being included, innermost last, so that a part that includes itself is caught.
    std::vector<std::string> including;
    // Must be set before ResolveFields runs. A scene sets it to the staging root up front, a
    // template sets it to its own top object once that is built.
    SceneObject* root = nullptr;
    std::vector<PendingField> fields;
    std::vector<PendingBinding> bindings;
    // How deep the object being built is.
    int depth = 0;
};

namespace {

Error Fail(const std::string& file, const std::string& where, const std::string& what) {
    return Error{file + ": " + where + ": " + what};
}

bool ReadVec2(const json& v, Vec2& out) {
    return v.is_array() && v.size() == 2 && JsonFloat(v[0], out.x) && JsonFloat(v[1], out.y);
}

// Takes [r, g, b] or [r, g, b, a] as floats, or "#rrggbb" or "#rrggbbaa" in either letter case;
// without an alpha the colour is opaque. Array values are not limited to 0..1, while each hex pair
// maps 0..255 onto 0..1.
bool ReadColor(const json& v, Color& out) {
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        float c[4] = {0, 0, 0, 1};
        for (size_t i = 0; i < v.size(); ++i)
            if (!JsonFloat(v[i], c[i])) return false;
        out = {c[0], c[1], c[2], c[3]};
        return true;
    }
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (s.size() != 7 && s.size() != 9) return false;
        if (s[0] != '#') return false;
        unsigned value = 0;
        for (size_t i = 1; i < s.size(); ++i) {
            char c = s[i];
            int d = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
            if (d < 0) return false;
            value = value * 16 + d;
        }
        // Six digits lack an alpha byte, so one of 255 is appended: "#ff8000" gives 0xff8000, then
        // 0xff8000ff, which unpacks to 1, 0.502, 0 and 1.
        if (s.size() == 7) value = (value << 8) | 0xff;
        out = {((value >> 24) & 0xff) / 255.f, ((value >> 16) & 0xff) / 255.f, ((value >> 8) & 0xff) / 255.f,
               (value & 0xff) / 255.f};
        return true;
    }
    return false;
}

// Reads the keys of one placement over `place`, which holds the values the keys leave as they are.
Result<void> ReadPlacement(const json& v, RectPlacement& place, bool portraitAllowed) {
    // nlohmann::json walks object keys in sorted order, so "anchor" is applied before "anchorMax"
    // and "anchorMin". With "anchor": [0, 0] and "anchorMax": [1, 0] the anchors span 0 to 1 in x,
    // whatever order the file has them in.
    for (auto& [key, value] : v.items()) {
        // ReadRect reads this key itself after the others. Inside a portrait block the flag is
        // false, so a nested "portrait" falls through to the unknown-key error.
        if (key == "portrait" && portraitAllowed) continue;
        static constexpr std::string_view kKeys[] = {"anchorMin", "anchorMax", "anchor",    "pivot",
                                                     "position",  "size",      "keepAspect"};
        if (std::find(std::begin(kKeys), std::end(kKeys), key) == std::end(kKeys))
            return Error{"unknown rect key \"" + key + "\""};
        Vec2 p;
        if (!ReadVec2(value, p)) return Error{"rect \"" + key + "\" must be [x, y]"};
        if (key == "anchorMin")
            place.anchorMin = p;
        else if (key == "anchorMax")
            place.anchorMax = p;
        else if (key == "anchor")
            place.anchorMin = place.anchorMax = p;
        else if (key == "pivot")
            place.pivot = p;
        else if (key == "position")
            place.position = p;
        else if (key == "size")
            place.sizeDelta = p;
        else
            place.keepAspect = p;
    }
    return {};
}

// Absent keys keep the values `rect` came in with, which for a new object are the defaults of
// RectTransform: centred, 100 by 100 units. "stretch" replaces the whole transform and leaves no
// portrait placement.
Result<void> ReadRect(const json& v, RectTransform& rect) {
    if (v.is_string() && v.get<std::string>() == "stretch") {
        rect = RectTransform::Stretch();
        return {};
    }
    if (!v.is_object()) return Error{"\"rect\" must be \"stretch\" or an object"};
    RectPlacement landscape = rect.Landscape();
    if (auto r = ReadPlacement(v, landscape, true); !r) return r;
    rect.anchorMin = landscape.anchorMin;
    rect.anchorMax = landscape.anchorMax;
    rect.pivot = landscape.pivot;
    rect.position = landscape.position;
    rect.sizeDelta = landscape.sizeDelta;
    rect.keepAspect = landscape.keepAspect;
    // An upright placement starts from the landscape one and changes only what it names.
    if (auto portrait = v.find("portrait"); portrait != v.end()) {
        if (!portrait->is_object()) return Error{"rect \"portrait\" must be an object of rect keys"};
        // With a landscape "size" of [400, 200] and a portrait block that holds just "position":
        // [0, 50], the upright size stays 400 by 200.
        RectPlacement upright = landscape;
        if (auto r = ReadPlacement(*portrait, upright, false); !r)
            return Error{"rect \"portrait\": " + r.ErrorText()};
        rect.portrait = upright;
    }
    return {};
}

// Resolves a path written in a scene: relative to `from`, or from the build's root when it starts with "/".
SceneObject* ResolvePath(SceneObject& from, SceneObject& root, const std::string& path) {
    // The slash is cut off because FindPath counts from the object it is called on: "/Main/Title"
    // becomes root.FindPath("Main/Title"). In a template the root is the template's top object, so
    // the same text would look for Main among its children.
    if (!path.empty() && path[0] == '/') return root.FindPath(std::string_view(path).substr(1));
    return from.FindPath(path);
}

}  // namespace

SceneLoader::SceneLoader(Scene& scene) : scene(scene) {}

std::filesystem::path SceneLoader::TemplateFile(std::string_view resourcePath) {
    return ResolveAsset("Templates/" + std::string(resourcePath) + ".json");
}

// Returns a pointer to a document the loader owns. Each document has its own heap allocation, so
// the pointer survives when `documents` grows; the pending lists and FieldValue::json rely on
// that. A file already in the map is not read again, while a failed read stores nothing and is
// tried afresh.
Result<const json*> SceneLoader::ReadJson(const std::filesystem::path& file, AssetPlace place) {
    std::string key = file.string();
    if (auto it = documents.find(key); it != documents.end())
        return static_cast<const json*>(it->second.get());
    auto text = ReadAssetFile(file, AssetLimits::jsonBytes, place);
    if (!text) return Error{key + ": " + text.ErrorText()};
    if (JsonNestingDepth(text.Value()) > AssetLimits::jsonDepth)
        return Error{key + ": nests deeper than " + std::to_string(AssetLimits::jsonDepth) + " levels"};
    auto doc = std::make_unique<json>(json::parse(text.Value(), nullptr, false));
    if (doc->is_discarded()) return Error{key + ": is not valid JSON"};
    const json* raw = doc.get();
    documents[key] = std::move(doc);
    return raw;
}

// Builds the top-level objects of a scene file and returns them without a parent, in file order;
// adding them to the scene is left to the caller. On failure the new objects are freed with
// `staging`, and `settings` keeps its old value because it is assigned after the last check.
Result<std::vector<std::unique_ptr<SceneObject>>> SceneLoader::BuildScene(const std::filesystem::path& file) {
    std::filesystem::path path = file.is_absolute() ? file : ResolveAsset(file.string());
    if (path.empty()) return Error{file.string() + ": not a path inside the assets"};
    // A scene named by an absolute path comes from whoever started the app, not from the assets.
    auto doc = ReadJson(path, file.is_absolute() ? AssetPlace::Anywhere : AssetPlace::InsideAssets);
    if (!doc) return Error{doc.ErrorText()};
    const json& data = *doc.Value();
    Build build;
    build.file = file.string();
    if (!data.is_object()) return Fail(build.file, "top level", "must be an object");

    SceneSettings parsed;
    for (auto& [key, value] : data.items()) {
        if (key == "reference") {
            if (!ReadVec2(value, parsed.referenceResolution) || parsed.referenceResolution.x <= 0 ||
                parsed.referenceResolution.y <= 0)
                return Fail(build.file, "top level", "\"reference\" must be [width, height] above 0");
        } else if (key == "background") {
            if (!ReadColor(value, parsed.background))
                return Fail(build.file, "top level", "\"background\" must be a colour");
        } else if (key != "objects") {
            return Fail(build.file, "top level", "unknown key \"" + key + "\"");
        }
    }
    auto objects = data.find("objects");
    if (objects == data.end() || !objects->is_array())
        return Fail(build.file, "top level", "needs \"objects\": [...]");

    // Objects are built under a staging root so that "/" paths resolve among the new scene's objects.
    SceneObject staging(scene, "");
    build.root = &staging;
    auto added = BuildList(build, *objects, "", [&](std::unique_ptr<SceneObject> o) -> Result<void> {
        staging.AddChild(std::move(o));
        return {};
    });
    if (!added) return Error{added.ErrorText()};
    // Order matters: fields and bindings need the finished tree, and named objects are searched
    // under the staging root, so all three run before the children are taken out of it.
    if (auto r = ResolveFields(build); !r) return Error{r.ErrorText()};
    if (auto r = ResolveBindings(build); !r) return Error{r.ErrorText()};
    if (auto r = CheckNamedObjects(build); !r) return Error{r.ErrorText()};

    settings = parsed;
    std::vector<std::unique_ptr<SceneObject>> out;
    while (staging.ChildCount() > 0) {
        auto& kids = staging.children;
        auto child = std::move(kids.front());
        kids.erase(kids.begin());
        // Clears the link to `staging`, which is destroyed on return and would leave a dangling
        // parent pointer.
        child->parent = nullptr;
        out.push_back(std::move(child));
    }
    return out;
}

// Builds a fresh tree on each call; just the parsed document is reused. The file must hold exactly
// one key, "object". CheckNamedObjects runs for whole scenes and not here.
Result<std::unique_ptr<SceneObject>> SceneLoader::BuildTemplate(const TemplateRef& templ) {
    std::filesystem::path file = TemplateFile(templ.resourcePath);
    if (file.empty()) return Error{"template \"" + templ.resourcePath + "\": not a path inside the assets"};
    auto doc = ReadJson(file);
    if (!doc) return Error{"template \"" + templ.resourcePath + "\": " + doc.ErrorText()};
    const json& data = *doc.Value();
    Build build;
    build.file = "Templates/" + templ.resourcePath + ".json";
    if (!data.is_object() || !data.contains("object") || data.size() != 1)
        return Fail(build.file, "top level", "must be {\"object\": {...}}");
    auto built = BuildObject(build, data["object"], "");
    if (!built) return Error{built.ErrorText()};
    build.root = built.Value().get();
    if (auto r = ResolveFields(build); !r) return Error{r.ErrorText()};
    if (auto r = ResolveBindings(build); !r) return Error{r.ErrorText()};
    return std::move(built.Value());
}

// Makes one object with its components and, through BuildChildren and BuildList, its whole
// subtree. An error at any level travels straight up. The partly built objects are freed on the
// way while `build` still points at them, so a Build must not be resolved after a failure here.
Result<std::unique_ptr<SceneObject>> SceneLoader::BuildObject(Build& build, const json& data,
                                                              const std::string& parentPath) {
    auto name = ObjectName(build, data, parentPath);
    if (!name) return Error{name.ErrorText()};
    std::string where = parentPath.empty() ? name.Value() : parentPath + "/" + name.Value();
    if (build.depth >= MaxObjectDepth)
        return Fail(build.file, where, "objects nest deeper than " + std::to_string(MaxObjectDepth));
    // Undoes the count on every return path, errors included. The check above runs before the
    // increment, so the top object sees 0 and at most MaxObjectDepth levels can nest. An include
    // adds no object level of its own.
    struct DepthScope {
        int& depth;
        explicit DepthScope(int& d) : depth(d) { ++depth; }
        ~DepthScope() { --depth; }
    } depthScope(build.depth);
    auto object = std::make_unique<SceneObject>(scene, name.Value());
    if (auto r = ReadObjectKeys(build, data, where, *object); !r) return Error{r.ErrorText()};
    if (auto r = AttachComponents(build, data, where, *object); !r) return Error{r.ErrorText()};
    if (auto r = BuildChildren(build, data, where, *object); !r) return Error{r.ErrorText()};
    return object;
}

Result<std::string> SceneLoader::ObjectName(Build& build, const json& data, const std::string& parentPath) {
    const std::string where = parentPath.empty() ? "objects" : parentPath;
    if (!data.is_object()) return Fail(build.file, where, "an object must be {...}");
    auto nameIt = data.find("name");
    if (nameIt == data.end() || !nameIt->is_string() || nameIt->get<std::string>().empty())
        return Fail(build.file, where, "an object needs a \"name\"");
    std::string name = nameIt->get<std::string>();
    if (name.find('/') != std::string::npos) return Fail(build.file, name, "a name cannot contain \"/\"");
    return name;
}

Result<void> SceneLoader::ReadObjectKeys(Build& build, const json& data, const std::string& where,
                                         SceneObject& object) {
    for (auto& [key, value] : data.items()) {
        if (key == "name" || key == "components" || key == "children") continue;
        if (key == "active") {
            if (!value.is_boolean()) return Fail(build.file, where, "\"active\" must be true or false");
            object.activeSelf = value.get<bool>();
        } else if (key == "rect") {
            if (auto r = ReadRect(value, object.rect); !r) return Fail(build.file, where, r.ErrorText());
        } else if (key == "on") {
            // The bindings are queued with a plain pointer to the object. It stays valid because
            // moving the owning unique_ptr into a parent does not move the object.
            if (!value.is_object()) return Fail(build.file, where, "\"on\" must map events to operations");
            for (auto& [event, target] : value.items())
                build.bindings.push_back({&object, event, &target, where, build.file});
        } else {
            return Fail(build.file, where, "unknown key \"" + key + "\"");
        }
    }
    return {};
}

// Creates each component and checks its keys against the registered type, but sets no field yet.
// "order" is the exception: it is no field of the type, is accepted for every type and goes
// straight to firstFrameOrder.
Result<void> SceneLoader::AttachComponents(Build& build, const json& data, const std::string& where,
                                           SceneObject& object) {
    auto comps = data.find("components");
    if (comps == data.end()) return {};
    if (!comps->is_array()) return Fail(build.file, where, "\"components\" must be a list");
    for (auto& c : *comps) {
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
            return Fail(build.file, where, "a component needs a \"type\"");
        std::string typeName = c["type"].get<std::string>();
        const ComponentType* type = ComponentRegistry::Global().Find(typeName);
        if (!type) return Fail(build.file, where, "unknown component type \"" + typeName + "\"");
        auto component = type->create();
        Component* raw = component.get();
        object.Attach(std::move(component));
        // Its fields are resolved once every object exists: they may name objects built later.
        for (auto& [key, value] : c.items()) {
            if (key == "type") continue;
            if (key == "order") {
                std::int32_t order = 0;
                if (!JsonInt32(value, order))
                    return Fail(build.file, where, typeName + " \"order\" must be an integer");
                raw->firstFrameOrder = order;
                continue;
            }
            const FieldInfo* field = type->FindField(key);
            if (!field) return Fail(build.file, where, typeName + " has no field \"" + key + "\"");
            build.fields.push_back({raw, field, &value, where + " " + typeName + "." + key, build.file});
        }
    }
    return {};
}

// Sibling names must differ, since a path picks a child by its name. BuildList also calls the
// lambda for objects that come from an include, so a clash between a child written here and one
// from an included part is caught as well.
Result<void> SceneLoader::BuildChildren(Build& build, const json& data, const std::string& where,
                                        SceneObject& object) {
    auto kids = data.find("children");
    if (kids == data.end()) return {};
    if (!kids->is_array()) return Fail(build.file, where, "\"children\" must be a list");
    std::vector<std::string> names;
    return BuildList(build, *kids, where, [&](std::unique_ptr<SceneObject> child) -> Result<void> {
        for (auto& n : names)
            if (n == child->Name()) return Fail(build.file, where, "two children are named \"" + n + "\"");
        names.push_back(child->Name());
        object.AddChild(std::move(child));
        return {};
    });
}

// Gives each finished object to `add`, which decides where it goes: under the staging root for a
// scene, under the parent for children. The objects of an include take the place of its entry in
// the order.
Result<void> SceneLoader::BuildList(Build& build, const json& list, const std::string& parentPath,
                                    const std::function<Result<void>(std::unique_ptr<SceneObject>)>& add) {
    for (auto& entry : list) {
        if (entry.is_object() && entry.contains("include")) {
            if (auto r = BuildInclude(build, entry, parentPath, add); !r) return r;
            continue;
        }
        auto built = BuildObject(build, entry, parentPath);
        if (!built) return Error{built.ErrorText()};
        if (auto r = add(std::move(built.Value())); !r) return r;
    }
    return {};
}

// Splices the objects of another asset file into the list being read. `entry` must hold an
// "include" key, as BuildList has checked, because reading a missing key of a const json is
// undefined behaviour.
Result<void> SceneLoader::BuildInclude(Build& build, const json& entry, const std::string& parentPath,
                                       const std::function<Result<void>(std::unique_ptr<SceneObject>)>& add) {
    const std::string where = parentPath.empty() ? "objects" : parentPath;
    const json& target = entry["include"];
    if (entry.size() != 1 || !target.is_string())
        return Fail(build.file, where, "an include must be {\"include\": \"path in the assets\"}");
    const std::string part = target.get<std::string>();
    // Compares the paths as written. If a.json includes b.json and b.json includes a.json again,
    // the list holds both by then and the second a.json is refused. A part included twice side by
    // side passes, because it is popped when done.
    for (auto& open : build.including)
        if (open == part) return Fail(build.file, where, "\"" + part + "\" includes itself");
    if (build.including.size() >= MaxIncludeDepth)
        return Fail(build.file, where, "includes nest deeper than " + std::to_string(MaxIncludeDepth));
    std::filesystem::path path = ResolveAsset(part);
    if (path.empty())
        return Fail(build.file, where, "include \"" + part + "\": not a path inside the assets");
    auto doc = ReadJson(path);
    if (!doc) return Fail(build.file, where, "include \"" + part + "\": " + doc.ErrorText());
    const json& data = *doc.Value();
    if (!data.is_object() || data.size() != 1 || !data.contains("objects") || !data["objects"].is_array())
        return Fail(part, "top level", "an included part must be {\"objects\": [...]}");

    // Objects of the part are built as if written in place: their paths and "/" references are the
    // including scene's, while messages name the part's own file.
    std::string outer = build.file;
    build.file = part;
    build.including.push_back(part);
    auto r = BuildList(build, data["objects"], parentPath, add);
    build.including.pop_back();
    build.file = outer;
    return r;
}

// Checks, for every object of the new scene, active or not, the objects that its component types
// look up by name. Just the first active match counts: if it lacks the needed component the build
// fails, even when a later object of that name has it. Messages name the scene file, also for
// objects from an included part.
Result<void> SceneLoader::CheckNamedObjects(Build& build) {
    // As Scene::Find looks at run time: the first object of that name, depth first, among active ones.
    std::function<SceneObject*(SceneObject&, const std::string&)> findActive =
        [&](SceneObject& o, const std::string& name) -> SceneObject* {
        for (auto& child : o.children) {
            if (!child->activeSelf) continue;
            if (child->Name() == name) return child.get();
            if (SceneObject* found = findActive(*child, name)) return found;
        }
        return nullptr;
    };
    std::function<Result<void>(SceneObject&)> visit = [&](SceneObject& o) -> Result<void> {
        for (auto& c : o.Components()) {
            const ComponentType* type = ComponentRegistry::Global().FindFor(*c);
            if (!type) continue;
            for (const NamedObjectNeed& need : type->namedObjects) {
                SceneObject* found = findActive(*build.root, need.objectName);
                if (!found)
                    return Fail(build.file, o.Path(),
                                type->name + " needs an active object named \"" + need.objectName +
                                    "\"; there is none");
                bool carries = false;
                for (auto& other : found->Components()) {
                    const Component& component = *other;
                    // Exact type comparison: a component of a derived class does not count.
                    carries = carries || std::type_index(typeid(component)) == need.componentType;
                }
                if (!carries)
                    return Fail(
                        build.file, o.Path(),
                        type->name + " needs \"" + need.objectName + "\" to carry a " + need.componentName);
            }
        }
        for (auto& child : o.children)
            if (auto r = visit(*child); !r) return r;
        return {};
    };
    return visit(*build.root);
}

// Builds the template once and drops the result, so a mistake in it shows when the scene loads and
// not at the first Instantiate. BuildTemplate comes back here for templates named in its fields.
// If A names B and B names A, the inner call finds A in templatesBeingChecked and returns success,
// and the outer call still reports an error in A. Success is remembered, a failure is not.
Result<void> SceneLoader::CheckTemplate(const TemplateRef& templ, const std::string& where) {
    if (templatesChecked.count(templ.resourcePath)) return {};
    for (auto& t : templatesBeingChecked)
        if (t == templ.resourcePath) return {};  // a template that names itself is checked once
    templatesBeingChecked.push_back(templ.resourcePath);
    auto built = BuildTemplate(templ);
    templatesBeingChecked.pop_back();
    if (!built) return Error{where + ": " + built.ErrorText()};
    // The trial object is never part of the scene; its components were never created.
    templatesChecked[templ.resourcePath] = true;
    return {};
}

// Second pass over the queued fields: ResolveField converts each value and the component's setter
// takes it. The setter also runs for a value left empty, such as a null reference or a clip that
// could not be loaded. The first error ends the pass.
Result<void> SceneLoader::ResolveFields(Build& build) {
    if (prefetchClips && loadClip) {
        // The clip paths go to prefetchClips in one call, before the first loadClip. They are
        // passed as written, so the list can hold empty, repeated or missing paths.
        std::vector<std::string> clips;
        for (const auto& p : build.fields)
            if (p.field->kind == FieldKind::Clip && p.value->is_string())
                clips.push_back(p.value->get<std::string>());
        if (!clips.empty()) prefetchClips(clips);
    }
    for (auto& p : build.fields) {
        FieldValue value;
        if (auto r = ResolveField(build, p, value); !r) return r;
        try {
            p.field->set(*p.component, value);
        } catch (const std::exception& e) {
            // Components that read their own data (animations, colour blocks) report problems this way.
            return Fail(p.file, p.where, e.what());
        }
    }
    return {};
}

Result<void> SceneLoader::ResolveField(Build& build, const PendingField& p, FieldValue& value) {
    const json& v = *p.value;
    auto wrong = [&](const char* what) { return Fail(p.file, p.where, std::string("must be ") + what); };
    switch (p.field->kind) {
        case FieldKind::Object:
        case FieldKind::Component:
            return ResolveReference(build, p, value);
        case FieldKind::Sprite:
            return ResolveSprite(p, value);
        case FieldKind::Clip:
            return ResolveClip(p, value);
        case FieldKind::Template:
            return ResolveTemplate(p, value);
        case FieldKind::Asset:
            return ResolveAssetFile(p, value);
        case FieldKind::Color:
            if (!ReadColor(v, value.color)) return wrong("a colour [r, g, b, a] or \"#rrggbbaa\"");
            break;
        case FieldKind::Int:
            // A number written 3.0 is refused here, because the parser stores it as a float; a
            // Float field takes both 3 and 3.0.
            if (!JsonInt32(v, value.i)) return wrong("an integer from -2147483648 to 2147483647");
            break;
        case FieldKind::Float:
            if (!JsonFloat(v, value.f)) return wrong("a finite number within the float range");
            break;
        case FieldKind::Bool:
            if (!v.is_boolean()) return wrong("true or false");
            value.b = v.get<bool>();
            break;
        case FieldKind::String:
            if (!v.is_string()) return wrong("a text");
            value.s = v.get<std::string>();
            break;
        case FieldKind::Json:
            // Hands over a pointer into the cached document, so the component must not use it
            // beyond the life of the loader's cache.
            value.json = &v;
            break;
    }
    return {};
}

// Paths start at the object that carries the component and are looked up among the objects of this
// build. null leaves the reference empty. A Component field gets both `object` and `component`, an
// Object field just the first.
Result<void> SceneLoader::ResolveReference(Build& build, const PendingField& p, FieldValue& value) {
    const json& v = *p.value;
    if (v.is_null()) return {};
    if (!v.is_string()) return Fail(p.file, p.where, "must be a path to an object");
    SceneObject* target = ResolvePath(p.component->Object(), *build.root, v.get<std::string>());
    if (!target) return Fail(p.file, p.where, "no object at \"" + v.get<std::string>() + "\"");
    value.object = target;
    if (p.field->kind != FieldKind::Component) return {};
    value.component = p.field->findComponent(*target);
    if (value.component) return {};
    const ComponentType* want = ComponentRegistry::Global().Find(p.field->componentType);
    return Fail(
        p.file, p.where,
        "object \"" + v.get<std::string>() + "\" has no " + (want ? want->name : "such") + " component");
}

// An empty path is accepted and leaves the sprite's path empty. A file that AssetFileProblem
// objects to fails the build, unlike a clip. The picture is not loaded here; the component gets
// its path.
Result<void> SceneLoader::ResolveSprite(const PendingField& p, FieldValue& value) {
    if (!p.value->is_string()) return Fail(p.file, p.where, "must be a sprite's asset path");
    std::string path = p.value->get<std::string>();
    if (!path.empty()) {
        std::string problem = AssetFileProblem(ResolveAsset(path), AssetLimits::imageBytes);
        if (!problem.empty()) return Fail(p.file, p.where, "sprite \"" + path + "\" " + problem);
    }
    value.sprite.path = path;
    return {};
}

// A value that is not a string still fails the build, and an empty path gives an empty clip.
// Without a loadClip the file is checked, but the clip stays empty and that is not logged.
Result<void> SceneLoader::ResolveClip(const PendingField& p, FieldValue& value) {
    if (!p.value->is_string()) return Fail(p.file, p.where, "must be a clip's asset path");
    std::string path = p.value->get<std::string>();
    if (path.empty()) return {};
    // A sound that is missing or cannot be decoded costs that sound only: the error is logged with its
    // place and the field stays empty, so the app still starts and the rest plays.
    std::string problem = AssetFileProblem(ResolveAsset(path), AssetLimits::audioBytes);
    if (!problem.empty()) {
        LogError(p.file + ": " + p.where + ": clip \"" + path + "\" " + problem);
        return {};
    }
    if (loadClip) {
        value.clip = loadClip(path);
        if (!value.clip) LogError(p.file + ": " + p.where + ": clip \"" + path + "\" cannot be decoded");
    }
    return {};
}

Result<void> SceneLoader::ResolveTemplate(const PendingField& p, FieldValue& value) {
    if (!p.value->is_string()) return Fail(p.file, p.where, "must be a template's resource path");
    value.templ.resourcePath = p.value->get<std::string>();
    if (value.templ.Empty()) return {};
    std::string problem = AssetFileProblem(TemplateFile(value.templ.resourcePath), AssetLimits::jsonBytes);
    if (!problem.empty())
        return Fail(p.file, p.where, "template \"" + value.templ.resourcePath + "\" " + problem);
    return CheckTemplate(value.templ, p.file + ": " + p.where);
}

// The path goes to the component as text in `value.s`. An empty path gets no exception here, in
// contrast to sprites, clips and templates.
Result<void> SceneLoader::ResolveAssetFile(const PendingField& p, FieldValue& value) {
    if (!p.value->is_string()) return Fail(p.file, p.where, "must be an asset path");
    value.s = p.value->get<std::string>();
    std::string problem = AssetFileProblem(ResolveAsset(value.s), AssetLimits::fontBytes);
    // These texts must match what AssetFileProblem returns word for word. If its wording changes,
    // the error falls to the general message below.
    if (problem == "not found" || problem == "is not a path inside the asset folder")
        return Fail(p.file, p.where, "file \"" + value.s + "\" not found in the assets");
    if (!problem.empty()) return Fail(p.file, p.where, "file \"" + value.s + "\" " + problem);
    return {};
}

Result<void> SceneLoader::ResolveBindings(Build& build) {
    for (auto& b : build.bindings) {
        auto binding = ResolveBinding(build, b);
        if (!binding) return Error{binding.ErrorText()};
        if (auto r = AttachBinding(b, binding.Value()); !r) return r;
    }
    return {};
}

// A binding is "Type.Operation" or {"op": "Type.Operation", "target": "path"}; an empty "target"
// counts as none. Type, operation and target are all looked up here, so a wrong name fails at load
// time and not at the first click.
Result<Binding> SceneLoader::ResolveBinding(Build& build, const PendingBinding& b) {
    const json& v = *b.value;
    std::string label, targetPath;
    if (v.is_string()) {
        label = v.get<std::string>();
    } else if (v.is_object() && v.contains("op") && v["op"].is_string()) {
        label = v["op"].get<std::string>();
        if (v.contains("target")) {
            if (!v["target"].is_string()) return Fail(b.file, b.where, "binding \"target\" must be a path");
            targetPath = v["target"].get<std::string>();
        }
    } else {
        return Fail(b.file, b.where, "binding \"" + b.event + "\" must be \"Type.Operation\"");
    }
    // Splits at the first dot: "Panel.Close" has its dot at 5 and gives "Panel" and "Close".
    // ".Close" and "Panel." are refused because one side would be empty.
    auto dot = label.find('.');
    if (dot == std::string::npos || dot == 0 || dot + 1 == label.size())
        return Fail(b.file, b.where,
                    "binding \"" + b.event + "\": \"" + label + "\" is not \"Type.Operation\"");
    std::string typeName = label.substr(0, dot), opName = label.substr(dot + 1);
    const ComponentType* type = ComponentRegistry::Global().Find(typeName);
    if (!type)
        return Fail(b.file, b.where,
                    "binding \"" + b.event + "\": unknown component type \"" + typeName + "\"");
    const OperationInfo* op = type->FindOperation(opName);
    if (!op)
        return Fail(b.file, b.where,
                    "binding \"" + b.event + "\": " + typeName + " has no operation \"" + opName + "\"");

    // The target is the named object, or else this object or the nearest ancestor with that component.
    Component* target = nullptr;
    auto findOn = [&](SceneObject& o) -> Component* {
        for (auto& c : o.Components()) {
            const Component& component = *c;
            if (std::type_index(typeid(component)) == type->type) return c.get();
        }
        return nullptr;
    };
    if (!targetPath.empty()) {
        SceneObject* o = ResolvePath(*b.object, *build.root, targetPath);
        if (!o) return Fail(b.file, b.where, "binding target \"" + targetPath + "\" not found");
        target = findOn(*o);
    } else {
        // The nearest match wins, the object itself included. In a template the walk stops at the
        // template's top object, which has no parent yet, so a binding cannot reach a component of
        // the scene it will be placed in.
        for (SceneObject* o = b.object; o && !target; o = o->Parent()) target = findOn(*o);
    }
    if (!target)
        return Fail(b.file, b.where,
                    "binding \"" + b.event + "\": no " + typeName + " on this object or above it");
    return Binding{target, op, label};
}

// Pointer events are bound on the object itself, while "click" goes to the first component on it
// that derives from Clickable; the build fails when there is none.
Result<void> SceneLoader::AttachBinding(const PendingBinding& b, const Binding& binding) {
    static const std::pair<const char*, PointerEvent> pointerEvents[] = {
        {"pointer-down", PointerEvent::Down},
        {"pointer-up", PointerEvent::Up},
        {"pointer-enter", PointerEvent::Enter},
        {"pointer-exit", PointerEvent::Exit}};
    for (auto& [name, event] : pointerEvents) {
        if (b.event == name) {
            b.object->Bind(event, binding);
            return {};
        }
    }
    if (b.event != "click") return Fail(b.file, b.where, "unknown event \"" + b.event + "\"");
    Clickable* button = nullptr;
    for (auto& c : b.object->Components())
        if ((button = dynamic_cast<Clickable*>(c.get()))) break;
    if (!button) return Fail(b.file, b.where, "binding \"click\" needs a Button on this object");
    button->AddClickBinding(binding);
    return {};
}

}  // namespace engine
