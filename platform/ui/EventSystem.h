// Marks the scene as taking pointer input: the event system delivers pointer events and clicks only
// while an EventSystem component is active somewhere in the scene.
#pragma once

#include "platform/scene/Component.h"

namespace engine {

class Scene;

class EventSystem : public Component {
public:
    // The first created EventSystem in the scene that is active, or null.
    static EventSystem* Current(const Scene& scene);
    static void Register();
};

}  // namespace engine
