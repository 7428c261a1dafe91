// Marks a panel whose buttons can be reached without a pointer: on a TV box the arrow keys (and a game
// controller's D-pad) move a visible focus between the panel's shown buttons, and Enter (or the
// controller's A button) presses the focused one. The FocusNavigator does the moving; this only marks.
#pragma once

#include "platform/scene/Component.h"

namespace engine {

class FocusGroup : public Component {
public:
    static void Register();
};

}  // namespace engine
