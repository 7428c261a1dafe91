/*
 * Passes clock, placement and metronome calls to a mixer it does not own, and gives 0, false or no
 * effect when it has none.
 */
#include "platform/runtime/Transport.h"

#include "platform/mixer/AudioEngine.h"
#include "platform/scene/SceneContext.h"

namespace engine {

// The mixer is looked up once, here: the returned object does not follow a later engine, so fetch
// a fresh one rather than keep it.
Transport Transport::Running() {
    SceneContext* running = SceneContext::Running();
    return Transport(running ? running->mixer : nullptr);
}

int Transport::SampleRate() const {
    return mixer ? mixer->SampleRate() : 0;
}

int64_t Transport::FramesMixed() const {
    return mixer ? mixer->FramesMixed() : 0;
}

void Transport::SetPlayTag(uint32_t tag) const {
    if (mixer) mixer->SetPlayTag(tag);
}

void Transport::SetPlayFrame(std::optional<int64_t> frame) const {
    if (mixer) mixer->SetPlayFrame(frame);
}

bool Transport::PopPlacement(VoicePlacement& placement) const {
    return mixer && mixer->PopPlacement(placement);
}

void Transport::SetMetronome(bool on, int bpm, int beats, float level, bool restart, uint32_t tag) const {
    if (mixer) mixer->SetMetronome(on, bpm, beats, level, restart, tag);
}

}  // namespace engine
