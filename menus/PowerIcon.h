// The power button on the kit screen: it clicks and ends the app at once, without a question.
#pragma once

#include "platform/scene/Component.h"

class GeneralAudio;

class PowerIcon : public engine::Component {
public:
    GeneralAudio* generalaudio = nullptr;

    // Nothing is stored here: the settings are stored whenever they change. The app's exit steps run
    // as it ends. Main thread.
    void PowerIconPress();

    static void Register();
};
