// Mixing where it hurts: 64 voices, each reading a clip of its own (as 16 different drums and their
// cymbals do), so that the samples come from memory rather than from a cache that one shared clip
// stays in; at the recorded rate and resampled (the pool's rates from 0.5 to 2); beside a plain loop
// that only sums the same samples into the same buffer, measured in the same run as the floor.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchmarks/mixer/BenchSupport.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"

namespace engine::audiobench {
namespace {

constexpr int Voices = 64;
constexpr int Block = 128;
constexpr int Blocks = 2000;

// Two seconds of stereo noise per voice: 48 MB in all, far more than any cache.
const std::vector<std::string>& DistinctClips() {
    static const std::vector<std::string> clips = [] {
        std::vector<std::string> out;
        for (int v = 0; v < Voices; ++v)
            out.push_back(
                WriteClip("distinct" + std::to_string(v) + ".wav", Noise(2 * Rate, 0.05f, 1.0f, 1000 + v)));
        return out;
    }();
    return clips;
}

// A headless engine with one pool stream per clip, looping, started one block apart as hits are.
struct DistinctVoices {
    std::unique_ptr<AudioEngine> audio;
    std::vector<std::shared_ptr<const AudioClip>> clips;

    // `resampled`: rates spread evenly over 0.5 to 2, none of them exactly 1.
    explicit DistinctVoices(bool resampled) {
        AudioConfig config;
        config.headless = true;
        config.bufferFrames = Block;
        audio = AudioEngine::Create(config);
        SamplePool* pool = audio->MakePool(Voices);
        for (int v = 0; v < Voices; ++v) {
            const int32_t id = pool->Load(DistinctClips()[static_cast<size_t>(v)], false);
            clips.push_back(pool->Sample(id));
            const float rate = resampled ? 0.5f + 1.5f * (static_cast<float>(v) + 0.5f) / Voices : 1.0f;
            pool->Play(id, 0.5f, -1.0f, 1, -1, rate);
            audio->RenderFrames(Block);
        }
        if (audio->ActiveVoices() != Voices) std::abort();
    }

    double NsPerVoiceFrame() {
        return SecondsPerBlock(Blocks, [&] { audio->RenderFrames(Block); }) * 1e9 / (double{Voices} * Block);
    }
};

// The floor: each voice's samples added into the block, nothing else.
double FloorNsPerVoiceFrame(const std::vector<std::shared_ptr<const AudioClip>>& clips) {
    std::vector<float> block(2 * Block);
    std::vector<size_t> position(clips.size());
    for (size_t v = 0; v < clips.size(); ++v) position[v] = v * Block;
    const auto render = [&] {
        std::fill(block.begin(), block.end(), 0.0f);
        for (size_t v = 0; v < clips.size(); ++v) {
            const AudioClip& clip = *clips[v];
            if (position[v] + Block > static_cast<size_t>(clip.Frames())) position[v] = 0;
            const float* source = clip.Data() + 2 * position[v];
            for (int i = 0; i < 2 * Block; ++i) block[static_cast<size_t>(i)] += source[i];
            position[v] += Block;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    };
    return SecondsPerBlock(Blocks, render) * 1e9 / (double{Voices} * Block);
}

void DistinctMixCost(benchmark::State& state) {
    for (auto _ : state) {
        DistinctVoices recorded(false), resampled(true);
        // Taking turns, the best of each: a busy moment of the machine falls on all three alike.
        double floor = 1e9, distinct = 1e9, shifted = 1e9;
        for (int round = 0; round < 5; ++round) {
            floor = std::min(floor, FloorNsPerVoiceFrame(recorded.clips));
            distinct = std::min(distinct, recorded.NsPerVoiceFrame());
            shifted = std::min(shifted, resampled.NsPerVoiceFrame());
        }
        state.counters["mix_floor_ns_per_voice_frame"] = floor;
        state.counters["mix_ns_per_voice_frame_distinct"] = distinct;
        state.counters["mix_ns_per_voice_frame_resampled"] = shifted;
        state.counters["mix_distinct_over_floor"] = distinct / floor;
        state.counters["mix_resampled_over_distinct"] = shifted / distinct;
    }
}

BENCHMARK(DistinctMixCost)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine::audiobench
