// The inner loops of the mixer: add one voice's samples, scaled by its gains, into an interleaved
// stereo bus, or several voices' at once. The sources are 16-bit PCM, converted to float as they are
// read; the gains a loop takes already include the clip's step (AudioClip::Scale), so a sample adds
// gain × code. Each exists in a plain form that every compiler builds and,
// on x86, in SSE2 and AVX2 forms; the best form the processor runs is chosen once, when the program
// loads, and nothing here branches per sample.
#pragma once

#include <cstdint>

namespace engine {

// One output frame advances the source by `step`, in 32.32 fixed point; this is a step of 1.0.
inline constexpr uint64_t UnitStep = uint64_t{1} << 32;

// The most voices MixConstantGroup takes at once.
inline constexpr int MixGroupMax = 8;

// Adds `frames` frames of `source` (1 or 2 channels) at constant gains. Audio thread.
void MixConstant(float* out, const int16_t* source, int channels, int frames, float gainLeft,
                 float gainRight);

// As MixConstant, with the gains moving linearly: frame i uses gain + delta × (i + 1). Audio thread.
void MixRamp(float* out, const int16_t* source, int channels, int frames, float gainLeft, float gainRight,
             float deltaLeft, float deltaRight);

// Adds `frames` frames read at fixed-point positions position, position + step, ... with linear
// interpolation between neighbouring source frames. Every position read, and the frame after it, must lie
// inside the source. Gains move as in MixRamp (a delta of zero keeps them constant). Audio thread.
void MixInterpolated(float* out, const int16_t* source, int channels, int frames, uint64_t position,
                     uint64_t step, float gainLeft, float gainRight, float deltaLeft, float deltaRight);

// Adds `count` (1 to MixGroupMax) sources of `channels` channels each, `frames` frames from each at
// constant gains, in one pass over the bus: out += Σ gain_k × source_k. Audio thread.
void MixConstantGroup(float* out, int channels, int frames, int count, const int16_t* const* sources,
                      const float* gainsLeft, const float* gainsRight);

// The forms of the loops.
enum class MixKernelSet { Plain, Sse2, Avx2 };

// Whether this processor (and this build) runs a form.
bool MixKernelsSupported(MixKernelSet set);
// The form in use: the best supported, unless UseMixKernels chose another.
MixKernelSet ActiveMixKernels();
const char* MixKernelName(MixKernelSet set);
// Switches to a supported form (tests, benchmarks); false, and nothing changed, for one this processor
// cannot run. Not while an audio thread mixes.
bool UseMixKernels(MixKernelSet set);

// The table the loops are reached through; one per form.
struct MixKernelTable {
    void (*constant)(float*, const int16_t*, int, int, float, float);
    void (*ramp)(float*, const int16_t*, int, int, float, float, float, float);
    void (*interpolated)(float*, const int16_t*, int, int, uint64_t, uint64_t, float, float, float, float);
    void (*group)(float*, int, int, int, const int16_t* const*, const float*, const float*);
};

}  // namespace engine
