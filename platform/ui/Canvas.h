// Starts a drawing layer: the object and everything below it draw in the order of `sortOrder` among all
// canvases (higher on top), and pointers hit the topmost layer first.
#pragma once

#include "platform/scene/Component.h"

namespace engine {

class Canvas : public Component {
public:
    int sortOrder = 0;

    static void Register();
};

}  // namespace engine
