// A node of the scene: a name, an active flag, a place in the hierarchy, a rectangle and components.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/scene/Component.h"
#include "platform/scene/RectTransform.h"

namespace engine {

class Scene;
struct OperationInfo;

// The pointer events the event system delivers to an object.
enum class PointerEvent { Down, Up, Enter, Exit };
const char* PointerEventName(PointerEvent e);  // "pointer-down", ...

// An operation of a component bound to an event in the scene ("Rockset.PlaySnare1").
struct Binding {
    Component* target = nullptr;
    const OperationInfo* operation = nullptr;
    std::string label;  // "Type.Operation", as the scene wrote it

    void Invoke() const;
};

class SceneObject {
public:
    SceneObject(Scene& scene, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    const std::string& Name() const { return name; }
    Scene& OwnerScene() const { return *scene; }

    bool ActiveSelf() const { return activeSelf; }
    bool ActiveInHierarchy() const;
    // Activating an object whose components were never created creates them now.
    void SetActive(bool active);

    SceneObject* Parent() const { return parent; }
    int ChildCount() const { return static_cast<int>(children.size()); }
    SceneObject* Child(int index) const;
    // A direct child by name, active or not; null when there is none.
    SceneObject* FindChild(std::string_view childName) const;
    // The object at a "/"-separated path of child names below this one.
    SceneObject* FindPath(std::string_view path) const;
    // The path from the scene root, "Main/Rockset/snare1".
    std::string Path() const;

    // Takes a new child as the last one.
    SceneObject& AddChild(std::unique_ptr<SceneObject> child);

    template <class T>
    T* GetComponent() const {
        for (auto& c : components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    // The first component of the type on this object or below it, depth first.
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& child : children)
            if (auto* t = child->GetComponentInChildren<T>()) return t;
        return nullptr;
    }
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *c;
        Attach(std::move(c));
        return ref;
    }
    void Attach(std::unique_ptr<Component> component);
    const std::vector<std::unique_ptr<Component>>& Components() const { return components; }

    RectTransform& Rect() { return rect; }
    const RectTransform& Rect() const { return rect; }
    // The rectangle on screen in pixels after layout and animation, as of the last layout pass.
    const RectF& ScreenRect() const { return screenRect; }
    // The product of the animator alphas from the root down to here, as of the last layout pass.
    float Alpha() const { return alpha; }
    // Screen pixels per reference unit here (the screen's scale, animated and fitted drawings included),
    // as of the last layout pass: a label's font size in pixels is its size times this.
    float PixelScale() const { return pixelScale; }

    void Bind(PointerEvent event, Binding binding) { bindings[event] = std::move(binding); }
    const Binding* BindingFor(PointerEvent event) const;
    const std::map<PointerEvent, Binding>& Bindings() const { return bindings; }

    // Destroys the object and everything below it, now or after a delay in seconds of frame time.
    // "Now" takes it out of the scene at once; the memory is freed at the end of the current step.
    void Destroy(float delaySeconds = 0);
    bool Destroyed() const { return destroyed; }
    // Keeps the object (a root object) alive when another scene is loaded.
    void KeepAcrossLoads();
    bool KeptAcrossLoads() const { return keepAcrossLoads; }

private:
    friend class Scene;
    friend class SceneLoader;
    friend class SceneView;

    Scene* scene;
    std::string name;
    bool activeSelf = true;
    bool destroyed = false;
    bool keepAcrossLoads = false;
    SceneObject* parent = nullptr;
    std::vector<std::unique_ptr<SceneObject>> children;
    std::vector<std::unique_ptr<Component>> components;
    std::map<PointerEvent, Binding> bindings;
    RectTransform rect;
    RectF screenRect;
    float alpha = 1;
    float pixelScale = 1;
};

}  // namespace engine
