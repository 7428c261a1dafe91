// The button on the kit screen that opens the main menu.
#pragma once

#include "platform/scene/Component.h"

class GeneralAudio;

namespace engine {
class SceneObject;
}

class MenuButton : public engine::Component {
public:
    GeneralAudio* generalaudio = nullptr;
    engine::SceneObject* mainmenu = nullptr;  // the menu panel, which carries the MainMenu component

    // Clicks, then has the menu mark the shown kit and slide in. Main thread.
    void MenuPress();

    static void Register();
};
