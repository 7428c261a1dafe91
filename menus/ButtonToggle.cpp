/*
 * Flips a two-state button and keeps its picture in step, both at the first frame and after each
 * toggle.
 */
#include "menus/ButtonToggle.h"

#include "platform/base/Log.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"
#include "platform/ui/Image.h"

void ButtonToggle::Toggle() {
    isON = !isON;
    SetToggleImage();
    // The flag and the picture are already new when the callback runs, and a missing image only
    // logs, so the state is still reported.
    if (onToggle) onToggle(isON);
}

void ButtonToggle::SetToggleImage() {
    auto* image = Object().GetComponent<engine::Image>();
    if (!image) {
        engine::LogError("ButtonToggle on \"" + Object().Path() + "\": no image to draw on");
        return;
    }
    image->sprite = isON ? imageOn : imageOff;
}

void ButtonToggle::OnFirstFrame() {
    SetToggleImage();
}

void ButtonToggle::Register() {
    engine::ComponentRegistry::Global()
        .Register<ButtonToggle>("ButtonToggle")
        .Field("isON", &ButtonToggle::isON)
        .Field("imageOn", &ButtonToggle::imageOn)
        .Field("imageOff", &ButtonToggle::imageOff)
        .Operation("Toggle", &ButtonToggle::Toggle)
        .Operation("SetToggleImage", &ButtonToggle::SetToggleImage);
}
