// Shared helpers for the audio tests.
#include "tests/support/TestAudio.h"

#include <algorithm>
#include <cmath>

#include "platform/base/Paths.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {

// Overwrites headless and keepMixed whatever the caller passed; the other settings go through as
// given.
std::unique_ptr<AudioEngine> MakeHeadless(AudioConfig config) {
    SetAssetRoot(ScratchFolder());
    config.headless = true;
    config.keepMixed = true;
    return AudioEngine::Create(config);
}

std::vector<float> Noise(size_t count, float amplitude, uint32_t seed) {
    std::vector<float> out(count);
    // Unsigned arithmetic wraps, so a seed gives the same sequence on every run; seed 0 starts
    // from state 1.
    uint32_t state = seed * 2654435761u + 1;
    for (auto& s : out) {
        state = state * 1664525u + 1013904223u;
        const float u = static_cast<float>(state >> 8) / 16777216.0f;  // 0..1
        // On the 16-bit grid, as the engine stores samples, so that a clip of it is kept exactly.
        float code = std::nearbyint((u * 2.0f - 1.0f) * amplitude * 32768.0f);
        if (code == 0.0f) code = 1.0f;
        // At amplitude 1, a u just under 1 rounds to 32768, one past the largest 16-bit code, and
        // is held at 32767.
        s = std::clamp(code, -32768.0f, 32767.0f) / 32768.0f;
    }
    return out;
}

// The length is tested on what has been collected, because first + count would overflow with the
// default count of SIZE_MAX.
std::vector<float> Channel(const std::vector<float>& stereo, int channel, size_t first, size_t count) {
    std::vector<float> out;
    const size_t frames = stereo.size() / 2;
    for (size_t f = first; f < frames && out.size() < count; ++f) out.push_back(stereo[2 * f + channel]);
    return out;
}

// Divides by the frames found, not by count: 20 frames asked for from frame 90 of 100 average over
// 10. An empty range gives 0.
double Rms(const std::vector<float>& stereo, int channel, size_t first, size_t count) {
    double sum = 0.0;
    size_t n = 0;
    for (size_t f = first; f < first + count && 2 * f + 1 < stereo.size(); ++f, ++n)
        sum += static_cast<double>(stereo[2 * f + channel]) * stereo[2 * f + channel];
    return n ? std::sqrt(sum / static_cast<double>(n)) : 0.0;
}

}  // namespace engine::audiotest
