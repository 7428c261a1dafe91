#include "platform/ui/EventSystem.h"

#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace engine {
EventSystem* EventSystem::Current(const Scene& scene) {
    // Asked at every pointer event: the scene keeps its event systems, so none walks the hierarchy.
    const ComponentType* type = RegisteredType<EventSystem>();
    if (!type) return nullptr;
    for (Component* c : scene.CreatedOfType(*type))
        if (!c->Object().Destroyed() && c->Object().ActiveInHierarchy()) return static_cast<EventSystem*>(c);
    return nullptr;
}

void EventSystem::Register() {
    ComponentRegistry::Global().Register<EventSystem>("EventSystem");
}

}  // namespace engine
