// What the audio benchmarks share: the clips they play (written once into a scratch asset folder),
// percentiles, and SDL_mixer opened on the same settings as the engine.
#pragma once

#include <SDL_mixer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "benchmarks/support/Percentile.h"

namespace engine::audiobench {

using Clock = std::chrono::steady_clock;
constexpr int Rate = 48000;

// The benchmark's asset folder (made, and set as the asset root, on first use).
const std::filesystem::path& Folder();
// Writes a 48 kHz float stereo WAV into the asset folder; returns its relative path.
std::string WriteClip(const std::string& name, const std::vector<float>& stereo);
// Stereo noise of `frames` frames from `seed`, starting at `amplitude` and decaying per frame.
std::vector<float> Noise(size_t frames, float amplitude, float decayPerFrame, unsigned seed = 42);

// A short hit that is loud from its first sample on, so its arrival in a buffer is unmistakable.
const std::string& ClickClip();
// One second of quiet noise, looped by the mixing benchmarks.
const std::string& LoopClip();
// Ten seconds, so that voices started for the capacity measurement never end during it.
const std::string& LongClip();

// Seconds per block for `blocks` calls of `render`, the best of three runs (the least disturbed by
// whatever else the machine does).
template <typename F>
double SecondsPerBlock(int blocks, F render) {
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        for (int b = 0; b < blocks; ++b) render();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count() / blocks);
    }
    return best;
}

using benchsupport::Percentile;

// Timing figures come from this many samples at least, with the median beside the 99th percentile.
constexpr int TimedSamples = 1000;
struct Spread {
    double p50 = 0;
    double p99 = 0;
};

// Times `samples` calls of `pass` (after a few untimed ones) and gives the nanoseconds per unit of work
// (`units` per pass) at the median and the 99th percentile.
template <typename F>
Spread TimedPasses(F pass, double units, int samples = TimedSamples) {
    for (int i = 0; i < 20; ++i) pass();
    std::vector<double> ns;
    ns.reserve(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const auto start = Clock::now();
        pass();
        ns.push_back(std::chrono::duration<double, std::nano>(Clock::now() - start).count() / units);
    }
    return {Percentile(ns, 0.5), Percentile(ns, 0.99)};
}

// SDL_mixer on the same settings (48 kHz float stereo, `bufferFrames`), with its own hold on SDL's audio
// subsystem.
class SdlMixer {
public:
    explicit SdlMixer(int bufferFrames = 128);
    ~SdlMixer();
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;

    bool Ok() const { return open && click; }
    Mix_Chunk* Click() const { return click; }
    Mix_Chunk* Load(const std::string& relative);

private:
    bool subsystem = false;
    bool open = false;
    Mix_Chunk* click = nullptr;
    std::vector<Mix_Chunk*> chunks;
};

}  // namespace engine::audiobench
