// The toolkit's bootstrap: the component at the root of the toolkit's scene object. When it is created
// it keeps that object alive across scene loads and sets up the privacy/terms controller on its direct
// child named "PrivacyTOS".
#pragma once

#include "platform/scene/Component.h"

class KestrowAppTools : public engine::Component {
public:
    // Set in the scene and read by nothing: the controller is set up whatever they hold.
    bool enableTVControls = false;
    bool enablePrivacyTOS = true;

    void OnCreate() override;

    static void Register();
};
