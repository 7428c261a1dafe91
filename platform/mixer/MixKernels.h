// The inner loops of the mixer: add one voice's samples, scaled by its gains, into an interleaved
// stereo bus. Written as plain loops over independent elements so the compiler turns them into vector
// instructions; nothing here branches per sample.
#pragma once

#include <cstdint>

namespace engine {

// One output frame advances the source by `step`, in 32.32 fixed point; this is a step of 1.0.
inline constexpr uint64_t UnitStep = uint64_t{1} << 32;

// Adds `frames` frames of `source` (1 or 2 channels) at constant gains. Audio thread.
void MixConstant(float* out, const float* source, int channels, int frames, float gainLeft, float gainRight);

// As MixConstant, with the gains moving linearly: frame i uses gain + delta × (i + 1). Audio thread.
void MixRamp(float* out, const float* source, int channels, int frames, float gainLeft, float gainRight,
             float deltaLeft, float deltaRight);

// Adds `frames` frames read at fixed-point positions position, position + step, ... with linear
// interpolation between neighbouring source frames. Every position read, and the frame after it, must lie
// inside the source. Gains move as in MixRamp (a delta of zero keeps them constant). Audio thread.
void MixInterpolated(float* out, const float* source, int channels, int frames, uint64_t position,
                     uint64_t step, float gainLeft, float gainRight, float deltaLeft, float deltaRight);

}  // namespace engine
