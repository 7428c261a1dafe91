// Decoded sound, ready to mix.
#include "platform/mixer/AudioClip.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

bool ShapeOk(size_t count, int channels, int sampleRate) {
    if (channels < 1 || channels > 2 || sampleRate <= 0 || count == 0) return false;
    if (count % static_cast<size_t>(channels) != 0) return false;
    return static_cast<int64_t>(count / static_cast<size_t>(channels)) <= AudioClip::MaxFrames;
}

// The finest step a clip takes: clips far quieter than this are hardly more than silence.
constexpr float MinScale = 0x1p-40f;

bool PowerOfTwo(float scale) {
    if (!(scale > 0.0f) || !std::isfinite(scale)) return false;
    int exponent = 0;
    return std::frexp(scale, &exponent) == 0.5f;
}

// A small, fast generator with a fixed seed: the dither is the same on every decode of a file.
struct Xorshift32 {
    uint32_t state = 0x9E3779B9u;
    // Uniform in [0, 1).
    float Next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return static_cast<float>(state >> 8) * (1.0f / 16777216.0f);
    }
};

}  // namespace

AudioClip::AudioClip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name,
                     float scale)
    : samples(std::move(samples)),
      channels(channels),
      sampleRate(sampleRate),
      scale(scale),
      name(std::move(name)) {}

std::shared_ptr<const AudioClip> AudioClip::FromPcm16(std::vector<int16_t> samples, int channels,
                                                      int sampleRate, std::string name, float scale) {
    if (!ShapeOk(samples.size(), channels, sampleRate) || !PowerOfTwo(scale)) return nullptr;
    // The constructor is private so that every clip goes through these checks; make_shared cannot
    // reach it, hence the plain new.
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(samples), channels, sampleRate, std::move(name), scale));
}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(const std::vector<float>& samples, int channels,
                                                        int sampleRate, std::string name) {
    if (!ShapeOk(samples.size(), channels, sampleRate)) return nullptr;
    float peak = 0.0f;
    for (const float s : samples) {
        if (!std::isfinite(s)) return nullptr;
        peak = std::max(peak, std::fabs(s));
    }
    float scale = MinScale;
    while (peak > 32767.0f * scale) scale *= 2.0f;
    // A clip that peaks at full scale, as a normalised recording does, keeps the full-scale step, its
    // very top stored one step short, rather than losing a bit of resolution over one sample.
    if (peak <= 1.0f) scale = std::min(scale, UnitScale);
    const float steps = 1.0f / scale;  // a power of two: the products below are exact

    std::vector<int16_t> codes(samples.size());
    bool onGrid = true;
    for (const float s : samples) {
        const float x = s * steps;
        if (x != std::nearbyint(x) || x > 32767.0f || x < -32768.0f) {
            onGrid = false;
            break;
        }
    }
    if (onGrid) {
        for (size_t i = 0; i < samples.size(); ++i) codes[i] = static_cast<int16_t>(samples[i] * steps);
    } else {
        Xorshift32 random;
        for (size_t i = 0; i < samples.size(); ++i) {
            const float x = samples[i] * steps;
            // Two uniform draws make the triangular density; both are drawn for every sample, so a
            // stretch of silence does not shift the dither of what follows.
            const float dither = random.Next() - random.Next();
            if (std::fabs(x) < 0.5f) continue;  // codes[i] stays 0
            const float rounded = std::nearbyint(x + dither);
            codes[i] = static_cast<int16_t>(std::clamp(rounded, -32768.0f, 32767.0f));
        }
    }
    return FromPcm16(std::move(codes), channels, sampleRate, std::move(name), scale);
}

std::vector<float> AudioClip::ToFloat() const {
    std::vector<float> out(samples.size());
    for (size_t i = 0; i < samples.size(); ++i) out[i] = static_cast<float>(samples[i]) * scale;
    return out;
}

}  // namespace engine
