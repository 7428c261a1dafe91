/*
 * Passes a component's play and stop requests to the mixer of its object's scene, looked up on
 * each call; without a mixer, requests do nothing.
 */
#include "platform/sceneaudio/AudioSource.h"

#include "platform/mixer/AudioEngine.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/Scene.h"

namespace engine {

void AudioSource::PlayOneShot(const ClipRef& oneShotClip, float volumeScale, const void* group,
                              float lowpassHz) {
    if (!oneShotClip) return;
    AudioEngine* mixer = Object().OwnerScene().Context().mixer;
    if (!mixer) return;
    // Multiplied once per start: scale 0.5 at volume 0.8 passes 0.4, and later changes to volume
    // are not sent on.
    mixer->PlayOneShot(oneShotClip, volumeScale * volume, group, lowpassHz);
}

int AudioSource::StopOneShots(const void* group, float fadeSeconds) {
    AudioEngine* mixer = Object().OwnerScene().Context().mixer;
    return mixer ? mixer->StopOneShots(group, fadeSeconds) : 0;
}

void AudioSource::Register() {
    // Play, the one operation registered here, uses the component's clip at scale 1, without group
    // or low-pass.
    ComponentRegistry::Global()
        .Register<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Operation("Play", &AudioSource::Play);
}

}  // namespace engine
