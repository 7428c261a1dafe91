// Decoded sound, ready to mix: 16-bit PCM frames at the output rate, immutable once made, so the audio
// thread can read it without any synchronisation while someone holds the clip. The mixer converts the
// samples to float as it mixes them; a sample's value is its 16-bit code times the clip's Scale().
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
    // The value of one step of a 16-bit sample at full scale (-1..1).
    static constexpr float UnitScale = 1.0f / 32768.0f;

    // Takes interleaved 16-bit samples (1 or 2 channels) as they are; `scale` is the value of one step,
    // a power of two (UnitScale for samples that span -1..1). Returns nullptr for an unsupported channel
    // count, an empty or oversized buffer, a sample count that is not a whole number of frames or a scale
    // that is not a positive power of two. Any thread; the clip is immutable afterwards.
    static std::shared_ptr<const AudioClip> FromPcm16(std::vector<int16_t> samples, int channels,
                                                      int sampleRate, std::string name,
                                                      float scale = UnitScale);

    // Takes interleaved float samples and stores them as 16-bit PCM (the same checks as FromPcm16; the
    // samples must be finite). The step is the smallest power of two that holds the clip's peak, so a
    // quiet clip keeps sixteen bits of its own, a loud one is not clipped, and none is coarser than
    // UnitScale unless it peaks above full scale (a peak of exactly 1.0 is stored one step short). Samples
    // that all lie on that grid (a 16-bit recording in a float file) are stored exactly; otherwise each is
    // rounded with triangular dither of one step either way, from a generator seeded the same for every clip,
    // so a file always decodes to the same clip, and samples under half a step become exact silence, so
    // silence before and after a sound stays silent.
    static std::shared_ptr<const AudioClip> FromSamples(const std::vector<float>& samples, int channels,
                                                        int sampleRate, std::string name);

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

    int Channels() const { return channels; }
    int SampleRate() const { return sampleRate; }
    int64_t Frames() const { return static_cast<int64_t>(samples.size()) / channels; }
    double LengthSeconds() const { return static_cast<double>(Frames()) / sampleRate; }
    // Interleaved 16-bit samples, Frames() × Channels() of them.
    const int16_t* Data() const { return samples.data(); }
    size_t SampleCount() const { return samples.size(); }
    // The value of one step of Data(): a sample's value is its code times this.
    float Scale() const { return scale; }
    // Sample `index` of the interleaved data as a value (its code times Scale()).
    float SampleAt(size_t index) const { return static_cast<float>(samples[index]) * scale; }
    // Every sample as a value: a copy, for tools and tests rather than for mixing.
    std::vector<float> ToFloat() const;
    // The asset path the clip was loaded from (or the name it was given).
    const std::string& Name() const { return name; }

private:
    AudioClip(std::vector<int16_t> samples, int channels, int sampleRate, std::string name, float scale);

    std::vector<int16_t> samples;
    int channels;
    int sampleRate;
    float scale;
    std::string name;
};

}  // namespace engine
