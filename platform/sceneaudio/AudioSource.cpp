#include "platform/sceneaudio/AudioSource.h"

#include "platform/runtime/Engine.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/scene/ComponentRegistry.h"

namespace engine {

void AudioSource::PlayOneShot(const ClipRef& oneShotClip, float volumeScale) {
    if (!oneShotClip) return;
    Engine* e = Engine::Current();
    if (!e || !e->Audio()) return;
    e->Audio()->PlayOneShot(oneShotClip, volumeScale * volume);
}

void AudioSource::Register() {
    ComponentRegistry::Global()
        .Register<AudioSource>("AudioSource")
        .Field("clip", &AudioSource::clip)
        .Field("volume", &AudioSource::volume)
        .Operation("Play", &AudioSource::Play);
}

}  // namespace engine
