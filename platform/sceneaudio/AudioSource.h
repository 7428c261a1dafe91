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

    // Plays `clip` once at `volumeScale` × volume, through a one-pole low-pass at `lowpassHz` when above 0.
    // A null clip plays nothing. Main thread.
    void PlayOneShot(const ClipRef& oneShotClip, float volumeScale = 1, float lowpassHz = 0);
    void Play() { PlayOneShot(clip, 1); }

    static void Register();
};

}  // namespace engine
