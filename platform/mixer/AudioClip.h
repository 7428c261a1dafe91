// Decoded sound, ready to mix: 32-bit float frames at the output rate, immutable once made, so the
// audio thread can read it without any synchronisation while someone holds the clip.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    // The longest clip accepted, in frames: about 22 minutes at 48 kHz, and well inside the 32-bit
    // frame positions that the voices use.
    static constexpr int64_t MaxFrames = int64_t{1} << 26;

    // Takes interleaved samples (1 or 2 channels). Returns nullptr for an unsupported channel count,
    // an empty or oversized buffer or a sample count that is not a whole number of frames.
    // Any thread; the clip is immutable afterwards.
    static std::shared_ptr<const AudioClip> FromSamples(std::vector<float> samples, int channels,
                                                        int sampleRate, std::string name);

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }
    int64_t Frames() const { return static_cast<int64_t>(samples.size()) / channels; }
    double LengthSeconds() const { return static_cast<double>(Frames()) / sampleRate; }
    // Interleaved samples, Frames() × Channels() of them.
    const float* Data() const { return samples.data(); }
    const std::vector<float>& Samples() const { return samples; }
    // The asset path the clip was loaded from (or the name it was given).
    const std::string& Name() const { return name; }

private:
    AudioClip(std::vector<float> samples, int channels, int sampleRate, std::string name);

    std::vector<float> samples;
    int channels;
    int sampleRate;
    std::string name;
};

}  // namespace engine
