// Builds scene objects from data: scene files and object templates (JSON). Every field, reference and
// binding is checked against the component registry and the asset folder; the first problem stops the
// load with a message naming the file, the object and the field.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/base/AssetFile.h"
#include "platform/base/Geometry.h"
#include "platform/base/Result.h"
#include "platform/scene/AssetRefs.h"
#include "platform/scene/SceneObject.h"

namespace engine {

class Scene;
struct ComponentType;
struct FieldValue;

// Scene-wide values a scene file may set besides its objects.
struct SceneSettings {
    Vec2 referenceResolution{1920, 1080};
    Color background{0, 0, 0, 1};
};

class SceneLoader {
public:
    explicit SceneLoader(Scene& scene);

    // Decodes clips named by scene fields; without one, clip fields stay empty.
    void SetClipLoader(std::function<ClipRef(std::string_view assetPath)> loader) {
        loadClip = std::move(loader);
    }
    // Told every clip path a file's fields name before the first is loaded, so that they can be decoded
    // together rather than one after another; optional.
    void SetClipPrefetcher(std::function<void(const std::vector<std::string>& assetPaths)> prefetcher) {
        prefetchClips = std::move(prefetcher);
    }

    // The top-level objects of a scene file, fully built and checked, not yet in the scene.
    Result<std::vector<std::unique_ptr<SceneObject>>> BuildScene(const std::filesystem::path& file);
    // One object built from a template; its file is Templates/<resource path>.json under the asset root.
    Result<std::unique_ptr<SceneObject>> BuildTemplate(const TemplateRef& templ);

    // The values of the last scene file loaded.
    const SceneSettings& Settings() const { return settings; }

    static std::filesystem::path TemplateFile(std::string_view resourcePath);

private:
    struct PendingField;
    struct PendingBinding;
    struct Build;

    // Reads and parses a JSON asset (inside the assets unless `place` says otherwise), refusing files over
    // the size limit and documents nested deeper than AssetLimits::jsonDepth.
    Result<const nlohmann::json*> ReadJson(const std::filesystem::path& file,
                                           AssetPlace place = AssetPlace::InsideAssets);
    Result<std::unique_ptr<SceneObject>> BuildObject(Build& build, const nlohmann::json& data,
                                                     const std::string& where);
    // The steps of BuildObject: the object's checked name; its own keys ("active", "rect", "on"); its
    // components, whose fields are left for ResolveFields; its children.
    Result<std::string> ObjectName(Build& build, const nlohmann::json& data, const std::string& parentPath);
    Result<void> ReadObjectKeys(Build& build, const nlohmann::json& data, const std::string& where,
                                SceneObject& object);
    Result<void> AttachComponents(Build& build, const nlohmann::json& data, const std::string& where,
                                  SceneObject& object);
    Result<void> BuildChildren(Build& build, const nlohmann::json& data, const std::string& where,
                               SceneObject& object);
    // Builds a list of objects, where an entry {"include": "Scenes/Part.json"} stands for the objects of
    // that file ({"objects": [...]}), so a scene can be kept in parts that people edit separately.
    Result<void> BuildList(Build& build, const nlohmann::json& list, const std::string& parentPath,
                           const std::function<Result<void>(std::unique_ptr<SceneObject>)>& add);
    Result<void> BuildInclude(Build& build, const nlohmann::json& entry, const std::string& parentPath,
                              const std::function<Result<void>(std::unique_ptr<SceneObject>)>& add);
    static constexpr size_t MaxIncludeDepth = 8;
    // Objects nest no deeper than this below the scene's top, counting objects of included parts.
    static constexpr int MaxObjectDepth = 64;
    Result<void> ResolveFields(Build& build);
    // One field's value from its data, by the field's kind: a reference to an object or one of its
    // components, an asset checked in the asset folder (a sprite, a clip, a template, a file), or a
    // plain value.
    Result<void> ResolveField(Build& build, const PendingField& field, FieldValue& value);
    Result<void> ResolveReference(Build& build, const PendingField& field, FieldValue& value);
    Result<void> ResolveSprite(const PendingField& field, FieldValue& value);
    // A clip that is missing or cannot be decoded is logged and left empty rather than failing the load.
    Result<void> ResolveClip(const PendingField& field, FieldValue& value);
    Result<void> ResolveTemplate(const PendingField& field, FieldValue& value);
    Result<void> ResolveAssetFile(const PendingField& field, FieldValue& value);
    Result<void> ResolveBindings(Build& build);
    // A binding's operation and the component it runs on; then the binding put on its pointer event or
    // on the object's button.
    Result<Binding> ResolveBinding(Build& build, const PendingBinding& binding);
    Result<void> AttachBinding(const PendingBinding& pending, const Binding& binding);
    // Every object that a component of the scene finds by name is there, active, with its component.
    Result<void> CheckNamedObjects(Build& build);
    Result<void> CheckTemplate(const TemplateRef& templ, const std::string& where);

    Scene& scene;
    std::function<ClipRef(std::string_view)> loadClip;
    std::function<void(const std::vector<std::string>&)> prefetchClips;
    SceneSettings settings;
    // Parsed files, kept so that templates are read once however often they are instantiated.
    std::unordered_map<std::string, std::unique_ptr<nlohmann::json>> documents;
    std::vector<std::string> templatesBeingChecked;
    std::unordered_map<std::string, bool> templatesChecked;
};

}  // namespace engine
