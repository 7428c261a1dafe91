// The inner loops of the mixer.
#include "platform/mixer/MixKernels.h"

namespace engine {
namespace {

// Stereo source at constant gains: the interleaved samples are treated as a flat array and processed
// four at a time against the gain pattern L R L R, which maps onto one vector multiply-add.
void MixStereoConstant(float* __restrict out, const float* __restrict source, int frames, float gl,
                       float gr) {
    const float pattern[4] = {gl, gr, gl, gr};
    const int samples = frames * 2;
    int i = 0;
    for (; i + 16 <= samples; i += 16) {
        for (int k = 0; k < 16; ++k) out[i + k] += pattern[k & 3] * source[i + k];
    }
    for (; i + 4 <= samples; i += 4) {
        for (int k = 0; k < 4; ++k) out[i + k] += pattern[k] * source[i + k];
    }
    for (; i < samples; i += 2) {
        out[i] += gl * source[i];
        out[i + 1] += gr * source[i + 1];
    }
}

// Mono source at constant gains: each source sample feeds both output channels.
void MixMonoConstant(float* __restrict out, const float* __restrict source, int frames, float gl, float gr) {
    int f = 0;
    for (; f + 4 <= frames; f += 4) {
        for (int k = 0; k < 4; ++k) {
            out[2 * (f + k)] += gl * source[f + k];
            out[2 * (f + k) + 1] += gr * source[f + k];
        }
    }
    for (; f < frames; ++f) {
        out[2 * f] += gl * source[f];
        out[2 * f + 1] += gr * source[f];
    }
}

void MixStereoRamp(float* __restrict out, const float* __restrict source, int frames, float gl, float gr,
                   float dl, float dr) {
    for (int f = 0; f < frames; ++f) {
        const float step = static_cast<float>(f + 1);
        out[2 * f] += (gl + dl * step) * source[2 * f];
        out[2 * f + 1] += (gr + dr * step) * source[2 * f + 1];
    }
}

void MixMonoRamp(float* __restrict out, const float* __restrict source, int frames, float gl, float gr,
                 float dl, float dr) {
    for (int f = 0; f < frames; ++f) {
        const float step = static_cast<float>(f + 1);
        out[2 * f] += (gl + dl * step) * source[f];
        out[2 * f + 1] += (gr + dr * step) * source[f];
    }
}

constexpr float FractionScale = 1.0f / 4294967296.0f;

}  // namespace

void MixConstant(float* out, const float* source, int channels, int frames, float gainLeft, float gainRight) {
    if (channels == 2)
        MixStereoConstant(out, source, frames, gainLeft, gainRight);
    else
        MixMonoConstant(out, source, frames, gainLeft, gainRight);
}

void MixRamp(float* out, const float* source, int channels, int frames, float gainLeft, float gainRight,
             float deltaLeft, float deltaRight) {
    if (channels == 2)
        MixStereoRamp(out, source, frames, gainLeft, gainRight, deltaLeft, deltaRight);
    else
        MixMonoRamp(out, source, frames, gainLeft, gainRight, deltaLeft, deltaRight);
}

void MixInterpolated(float* __restrict out, const float* __restrict source, int channels, int frames,
                     uint64_t position, uint64_t step, float gainLeft, float gainRight, float deltaLeft,
                     float deltaRight) {
    for (int f = 0; f < frames; ++f) {
        const auto index = static_cast<std::size_t>(position >> 32);
        const float t = static_cast<float>(position & 0xFFFFFFFFu) * FractionScale;
        const float gl = gainLeft + deltaLeft * static_cast<float>(f + 1);
        const float gr = gainRight + deltaRight * static_cast<float>(f + 1);
        if (channels == 2) {
            const float* a = source + 2 * index;
            out[2 * f] += gl * (a[0] + (a[2] - a[0]) * t);
            out[2 * f + 1] += gr * (a[1] + (a[3] - a[1]) * t);
        } else {
            const float a = source[index];
            const float s = a + (source[index + 1] - a) * t;
            out[2 * f] += gl * s;
            out[2 * f + 1] += gr * s;
        }
        position += step;
    }
}

}  // namespace engine
