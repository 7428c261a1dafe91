// Moves a visible focus between the buttons of the topmost focus group on screen with the arrow keys,
// and presses the focused button with Enter, so that the panels work from a TV remote or a game
// controller. The topmost group is the one on screen under the highest canvas; it is found afresh each
// frame, so a panel that slides in takes the focus and gives it back when it slides out.
//
// The focus shows only once the keys are used: a pointer user never sees it. While a modal layer is
// open (a popup dialog, a panel with keys of its own) the navigator does nothing and shows no focus.
// Main thread only.
#pragma once

#include "platform/base/Geometry.h"

namespace engine {

class InputState;
class ModalLayers;
class Scene;
class SceneObject;
class FocusGroup;

class FocusNavigator {
public:
    // Reads the keys that went down for this frame and moves or presses; call once per frame, after the
    // frame's input has rolled over and before the components' steps.
    void Step(Scene& scene, const InputState& input, const ModalLayers& modal, Size screen);

    // The focused button's object, or null when no focus is shown.
    SceneObject* Focused() const { return keyboard ? focused : nullptr; }

    // Drops references to an object that leaves the scene.
    void Forget(SceneObject& object);

private:
    FocusGroup* group = nullptr;
    SceneObject* focused = nullptr;
    bool keyboard = false;  // the keys have been used, so the focus is shown
};

}  // namespace engine
