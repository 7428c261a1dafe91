// The room reverb on the engine's mixer bus, as a scene component. The scene sets whether it starts
// enabled (off unless it says otherwise); switching crossfades so it never clicks.
#pragma once

#include "platform/scene/Component.h"

namespace engine {

class ReverbFilter : public Component {
public:
    bool enabled = false;

    void SetEnabled(bool on);
    bool Enabled() const { return enabled; }

    void OnCreate() override;
    static void Register();
};

}  // namespace engine
