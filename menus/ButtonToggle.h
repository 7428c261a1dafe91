// A two-state image button: each toggle flips its state, swaps its picture and reports the new state.
#pragma once

#include <functional>

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

// Draws itself through the image on its own object. Main thread only.
class ButtonToggle : public engine::Component {
public:
    // Called after every toggle with the new state; none unless code sets it.
    std::function<void(bool)> onToggle;
    bool isON = true;
    engine::Sprite imageOn;
    engine::Sprite imageOff;

    // Flips isON, redraws, then reports through onToggle when it is set.
    void Toggle();
    // The object's image shows imageOn while isON, else imageOff.
    void SetToggleImage();

    // Shows the start state from the first frame on.
    void OnFirstFrame() override;

    static void Register();
};
