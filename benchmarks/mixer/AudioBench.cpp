// The audio engine measured side by side with SDL_mixer on the same device settings (SDL's dummy
// driver, 48 kHz float stereo, 128-frame buffer, the same clip): the delay from a play to the first
// sample in the buffer the dummy driver's callback fills (dummy_driver_*: it ends at the callback, so it
// is no latency anyone hears; hit timing on a device with an exact period is in TimingBench), mixing
// cost per voice and frame on one shared clip, voices that fit in a 64-frame period, and allocations on
// the audio thread.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/mixer/BenchSupport.h"
#include "benchmarks/mixer/SdlCallbackTap.h"
#include "platform/backend/sdl/SdlAudioDevice.h"
#include "platform/base/Paths.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/WavWriter.h"
#include "tests/support/AllocationProbe.h"

namespace engine::audiobench {
namespace {

constexpr int Buffer = 128;
constexpr int LatencyHits = 1000;

// Measures hit latency from inside the callback. Called on the audio thread with each finished buffer;
// uses only atomics and storage reserved beforehand.
class HitTimer {
public:
    explicit HitTimer(int hits) : latencies(static_cast<size_t>(hits) * 2) {}

    void OnBuffer(const float* stereo, int frames) {
        const auto now = Clock::now().time_since_epoch().count();
        int first = -1;
        for (int f = 0; f < frames && first < 0; ++f)
            if (stereo[2 * f] != 0.0f || stereo[2 * f + 1] != 0.0f) first = f;
        if (pending.load(std::memory_order_acquire)) {
            if (first < 0) return;
            const double seconds =
                std::chrono::duration<double>(Clock::duration(now - playTime.load(std::memory_order_relaxed)))
                    .count();
            const size_t at = count.load(std::memory_order_relaxed);
            if (at < latencies.size()) {
                latencies[at] = {path.load(std::memory_order_relaxed), seconds * Rate + first};
                count.store(at + 1, std::memory_order_release);
            }
            pending.store(false, std::memory_order_release);
        } else if (first < 0) {
            silentSeen.store(true, std::memory_order_release);
        }
    }

    // Main thread: waits for a silent buffer, then a random moment, and marks the hit as played now.
    // Returns false when the device stopped answering.
    bool Arm(std::mt19937& random, int hitPath) {
        if (!WaitFor([&] { return silentSeen.load(std::memory_order_acquire); })) return false;
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, 4000)(random)));
        silentSeen.store(false, std::memory_order_relaxed);
        path.store(hitPath, std::memory_order_relaxed);
        playTime.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        pending.store(true, std::memory_order_release);
        return true;
    }

    bool WaitHeard() {
        return WaitFor([&] { return !pending.load(std::memory_order_acquire); });
    }

    std::vector<double> Of(int wantedPath) const {
        std::vector<double> out;
        const size_t n = count.load(std::memory_order_acquire);
        for (size_t i = 0; i < n; ++i)
            if (latencies[i].path == wantedPath) out.push_back(latencies[i].frames);
        return out;
    }

private:
    template <typename F>
    static bool WaitFor(F done) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(500);
        while (!done()) {
            if (Clock::now() > deadline) return false;
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
        return true;
    }

    struct Sample {
        int path;
        double frames;
    };
    std::vector<Sample> latencies;
    std::atomic<size_t> count{0};
    std::atomic<bool> pending{false};
    std::atomic<bool> silentSeen{false};
    std::atomic<int> path{0};
    std::atomic<Clock::rep> playTime{0};
};

class TimerObserver final : public RenderObserver {
public:
    explicit TimerObserver(HitTimer& timer) : timer(timer) {}
    void OnRenderEnd(const float* stereo, int frames) override { timer.OnBuffer(stereo, frames); }

private:
    HitTimer& timer;
};

// One round of the engine's hits, `hits` of each path taking turns (path 0 the pool, 1 a one-shot), timed
// by `timer`; empty, or why the engine could not play.
std::string EngineLatencyRound(HitTimer& timer, std::mt19937& random, int hits) {
    AudioConfig config;
    config.openDevice = OpenSdlAudioDevice;
    config.bufferFrames = Buffer;
    auto audio = AudioEngine::Create(config);
    if (!audio->HasOutput()) return "no SDL dummy audio device for the engine";
    auto clip = audio->LoadClip(ClickClip());
    SamplePool* pool = audio->MakePool(16);
    const int32_t id = pool->Load(ClickClip(), false);
    TimerObserver observer(timer);
    audio->SetRenderObserver(&observer);
    for (int i = 0; i < 2 * hits; ++i) {
        const int path = i % 2;
        if (!timer.Arm(random, path)) break;
        if (path == 0)
            pool->Play(id, 1.0f, -1.0f, 1, 0, 1.0f);
        else
            audio->PlayOneShot(clip, 1.0f);
        if (!timer.WaitHeard()) break;
        audio->Update();
    }
    audio->SetRenderObserver(nullptr);
    return {};
}

// One round of `hits` hits on SDL_mixer (path 2), timed by `timer`; empty, or why it could not play.
std::string SdlMixerLatencyRound(HitTimer& timer, std::mt19937& random, int hits) {
    SdlMixer mixer;
    if (!mixer.Ok()) return std::string("no SDL dummy audio device for SDL_mixer: ") + SDL_GetError();
    Mix_AllocateChannels(16);
    Mix_SetPostMix(
        [](void* user, Uint8* stream, int bytes) {
            static_cast<HitTimer*>(user)->OnBuffer(reinterpret_cast<const float*>(stream), bytes / 8);
        },
        &timer);
    for (int i = 0; i < hits; ++i) {
        if (!timer.Arm(random, 2)) break;
        Mix_PlayChannel(-1, mixer.Click(), 0);
        if (!timer.WaitHeard()) break;
    }
    Mix_SetPostMix(nullptr, nullptr);
    return {};
}

void ReportLatency(benchmark::State& state, const HitTimer& engineTimer, const HitTimer& mixerTimer) {
    const auto poolFrames = engineTimer.Of(0), oneShotFrames = engineTimer.Of(1),
               mixerFrames = mixerTimer.Of(2);
    state.counters["dummy_driver_pool_play_to_callback_frames_p99"] = Percentile(poolFrames, 0.99);
    state.counters["dummy_driver_pool_play_to_callback_frames_p50"] = Percentile(poolFrames, 0.50);
    state.counters["dummy_driver_oneshot_play_to_callback_frames_p99"] = Percentile(oneShotFrames, 0.99);
    state.counters["dummy_driver_oneshot_play_to_callback_frames_p50"] = Percentile(oneShotFrames, 0.50);
    state.counters["dummy_driver_sdlmixer_play_to_callback_frames_p99"] = Percentile(mixerFrames, 0.99);
    state.counters["dummy_driver_sdlmixer_play_to_callback_frames_p50"] = Percentile(mixerFrames, 0.50);
    state.counters["dummy_driver_play_to_callback_hits_per_path"] =
        static_cast<double>(std::min({poolFrames.size(), oneShotFrames.size(), mixerFrames.size()}));
}

// SDL's dummy driver opens one device at a time, so the two libraries take turns: ten rounds of 100 hits
// on each of pool, one-shot and SDL_mixer. Taking turns within one run means that changes in the
// machine's load fall on all three alike.
void Latency(benchmark::State& state) {
    for (auto _ : state) {
        constexpr int Rounds = 10;
        constexpr int HitsPerRound = LatencyHits / Rounds;
        HitTimer engineTimer(2 * LatencyHits), mixerTimer(LatencyHits);
        std::mt19937 random(7);
        for (int round = 0; round < Rounds; ++round) {
            std::string why = EngineLatencyRound(engineTimer, random, HitsPerRound);
            if (why.empty()) why = SdlMixerLatencyRound(mixerTimer, random, HitsPerRound);
            if (!why.empty()) {
                state.SkipWithError(why.c_str());
                return;
            }
        }
        ReportLatency(state, engineTimer, mixerTimer);
    }
}

double EngineMixNs(int voices) {
    AudioConfig config;
    config.headless = true;
    config.bufferFrames = Buffer;
    auto audio = AudioEngine::Create(config);
    SamplePool* pool = audio->MakePool(voices);
    // Every voice plays the one clip, so it may hold every stream: the cost of mixing is measured here,
    // not the per-pad limit that would fade the pad's older voices.
    pool->SetVoicesPerSample(voices);
    const int32_t id = pool->Load(LoopClip(), false);
    // Started one block apart, as hits would be, so the voices read different parts of the clip.
    for (int v = 0; v < voices; ++v) {
        pool->Play(id, 1.0f, -1.0f, 1, -1, 1.0f);
        audio->RenderFrames(Buffer);
    }
    const double seconds = SecondsPerBlock(2000, [&] { audio->RenderFrames(Buffer); });
    if (audio->ActiveVoices() != voices) std::abort();
    return seconds * 1e9 / (static_cast<double>(voices) * Buffer);
}

void EngineMixCost(benchmark::State& state) {
    for (auto _ : state) {
        const double v16 = EngineMixNs(16), v64 = EngineMixNs(64);
        state.counters["mix_ns_per_voice_frame_shared_clip_16"] = v16;
        state.counters["mix_ns_per_voice_frame_shared_clip_64"] = v64;
    }
}

double SdlMixerMixNs(SdlMixer& mixer, int voices) {
    const TappedCallback tap = LastOpenedCallback();
    // The device stays paused, so SDL's thread never calls the mixer while this thread does.
    SDL_PauseAudioDevice(tap.device, 1);
    Mix_AllocateChannels(voices);
    Mix_Chunk* loop = mixer.Load(LoopClip());
    std::vector<float> buffer(Buffer * 2);
    auto render = [&] { tap.callback(tap.userdata, reinterpret_cast<Uint8*>(buffer.data()), Buffer * 8); };
    for (int v = 0; v < voices; ++v) {
        Mix_PlayChannel(v, loop, -1);
        render();
    }
    const double seconds = SecondsPerBlock(2000, render);
    if (Mix_Playing(-1) != voices) std::abort();
    Mix_HaltChannel(-1);
    return seconds * 1e9 / (static_cast<double>(voices) * Buffer);
}

void SdlMixerMixCost(benchmark::State& state) {
    for (auto _ : state) {
        SdlMixer mixer;
        if (!mixer.Ok() || !LastOpenedCallback().callback) {
            state.SkipWithError("SDL_mixer did not open the dummy device");
            return;
        }
        const double v16 = SdlMixerMixNs(mixer, 16), v64 = SdlMixerMixNs(mixer, 64);
        state.counters["sdlmixer_mix_ns_per_voice_frame_shared_clip_16"] = v16;
        state.counters["sdlmixer_mix_ns_per_voice_frame_shared_clip_64"] = v64;
    }
}

// The 99th percentile of block times with `voices` one-shots sounding, at 64 frames a block.
double P99BlockSeconds(int voices) {
    AudioConfig config;
    config.headless = true;
    config.bufferFrames = 64;
    config.maxOneShotVoices = voices + 16;
    auto audio = AudioEngine::Create(config);
    auto clip = audio->LoadClip(LongClip());
    // Spread over 32 blocks, so that the voices read different parts of the clip.
    for (int b = 0, started = 0; b < 32; ++b) {
        const int until = voices * (b + 1) / 32;
        for (; started < until; ++started) audio->PlayOneShot(clip, 0.5f);
        audio->RenderFrames(64);
    }
    std::vector<double> times;
    for (int b = 0; b < 300; ++b) {
        const auto start = Clock::now();
        audio->RenderFrames(64);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    return Percentile(times, 0.99);
}

void MaxVoices64(benchmark::State& state) {
    for (auto _ : state) {
        const double period = 64.0 / Rate;
        // The engine keeps at most 65536 one-shot voices (P99BlockSeconds asks for 16 more than it
        // plays); beyond that every play would steal, which measures the stealing instead. The search
        // stops there, and a machine that mixes that many in time reports the cap.
        constexpr int Cap = 65536 - 16;
        int fits = 0, fails = 64;
        while (fails < Cap && P99BlockSeconds(fails) < period) {
            fits = fails;
            fails *= 2;
        }
        if (fails >= Cap) {
            if (P99BlockSeconds(Cap) < period)
                fits = fails = Cap;
            else
                fails = Cap;
        }
        while (fails - fits > std::max(16, fits / 50)) {
            const int middle = (fits + fails) / 2;
            (P99BlockSeconds(middle) < period ? fits : fails) = middle;
        }
        state.counters["max_voices_64_frames"] = fits;
    }
}

void RealTimeAllocations(benchmark::State& state) {
    for (auto _ : state) {
        AudioConfig config;
        config.openDevice = OpenSdlAudioDevice;
        config.bufferFrames = Buffer;
        auto audio = AudioEngine::Create(config);
        auto clip = audio->LoadClip(ClickClip());
        SamplePool* pool = audio->MakePool(16);
        const int32_t id = pool->Load(ClickClip(), false);
        audiotest::AllocationProbe probe;
        audiotest::AllocationProbe::Reset();
        audio->SetRenderObserver(&probe);
        for (int i = 0; i < 10000; ++i) {
            if (i % 2 == 0)
                audio->PlayOneShot(clip, 1.0f);
            else
                pool->Play(id, 1.0f, -1.0f, 1, 0, 1.0f);
            if (i % 10 == 9) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                audio->Update();
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        audio->SetRenderObserver(nullptr);
        const auto counts = audiotest::AllocationProbe::Counts();
        state.counters["rt_allocations"] = static_cast<double>(counts.allocations + counts.frees);
        state.counters["rt_locks"] = static_cast<double>(counts.locks);
        state.counters["rt_callbacks"] = static_cast<double>(counts.blocks);
    }
}

BENCHMARK(Latency)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EngineMixCost)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SdlMixerMixCost)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(MaxVoices64)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(RealTimeAllocations)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine::audiobench

int main(int argc, char** argv) {
    // Both libraries run on SDL's dummy driver: the same device for each, on any machine.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
