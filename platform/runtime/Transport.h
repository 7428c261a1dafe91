// The audio clock of one mixer: the output's frame count, plays placed at a frame or tagged so the mixer
// reports where they started, and the metronome the mixer clicks to the sample. A component takes its
// scene's (Transport(Context().mixer)) and hands it to the takes and the metronome it drives. Main thread
// only. With no mixer it answers as silence would.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/mixer/AudioCommands.h"

namespace engine {

class AudioEngine;

class Transport {
public:
    explicit Transport(AudioEngine* mixer) : mixer(mixer) {}
    // The mixer of the running engine's scene context (SceneContext::Running), none while no engine runs:
    // for a caller outside a scene.
    static Transport Running();

    // The output's sample rate (0 with no mixer).
    int SampleRate() const;
    // Output frames mixed so far, counted from the first.
    int64_t FramesMixed() const;
    // Every play started while set carries the tag (0: none) or starts at the frame (see AudioEngine).
    void SetPlayTag(uint32_t tag) const;
    void SetPlayFrame(std::optional<int64_t> frame) const;
    bool PopPlacement(VoicePlacement& placement) const;
    void SetMetronome(bool on, int bpm, int beats, float level, bool restart = false, uint32_t tag = 0) const;

private:
    AudioEngine* mixer;
};

}  // namespace engine
