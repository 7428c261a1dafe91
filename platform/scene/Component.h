// The base of everything that lives on a scene object: the engine calls it when it is created, once
// before its first frame, every frame, and when the application exits.
#pragma once

#include <string>

namespace engine {

class SceneObject;
struct ComponentType;
struct SceneContext;

class Component {
public:
    Component() = default;
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    // The object the component is on. Valid for the component's whole life.
    SceneObject& Object() const { return *owner; }
    // What the engine lends the components of the object's scene: the mixer, the settings, the routines,
    // the input facts, the host, the cloud client and the frame's time (see SceneContext). This, not a
    // process-wide engine, is how a component reaches the engine. A component on no object gets a context
    // with none of them.
    SceneContext& Context() const;
    // The registered type name ("Image", "Rockset"); empty for a type that was never registered.
    const std::string& TypeName() const;
    // The registered type; null for a type that was never registered.
    const ComponentType* Type() const;
    // Whether OnCreate, and the first-frame step, have run.
    bool IsCreated() const { return created; }
    bool IsStarted() const { return started; }

    // Lifecycle steps, all on the main thread. OnCreate runs when the component's object is first active
    // in the hierarchy after the whole scene (or template) has been built and its fields filled.
    virtual void OnCreate() {}
    virtual void OnFirstFrame() {}
    virtual void OnFrame() {}
    virtual void OnAppExit() {}
    // Runs just before the component is freed, when its object is destroyed or the scene unloads.
    virtual void OnDestroy() {}

private:
    friend class SceneObject;
    friend class Scene;
    friend class SceneLoader;

    SceneObject* owner = nullptr;
    mutable const ComponentType* type = nullptr;
    bool created = false;
    bool started = false;
    int firstFrameOrder = 0;
    long sequence = 0;  // creation order, for stable ordering of steps
};

}  // namespace engine
