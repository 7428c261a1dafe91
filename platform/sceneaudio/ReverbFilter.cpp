/*
 * Keeps the component's reverb flag and passes each switch made through SetEnabled to the mixer,
 * if there is one.
 */
#include "platform/sceneaudio/ReverbFilter.h"

#include "platform/mixer/AudioEngine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace engine {

void ReverbFilter::SetEnabled(bool on) {
    enabled = on;
    if (AudioEngine* mixer = Object().OwnerScene().Context().mixer) mixer->SetReverbEnabled(on);
}

void ReverbFilter::OnCreate() {
    // The registered field only fills the flag, so it is sent on here.
    SetEnabled(enabled);
}

void ReverbFilter::Register() {
    ComponentRegistry::Global()
        .Register<ReverbFilter>("ReverbFilter")
        .Field("enabled", &ReverbFilter::enabled);
}

}  // namespace engine
