// A one-shot audio source on a scene object: each play starts a new voice of the clip on the engine's
// mixer bus (the bus the reverb acts on), overlapping whatever the source still plays.
#pragma once

#include "platform/scene/AssetRefs.h"
#include "platform/scene/Component.h"

namespace engine {

class AudioSource : public Component {
public:
    ClipRef clip;      // the source's own clip, for Play()
    float volume = 1;  // multiplies every voice the source starts

    // Plays `clip` once at `volumeScale` × volume. A null clip plays nothing. A `group` names the
    // instrument the voice belongs to (AudioEngine::PlayOneShot): its own voices make way for each other.
    // `lowpassHz` above 0 plays it through a one-pole low-pass with that corner. Main thread.
    void PlayOneShot(const ClipRef& oneShotClip, float volumeScale = 1, const void* group = nullptr,
                     float lowpassHz = 0);
    // Fades out the group's voices over `fadeSeconds`; returns how many were stopped.
    int StopOneShots(const void* group, float fadeSeconds);
    void Play() { PlayOneShot(clip, 1); }

    static void Register();
};

}  // namespace engine
