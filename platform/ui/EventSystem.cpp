#include "platform/ui/EventSystem.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace engine {
namespace {

EventSystem* FindIn(const SceneObject& object) {
    if (!object.ActiveSelf() || object.Destroyed()) return nullptr;
    if (auto* e = object.GetComponent<EventSystem>()) return e;
    for (int i = 0; i < object.ChildCount(); ++i)
        if (auto* e = FindIn(*object.Child(i))) return e;
    return nullptr;
}

}  // namespace

EventSystem* EventSystem::Current(const Scene& scene) { return FindIn(scene.Root()); }

void EventSystem::Register() { ComponentRegistry::Global().Register<EventSystem>("EventSystem"); }

}  // namespace engine
