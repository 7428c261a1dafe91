// The scene: the hierarchy of objects under an invisible root, the lifecycle steps of their components,
// delayed destruction, object templates and scene loading.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/Result.h"
#include "platform/scene/AssetRefs.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"

namespace engine {

class SceneLoader;
struct ComponentType;

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The invisible root: the scene's top-level objects are its children. It has no name in paths.
    SceneObject& Root() { return *root; }
    const SceneObject& Root() const { return *root; }

    // The first object with this name that is active in the hierarchy, depth first; null if none.
    SceneObject* Find(std::string_view name) const;
    // The object at a path from the root ("Main/Rockset/snare1"), active or not.
    SceneObject* FindPath(std::string_view path) const { return root->FindPath(path); }

    // Loads a scene file (relative to the asset root or absolute). Objects kept across loads stay;
    // every other object is destroyed. On failure the current scene is left as it was.
    [[nodiscard]] Result<void> Load(const std::filesystem::path& file);
    // Creates an object from a template as the last child of `parent`; its components are created at
    // once and take their first-frame step before the next frame. A name that a sibling already has
    // gets a number: "Dialog", "Dialog (2)", "Dialog (3)".
    [[nodiscard]] Result<SceneObject*> Instantiate(const TemplateRef& templ, SceneObject& parent);

    SceneLoader& Loader() { return *loader; }

    // What the scene's owner lends its components (see SceneContext).
    SceneContext& Context() { return context; }
    const SceneContext& Context() const { return context; }

    // Lifecycle, called by the frame loop in this order each frame.
    void CreatePending();
    void RunFirstFrameSteps();
    void RunFrameSteps();
    void AdvanceDelayedDestroys(float deltaSeconds);
    bool HasDelayedDestroys() const { return !delayed.empty(); }
    void FreeDestroyed();
    void RunAppExit();

    // Every live component on an active object, in hierarchy order.
    std::vector<Component*> ActiveComponents() const;
    // The created components of one registered type that are not yet destroyed, active or not, in the
    // order they were created. Kept up as components are created and destroyed, so that finding the
    // few components of a type walks no hierarchy.
    const std::vector<Component*>& CreatedOfType(const ComponentType& type) const;

    // Called for each object as it leaves the scene (destroyed or unloaded), before it is freed; the
    // event system uses it to forget pointers to the object.
    void SetObjectRemovedListener(std::function<void(SceneObject&)> listener) {
        onRemoved = std::move(listener);
    }

    // Internal to SceneObject.
    void ScheduleDestroy(SceneObject& object, float delaySeconds);
    void CreateComponents(SceneObject& object);
    // Components created before but not started (their object went inactive first) start at the next
    // frame's first-frame steps.
    void NoteStartsPending() { startsPending = true; }
    long NextSequence() { return ++sequence; }

private:
    void MarkDestroyed(SceneObject& object);

    // First, so that it outlives the objects: their components may read it until they are freed.
    SceneContext context;
    std::unique_ptr<SceneObject> root;
    std::unique_ptr<SceneLoader> loader;
    struct DelayedDestroy {
        SceneObject* object;
        float remaining;
    };
    std::vector<DelayedDestroy> delayed;
    std::vector<std::unique_ptr<SceneObject>> graveyard;
    std::function<void(SceneObject&)> onRemoved;
    std::unordered_map<const ComponentType*, std::vector<Component*>> createdByType;
    long sequence = 0;
    bool startsPending = false;  // components may be waiting for their first-frame step
};

}  // namespace engine
