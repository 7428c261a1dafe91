/*
 * Plays the click where it can, then asks the host to quit; the press is registered as an
 * operation for the scene.
 */
#include "menus/PowerIcon.h"

#include "core/GeneralAudio.h"
#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneContext.h"
#include "platform/scene/SceneObject.h"

void PowerIcon::PowerIconPress() {
    if (generalaudio)
        generalaudio->PlayClick();
    else
        engine::LogError("PowerIcon on \"" + Object().Path() + "\": no generalaudio");
    // Runs after either branch, so a missing generalaudio is logged and the app still quits.
    Context().Host().Quit();
}

void PowerIcon::Register() {
    engine::ComponentRegistry::Global()
        .Register<PowerIcon>("PowerIcon")
        .Field("generalaudio", &PowerIcon::generalaudio)
        .Operation("PowerIconPress", &PowerIcon::PowerIconPress);
}
