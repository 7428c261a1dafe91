// The audio clock as components reach it: the output's frame count, plays placed at a frame or tagged so
// the mixer reports where they started, and the metronome the mixer clicks to the sample. Each call
// forwards to the running engine's audio; main thread only. With no engine they answer as silence would.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/mixer/AudioCommands.h"

namespace engine::Transport {

// The output's sample rate (0 with no audio engine).
int SampleRate();
// Output frames mixed so far, counted from the first.
int64_t FramesMixed();
// Every play started while set carries the tag (0: none) or starts at the frame (see AudioEngine).
void SetPlayTag(uint32_t tag);
void SetPlayFrame(std::optional<int64_t> frame);
bool PopPlacement(VoicePlacement& placement);
void SetMetronome(bool on, int bpm, int beats, float level, bool restart = false, uint32_t tag = 0);

}  // namespace engine::Transport
