// Hit timing on a device with an exact period: for 64-, 128- and 256-frame blocks, the delay from a
// hit's event to its first sample, for the engine with stamped and with next-block timing (pool and
// one-shot) and for SDL_mixer, whose callback the same device drives in the same run; 1,000 hits a path
// and block size. Jitter is the spread of that delay (99th minus 1st percentile). Then the stamped paths
// again with late callbacks injected (every 8th callback wakes 2 ms late): hits that sounded in a frame
// before their place. Also: late callbacks in a long roll of 64 voices at 64 frames on a real-time
// thread.
#include <SDL.h>
#include <SDL_mixer.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/mixer/BenchSupport.h"
#include "benchmarks/mixer/ExactPeriodDevice.h"
#include "benchmarks/mixer/SdlCallbackTap.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"

namespace engine::audiobench {
namespace {

// Hits per path and block size, in rounds that take turns between the engine and SDL_mixer, so that
// changes in the machine's load fall on all of them alike.
constexpr int Rounds = 4;
constexpr int HitsPerRound = 250;
// The injected late wake-ups.
constexpr int LateEvery = 8;
constexpr int64_t LateByNs = 2'000'000;
// Each round's device runs this long before its first hit, as the app's runs from start-up on.
constexpr auto WarmUp = std::chrono::milliseconds(200);

template <typename F>
bool WaitFor(F done, std::chrono::milliseconds limit = std::chrono::milliseconds(500)) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    return true;
}

// The delay from each hit's event to its first sample, in frames, as the device's exact timeline has
// it: frame f of the output is due at the device's start plus f frames. OnBlock runs on the device's
// thread and uses only atomics and storage reserved beforehand.
class HitDelays final : public BlockTap {
public:
    // `placeFrames`: the delay a stamped hit is meant to have (its place is the frame the event's moment
    // plus this falls in); 0 when there is no place to keep.
    explicit HitDelays(int hits, int placeFrames = 0)
        : delays(static_cast<size_t>(hits)), place(placeFrames) {}

    void SetDevice(const ExactPeriodDevice* d) { device = d; }

    void OnBlock(const float* stereo, int frames, int64_t firstFrame) override {
        int first = -1;
        for (int f = 0; f < frames && first < 0; ++f)
            if (stereo[2 * f] != 0.0f || stereo[2 * f + 1] != 0.0f) first = f;
        if (pending.load(std::memory_order_acquire)) {
            if (first < 0) return;
            const size_t at = count.load(std::memory_order_relaxed);
            if (at < delays.size()) {
                const double event = eventFrame.load(std::memory_order_relaxed);
                delays[at] = static_cast<double>(firstFrame + first) - event;
                const double placeFrame = std::floor(event + place);
                if (place > 0 && static_cast<double>(firstFrame + first) < placeFrame) {
                    early.fetch_add(1, std::memory_order_relaxed);
                    const double by = placeFrame - static_cast<double>(firstFrame + first);
                    if (by > earliest.load(std::memory_order_relaxed))
                        earliest.store(by, std::memory_order_relaxed);
                }
                count.store(at + 1, std::memory_order_release);
            }
            pending.store(false, std::memory_order_release);
        } else if (first < 0) {
            silentSeen.store(true, std::memory_order_release);
        }
    }

    // Main thread, with this tap just set on the device: waits for a silent block, then for a random
    // moment within the next two blocks, and returns that moment as the hit's event time. Empty when the
    // device stopped answering. The silent block must come after this call began: one this tap saw
    // after its own last hit says nothing of the hit that another tap measured since, whose sound may
    // still be playing, and whose tail would then be taken for this hit's first sample.
    std::optional<Clock::time_point> Arm(std::mt19937& random, int blockFrames) {
        silentSeen.store(false, std::memory_order_release);
        if (!WaitFor([&] { return silentSeen.load(std::memory_order_acquire); })) return std::nullopt;
        const int spanUs = 2 * blockFrames * 1'000'000 / Rate;
        std::this_thread::sleep_for(
            std::chrono::microseconds(std::uniform_int_distribution<int>(0, spanUs)(random)));
        silentSeen.store(false, std::memory_order_relaxed);
        const Clock::time_point now = Clock::now();
        const double frame =
            std::chrono::duration<double>(now - device->FrameTime(0)).count() * static_cast<double>(Rate);
        eventFrame.store(frame, std::memory_order_relaxed);
        pending.store(true, std::memory_order_release);
        return now;
    }

    bool WaitHeard() {
        return WaitFor([&] { return !pending.load(std::memory_order_acquire); });
    }

    uint64_t Early() const { return early.load(); }
    // Frames the earliest of those came before its place.
    double Earliest() const { return earliest.load(); }

    std::vector<double> Delays() const {
        return std::vector<double>(delays.begin(), delays.begin() + static_cast<long>(count.load()));
    }

private:
    const ExactPeriodDevice* device = nullptr;
    std::vector<double> delays;
    int place = 0;
    std::atomic<uint64_t> early{0};
    std::atomic<double> earliest{0};
    std::atomic<size_t> count{0};
    std::atomic<bool> pending{false};
    std::atomic<bool> silentSeen{false};
    std::atomic<double> eventFrame{0};
};

// An opener that makes the exact device and tells where it is.
AudioDeviceOpener ExactOpener(ExactPeriodDevice*& made, bool lateWakes = false) {
    return [&made, lateWakes](const AudioDeviceRequest& request, AudioRenderer& renderer, std::string&) {
        auto device = std::make_unique<ExactPeriodDevice>(request, renderer);
        if (lateWakes) device->SetLateWakes(LateEvery, LateByNs);
        made = device.get();
        return std::unique_ptr<AudioDevice>(std::move(device));
    };
}

// One round of the engine on the exact device: hits alternate between the pool and the one-shot source,
// each stamped with its event time as the engine's dispatch stamps input.
// `wakeFloorsUs`, when given, gets the device thread's least wake-up lag of the round.
bool EngineRound(int blockFrames, AudioTiming timing, std::mt19937& random, HitDelays& pool,
                 HitDelays& oneShot, bool lateWakes = false, std::vector<double>* wakeFloorsUs = nullptr) {
    ExactPeriodDevice* device = nullptr;
    AudioConfig config;
    config.bufferFrames = blockFrames;
    config.timing = timing;
    config.openDevice = ExactOpener(device, lateWakes);
    auto audio = AudioEngine::Create(config);
    if (!device || !WaitFor([&] { return device->Running(); })) return false;
    auto clip = audio->LoadClip(ClickClip());
    SamplePool* samples = audio->MakePool(16);
    const int32_t id = samples->Load(ClickClip(), false);
    std::this_thread::sleep_for(WarmUp);
    audio->Update();
    bool ok = true;
    for (int i = 0; i < 2 * HitsPerRound && ok; ++i) {
        HitDelays& delays = i % 2 == 0 ? pool : oneShot;
        delays.SetDevice(device);
        device->SetTap(&delays);
        const auto eventTime = delays.Arm(random, blockFrames);
        if (!eventTime) {
            ok = false;
            break;
        }
        audio->SetEventTime(*eventTime);
        if (i % 2 == 0)
            samples->Play(id, 1.0f, -1.0f, 1, 0, 1.0f);
        else
            audio->PlayOneShot(clip, 1.0f);
        audio->SetEventTime(std::nullopt);
        ok = delays.WaitHeard();
        audio->Update();
    }
    if (wakeFloorsUs && device->EarliestWakeNs() >= 0)
        wakeFloorsUs->push_back(static_cast<double>(device->EarliestWakeNs()) / 1000.0);
    // The device's thread stops with the engine, before the tap it may still be calling goes.
    audio.reset();
    return ok;
}

// SDL_mixer's callback as SDL's own audio thread calls it: under the device's lock, which
// Mix_PlayChannel takes too.
class SdlMixerRenderer final : public AudioRenderer {
public:
    explicit SdlMixerRenderer(const TappedCallback& tap) : tap(tap) {}
    void RenderAudio(float* stereo, int frames) override {
        SDL_LockAudioDevice(tap.device);
        tap.callback(tap.userdata, reinterpret_cast<Uint8*>(stereo),
                     frames * 2 * static_cast<int>(sizeof(float)));
        SDL_UnlockAudioDevice(tap.device);
    }

private:
    TappedCallback tap;
};

bool SdlMixerRound(int blockFrames, std::mt19937& random, HitDelays& delays) {
    SdlMixer mixer(blockFrames);
    const TappedCallback tap = LastOpenedCallback();
    if (!mixer.Ok() || !tap.callback) return false;
    // SDL's own thread stays paused; the exact device calls the mixer instead.
    SDL_PauseAudioDevice(tap.device, 1);
    Mix_AllocateChannels(16);
    SdlMixerRenderer renderer(tap);
    bool ok = true;
    {
        ExactPeriodDevice device({Rate, blockFrames}, renderer);
        delays.SetDevice(&device);
        device.SetTap(&delays);
        device.Start();
        ok = WaitFor([&] { return device.Running(); });
        std::this_thread::sleep_for(WarmUp);
        for (int i = 0; i < HitsPerRound && ok; ++i) {
            if (!delays.Arm(random, blockFrames)) {
                ok = false;
                break;
            }
            Mix_PlayChannel(-1, mixer.Click(), 0);
            ok = delays.WaitHeard();
        }
    }
    return ok;
}

double Jitter(const std::vector<double>& delays) {
    return Percentile(delays, 0.99) - Percentile(delays, 0.01);
}

void HitTiming(benchmark::State& state) {
    for (auto _ : state) {
        std::mt19937 random(7);
        double worstStampedJitter = 0;
        uint64_t earlyHits = 0, lateWakeEarlyHits = 0, lateWakeHits = 0;
        double earliestExact = 0, earliestLate = 0;
        for (const int block : {64, 128, 256}) {
            const int hits = Rounds * HitsPerRound;
            HitDelays stampedPool(hits, block), stampedOneShot(hits, block), nextPool(hits),
                nextOneShot(hits), sdl(hits), latePool(hits, block), lateOneShot(hits, block);
            std::vector<double> wakeFloorsUs;
            for (int round = 0; round < Rounds; ++round) {
                if (!EngineRound(block, AudioTiming::Stamped, random, stampedPool, stampedOneShot, false,
                                 &wakeFloorsUs) ||
                    !EngineRound(block, AudioTiming::NextBlock, random, nextPool, nextOneShot)) {
                    state.SkipWithError("the engine on the exact device stopped answering");
                    return;
                }
                if (!SdlMixerRound(block, random, sdl)) {
                    state.SkipWithError("SDL_mixer on the exact device stopped answering");
                    return;
                }
                if (!EngineRound(block, AudioTiming::Stamped, random, latePool, lateOneShot, true,
                                 &wakeFloorsUs)) {
                    state.SkipWithError(
                        "the engine on the exact device with late wake-ups stopped answering");
                    return;
                }
            }
            earlyHits += stampedPool.Early() + stampedOneShot.Early();
            lateWakeEarlyHits += latePool.Early() + lateOneShot.Early();
            lateWakeHits += latePool.Delays().size() + lateOneShot.Delays().size();
            earliestExact = std::max({earliestExact, stampedPool.Earliest(), stampedOneShot.Earliest()});
            earliestLate = std::max({earliestLate, latePool.Earliest(), lateOneShot.Earliest()});
            const std::string b = std::string("_").append(std::to_string(block));
            const auto record = [&](const std::string& name, const HitDelays& delays) {
                const auto d = delays.Delays();
                state.counters[name + "_jitter_frames" + b] = Jitter(d);
                state.counters[name + "_latency_p99_frames" + b] = Percentile(d, 0.99);
                state.counters[name + "_latency_p50_frames" + b] = Percentile(d, 0.5);
                state.counters[name + "_latency_p1_frames" + b] = Percentile(d, 0.01);
                state.counters[name + "_hits" + b] = static_cast<double>(d.size());
            };
            record("stamped_pool", stampedPool);
            record("stamped_oneshot", stampedOneShot);
            record("nextblock_pool", nextPool);
            record("nextblock_oneshot", nextOneShot);
            record("sdlmixer", sdl);
            record("stamped_late_wakes_pool", latePool);
            record("stamped_late_wakes_oneshot", lateOneShot);
            // The least wake-up lag of each stamped round's device: how far apart these lie bounds how
            // close to one frame the stamped jitter can come on this machine.
            if (!wakeFloorsUs.empty()) {
                state.counters["stamped_wake_floor_us_min" + b] =
                    *std::min_element(wakeFloorsUs.begin(), wakeFloorsUs.end());
                state.counters["stamped_wake_floor_us_max" + b] =
                    *std::max_element(wakeFloorsUs.begin(), wakeFloorsUs.end());
            }
            worstStampedJitter =
                std::max({worstStampedJitter, Jitter(stampedPool.Delays()), Jitter(stampedOneShot.Delays())});
            if (block == 128) {
                // The headline figures: the engine's stamped pool and one-shot at the default block, beside
                // next-block timing and SDL_mixer on the same device.
                state.counters["stamped_latency_p99_frames"] = std::max(
                    Percentile(stampedPool.Delays(), 0.99), Percentile(stampedOneShot.Delays(), 0.99));
                state.counters["nextblock_jitter_frames"] =
                    std::max(Jitter(nextPool.Delays()), Jitter(nextOneShot.Delays()));
                state.counters["sdlmixer_jitter_frames"] = Jitter(sdl.Delays());
                state.counters["timing_hits_per_path"] = static_cast<double>(std::min(
                    {stampedPool.Delays().size(), stampedOneShot.Delays().size(), sdl.Delays().size()}));
            }
        }
        state.counters["stamped_jitter_frames"] = worstStampedJitter;
        // Hits (stamped, pool and one-shot, every block size) that sounded in a frame before their place:
        // on the exact device, and with late wake-ups injected.
        state.counters["stamped_early_hits_exact_device"] = static_cast<double>(earlyHits);
        state.counters["stamped_early_hits"] = static_cast<double>(lateWakeEarlyHits);
        state.counters["stamped_late_wake_hits"] = static_cast<double>(lateWakeHits);
        state.counters["stamped_early_by_frames_max_exact_device"] = earliestExact;
        state.counters["stamped_early_by_frames_max"] = earliestLate;
    }
}

// A roll at 60 hits a second of clips that last 64/60 s, so 64 voices sound at once, at 64 frames a
// block on the exact device, for PULVANO_BENCH_ROLL_SECONDS (60 unless set).
void LateCallbacks(benchmark::State& state) {
    for (auto _ : state) {
        const char* secondsText = std::getenv("PULVANO_BENCH_ROLL_SECONDS");
        const int seconds = secondsText ? std::max(1, std::atoi(secondsText)) : 60;
        std::vector<std::string> clips;
        for (int c = 0; c < 16; ++c)
            clips.push_back(
                WriteClip("roll" + std::to_string(c) + ".wav", Noise(Rate * 64 / 60, 0.01f, 1.0f, 100 + c)));
        ExactPeriodDevice* device = nullptr;
        AudioConfig config;
        config.bufferFrames = 64;
        config.openDevice = ExactOpener(device);
        auto audio = AudioEngine::Create(config);
        std::vector<std::shared_ptr<const AudioClip>> loaded;
        for (const auto& c : clips) loaded.push_back(audio->LoadClip(c));
        const auto start = Clock::now();
        const auto hitPeriod =
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / 60));
        int peak = 0;
        for (int hit = 0; Clock::now() < start + std::chrono::seconds(seconds); ++hit) {
            std::this_thread::sleep_until(start + hit * hitPeriod);
            audio->SetEventTime(Clock::now());
            audio->PlayOneShot(loaded[static_cast<size_t>(hit) % loaded.size()], 0.5f);
            audio->SetEventTime(std::nullopt);
            audio->Update();
            peak = std::max(peak, audio->ActiveVoices());
        }
        const AudioStats stats = audio->Stats();
        state.counters["late_callbacks"] = static_cast<double>(stats.lateCallbacks);
        // The device's own view: blocks that ended after the next deadline, and the latest wake-up
        // after a deadline (what the system's scheduler allowed the thread).
        state.counters["roll_device_overruns"] = static_cast<double>(device->Overruns());
        state.counters["roll_wake_late_us_max"] = static_cast<double>(device->LatestWakeNs()) / 1000.0;
        state.counters["roll_callbacks"] = static_cast<double>(stats.callbacks);
        state.counters["roll_voices_peak"] = peak;
        state.counters["roll_seconds"] = seconds;
        state.counters["rt_priority_granted"] = stats.realtimeAudioThread ? 1 : 0;
        state.SetLabel("audio thread: " + audio->AudioThreadPriority());
    }
}

BENCHMARK(HitTiming)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(LateCallbacks)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace engine::audiobench
