// Decoded sound, ready to mix.
#include "platform/mixer/AudioClip.h"

namespace engine {

AudioClip::AudioClip(std::vector<float> samples, int channels, int sampleRate, std::string name)
    : samples(std::move(samples)), channels(channels), sampleRate(sampleRate), name(std::move(name)) {}

std::shared_ptr<const AudioClip> AudioClip::FromSamples(std::vector<float> samples, int channels,
                                                        int sampleRate, std::string name) {
    if (channels < 1 || channels > 2 || sampleRate <= 0 || samples.empty()) return nullptr;
    if (samples.size() % static_cast<size_t>(channels) != 0) return nullptr;
    if (static_cast<int64_t>(samples.size() / channels) > MaxFrames) return nullptr;
    // The constructor is private so that every clip goes through these checks; make_shared cannot
    // reach it, hence the plain new.
    return std::shared_ptr<const AudioClip>(
        new AudioClip(std::move(samples), channels, sampleRate, std::move(name)));
}

}  // namespace engine
