// Lines up the active children of its object in a row or a column, centred in the object, with a
// spacing between them: a dialog's buttons stay centred however many of them are shown.
#pragma once

#include "platform/scene/Component.h"

namespace engine {

class SceneObject;

class LayoutGroup : public Component {
public:
    bool vertical = false;
    float spacing = 0;  // reference units between two children

    // Sets each active child's anchor, pivot and position along the group's axis, from its own size
    // along that axis; the other axis is left as the child has it. The layout pass calls this before it
    // places the children.
    void Arrange(SceneObject& object) const;

    static void Register();
};

}  // namespace engine
