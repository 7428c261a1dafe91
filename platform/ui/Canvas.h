// Starts a drawing layer: the object and everything below it draw in the order of `sortOrder` among all
// canvases (higher on top), and pointers hit the topmost layer first.
#pragma once

#include "platform/scene/Component.h"
#include "platform/scene/Dumpable.h"

namespace engine {

class Canvas : public Component, public Dumpable {
public:
    int sortOrder = 0;

    void Dump(nlohmann::json& entry) const override;

    static void Register();
};

}  // namespace engine
