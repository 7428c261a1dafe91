// Mixing where it hurts: 64 voices, each reading a clip of its own (as 16 different drums and their
// cymbals do), so that the samples come from memory rather than from a cache that one shared clip
// stays in; at the recorded rate and resampled (the pool's rates from 0.5 to 2); beside the floor, the
// fastest summing loop this machine allows over the same 16-bit samples into the same float buffer
// (eight voices a pass, summed as integers and converted once, with AVX2 where the processor has it),
// measured in the same run. Each figure is the median of
// 1,000 timed passes of a few blocks each, with the 99th percentile beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#include <string>
#include <vector>

#include "benchmarks/mixer/BenchSupport.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/MixKernels.h"
#include "platform/mixer/SamplePool.h"

namespace engine::audiobench {
namespace {

constexpr int Voices = 64;
constexpr int Block = 128;
// Blocks in one timed pass; the figures come from TimedSamples passes.
constexpr int BlocksPerPass = 4;

// Four seconds of stereo noise per voice, held as 16-bit samples: 48 MB in all, more than any cache.
const std::vector<std::string>& DistinctClips() {
    static const std::vector<std::string> clips = [] {
        std::vector<std::string> out;
        for (int v = 0; v < Voices; ++v)
            out.push_back(
                WriteClip("distinct" + std::to_string(v) + ".wav", Noise(4 * Rate, 0.05f, 1.0f, 1000 + v)));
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

    Spread NsPerVoiceFrame() {
        return TimedPasses([&] { audio->RenderFrames(Block * BlocksPerPass); },
                           double{Voices} * Block * BlocksPerPass);
    }
};

// Sums eight sources of 16-bit samples into the float block in one pass: each output sample is read and
// written once for all eight, the eight are added as integers (no gains, so no conversion a voice) and the
// sum is converted once. The loops any compiler builds, or AVX2 where the processor has it.
void SumEightPlain(float* block, const int16_t* const* s) {
    for (int i = 0; i < 2 * Block; ++i)
        block[i] += static_cast<float>(((s[0][i] + s[1][i]) + (s[2][i] + s[3][i])) +
                                       ((s[4][i] + s[5][i]) + (s[6][i] + s[7][i])));
}
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) inline __m256i Widen(const int16_t* p) {
    return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}
__attribute__((target("avx2"))) void SumEightAvx2(float* block, const int16_t* const* s) {
    for (int i = 0; i < 2 * Block; i += 8) {
        const __m256i a = _mm256_add_epi32(Widen(s[0] + i), Widen(s[1] + i));
        const __m256i b = _mm256_add_epi32(Widen(s[2] + i), Widen(s[3] + i));
        const __m256i c = _mm256_add_epi32(Widen(s[4] + i), Widen(s[5] + i));
        const __m256i d = _mm256_add_epi32(Widen(s[6] + i), Widen(s[7] + i));
        const __m256 sum =
            _mm256_cvtepi32_ps(_mm256_add_epi32(_mm256_add_epi32(a, b), _mm256_add_epi32(c, d)));
        _mm256_storeu_ps(block + i, _mm256_add_ps(_mm256_loadu_ps(block + i), sum));
    }
}
#endif

// The floor: each voice's samples added into the block, nothing else, eight voices a pass.
Spread FloorNsPerVoiceFrame(const std::vector<std::shared_ptr<const AudioClip>>& clips) {
    auto sum = &SumEightPlain;
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) sum = &SumEightAvx2;
#endif
    std::vector<float> block(2 * Block);
    std::vector<size_t> position(clips.size());
    for (size_t v = 0; v < clips.size(); ++v) position[v] = v * Block;
    const auto render = [&] {
        for (int b = 0; b < BlocksPerPass; ++b) {
            std::fill(block.begin(), block.end(), 0.0f);
            for (size_t v = 0; v + 8 <= clips.size(); v += 8) {
                const int16_t* sources[8];
                for (size_t k = 0; k < 8; ++k) {
                    const AudioClip& clip = *clips[v + k];
                    if (position[v + k] + Block > static_cast<size_t>(clip.Frames())) position[v + k] = 0;
                    sources[k] = clip.Data() + 2 * position[v + k];
                    position[v + k] += Block;
                }
                // The next eight voices' samples are asked for while these are summed, as the mixer asks
                // for the next voice's: the wait for memory overlaps the work.
                for (size_t k = v + 8; k < v + 16 && k < clips.size(); ++k) {
                    const AudioClip& clip = *clips[k];
                    const size_t at =
                        position[k] + Block > static_cast<size_t>(clip.Frames()) ? 0 : position[k];
                    const char* from = reinterpret_cast<const char*>(clip.Data() + 2 * at);
                    for (size_t b = 0; b < 2 * Block * sizeof(int16_t); b += 64) __builtin_prefetch(from + b);
                }
                sum(block.data(), sources);
            }
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
    };
    return TimedPasses(render, double{Voices} * Block * BlocksPerPass);
}

void DistinctMixCost(benchmark::State& state) {
    for (auto _ : state) {
        DistinctVoices recorded(false), resampled(true);
        // A first round of both, not kept: whichever is timed first on a fresh process runs slower for a
        // while (the memory of the clips is still settling), which would favour the one timed second.
        (void)FloorNsPerVoiceFrame(recorded.clips);
        (void)recorded.NsPerVoiceFrame();
        const Spread floor = FloorNsPerVoiceFrame(recorded.clips);
        const Spread distinct = recorded.NsPerVoiceFrame();
        const Spread shifted = resampled.NsPerVoiceFrame();
        state.counters["mix_floor_ns_per_voice_frame"] = floor.p50;
        state.counters["mix_floor_ns_per_voice_frame_p99"] = floor.p99;
        state.counters["mix_ns_per_voice_frame_distinct"] = distinct.p50;
        state.counters["mix_ns_per_voice_frame_distinct_p99"] = distinct.p99;
        state.counters["mix_ns_per_voice_frame_resampled"] = shifted.p50;
        state.counters["mix_ns_per_voice_frame_resampled_p99"] = shifted.p99;
        state.counters["mix_distinct_over_floor"] = distinct.p50 / floor.p50;
        state.counters["mix_resampled_over_distinct"] = shifted.p50 / distinct.p50;
        state.SetLabel(std::string("mixer kernels: ") + MixKernelName(ActiveMixKernels()));
    }
}

BENCHMARK(DistinctMixCost)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine::audiobench
