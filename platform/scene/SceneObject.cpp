/*
 * Keeps the scene's tree of objects: an object owns its children and components and points back to
 * its parent. Activity, paths and lookups are worked out by walking those links on every call, not
 * cached. Creating components, numbering them and scheduling destruction are left to the Scene
 * given at construction. A component gets its owner and sequence number in Attach, and reaches the
 * scene's context through that owner.
 */
#include "platform/scene/SceneObject.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace engine {

const ComponentType* Component::Type() const {
    // A failed lookup leaves the type null, so the next call asks the registry again.
    if (!type) type = ComponentRegistry::Global().FindFor(*this);
    return type;
}

SceneContext& Component::Context() const {
    // A component made on its own, never placed on an object, acts as on an idle device.
    static SceneContext none;
    return owner ? owner->OwnerScene().Context() : none;
}

const std::string& Component::TypeName() const {
    static const std::string none;
    // Type() must run first, since it fills the field read after it.
    return Type() ? type->name : none;
}

const char* PointerEventName(PointerEvent e) {
    switch (e) {
        case PointerEvent::Down:
            return "pointer-down";
        case PointerEvent::Up:
            return "pointer-up";
        case PointerEvent::Enter:
            return "pointer-enter";
        case PointerEvent::Exit:
            return "pointer-exit";
    }
    return "?";
}

void Binding::Invoke() const {
    if (target && operation && !target->Object().Destroyed()) operation->invoke(*target);
}

SceneObject::SceneObject(Scene& scene, std::string name) : scene(&scene), name(std::move(name)) {}

SceneObject::~SceneObject() = default;

bool SceneObject::ActiveInHierarchy() const {
    for (const SceneObject* o = this; o; o = o->parent) {
        if (!o->activeSelf || o->destroyed) return false;
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    if (activeSelf == active) return;
    activeSelf = active;
    // The flag is already set here because ActiveInHierarchy reads it. Under an inactive ancestor
    // nothing is created by this call.
    if (active && ActiveInHierarchy()) {
        scene->CreateComponents(*this);
        scene->NoteStartsPending();
    }
}

SceneObject* SceneObject::Child(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return children[index].get();
}

SceneObject* SceneObject::FindChild(std::string_view childName) const {
    for (auto& c : children)
        if (!c->destroyed && c->name == childName) return c.get();
    return nullptr;
}

SceneObject* SceneObject::FindPath(std::string_view path) const {
    const SceneObject* at = this;
    while (!path.empty() && at) {
        auto slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "a//b" equals "a/b" and an empty path gives this object.
        // Going ".." above the root gives null and ends the loop.
        if (part.empty() || part == ".") continue;
        at = part == ".." ? at->parent : at->FindChild(part);
    }
    return const_cast<SceneObject*>(at);
}

std::string SceneObject::Path() const {
    // The root adds nothing, so its child Main has the path "Main", and Rockset below that
    // "Main/Rockset".
    if (!parent) return {};
    std::string up = parent->Path();
    return up.empty() ? name : up + "/" + name;
}

SceneObject& SceneObject::AddChild(std::unique_ptr<SceneObject> child) {
    child->parent = this;
    children.push_back(std::move(child));
    // The reference outlasts later growth of the list, which moves only the owning pointers.
    return *children.back();
}

void SceneObject::Attach(std::unique_ptr<Component> component) {
    component->owner = this;
    component->sequence = scene->NextSequence();
    if (const ComponentType* t = ComponentRegistry::Global().FindFor(*component)) {
        component->type = t;
        component->firstFrameOrder = t->firstFrameOrder;
    }
    components.push_back(std::move(component));
}

const Binding* SceneObject::BindingFor(PointerEvent event) const {
    auto it = bindings.find(event);
    return it == bindings.end() ? nullptr : &it->second;
}

void SceneObject::Destroy(float delaySeconds) {
    scene->ScheduleDestroy(*this, delaySeconds);
}

void SceneObject::KeepAcrossLoads() {
    // Only a top-level object can outlive a load; for a nested one, its top-level ancestor is kept.
    SceneObject* top = this;
    while (top->parent && top->parent->parent) top = top->parent;
    // Called on Main/Rockset/snare1, this marks Main, the object directly below the root.
    top->keepAcrossLoads = true;
}

}  // namespace engine
