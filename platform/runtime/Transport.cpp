#include "platform/runtime/Transport.h"

#include "platform/mixer/AudioEngine.h"
#include "platform/runtime/Engine.h"

namespace engine::Transport {
namespace {

AudioEngine* Audio() {
    Engine* e = Engine::Current();
    return e ? e->Audio() : nullptr;
}

}  // namespace

int SampleRate() {
    AudioEngine* audio = Audio();
    return audio ? audio->SampleRate() : 0;
}

int64_t FramesMixed() {
    AudioEngine* audio = Audio();
    return audio ? audio->FramesMixed() : 0;
}

void SetPlayTag(uint32_t tag) {
    if (AudioEngine* audio = Audio()) audio->SetPlayTag(tag);
}

void SetPlayFrame(std::optional<int64_t> frame) {
    if (AudioEngine* audio = Audio()) audio->SetPlayFrame(frame);
}

bool PopPlacement(VoicePlacement& placement) {
    AudioEngine* audio = Audio();
    return audio && audio->PopPlacement(placement);
}

void SetMetronome(bool on, int bpm, int beats, float level, bool restart, uint32_t tag) {
    if (AudioEngine* audio = Audio()) audio->SetMetronome(on, bpm, beats, level, restart, tag);
}

}  // namespace engine::Transport
