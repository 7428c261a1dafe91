// A component that takes the scene's "click" bindings (a button).
#pragma once

#include <vector>

#include "platform/scene/SceneObject.h"

namespace engine {

class Clickable {
public:
    virtual ~Clickable() = default;
    virtual void AddClickBinding(Binding binding) = 0;
    virtual const std::vector<Binding>& ClickBindings() const = 0;
};

}  // namespace engine
