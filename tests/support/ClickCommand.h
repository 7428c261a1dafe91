// The click the mixer tests place and find: one loud sample and three silent ones, so the frame a play
// starts at is plain to see in what was mixed.
#pragma once

#include <cstdint>

#include "platform/mixer/AudioClip.h"
#include "platform/mixer/AudioCommands.h"
#include "platform/mixer/MixKernels.h"

namespace engine::audiotest {

// 0.5, then silence, as the engine stores a 16-bit clip.
inline constexpr int16_t ClickCodes[4] = {16384, 0, 0, 0};

// A command that plays the click at full gain on both sides as `type` (a one-shot or a pool voice), at
// the original rate; when and where it plays is the caller's to set.
inline AudioCommand ClickCommand(AudioCommandType type) {
    AudioCommand command;
    command.type = type;
    command.data = ClickCodes;
    command.scale = AudioClip::UnitScale;
    command.frames = 4;
    command.channels = 1;
    command.step = UnitStep;
    command.left = command.right = 1.0f;
    return command;
}

}  // namespace engine::audiotest
