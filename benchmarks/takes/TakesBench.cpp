// render_realtime_factor: seconds of sound per second of rendering for a minute of a 16-voice groove
// (sixteenth notes on every pad of the rock kit, so the pool's sixteen streams are all busy), rendered
// offline as --render and the takes panel's export do. metronome_drift_frames: the largest distance of a
// click from k × 60 × rate / BPM over ten minutes at 120 BPM, from what the mixer wrote.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "kits/KitControls.h"
#include "platform/mixer/Mixer.h"
#include "takes/TakeRenderer.h"

namespace {

std::vector<TakeHit> Groove(int seconds, int rate) {
    std::vector<TakeHit> hits;
    const auto pads = KitControls::Rock();
    const int64_t sixteenth = rate * 60 / 120 / 4;
    const int64_t steps = static_cast<int64_t>(seconds) * rate / sixteenth;
    for (int64_t k = 0; k < steps; ++k) {
        // Two pads a step: the pads in turn and the hi-hat on every step, at changing velocities.
        hits.push_back({k * sixteenth, Globals::DrumSet::ROCK, pads[static_cast<size_t>(k) % pads.size()].pad,
                        static_cast<int>(60 + (k * 37) % 68)});
        hits.push_back(
            {k * sixteenth, Globals::DrumSet::ROCK, "hihat", static_cast<int>(50 + (k * 11) % 60)});
    }
    return hits;
}

void BM_RenderGroove(benchmark::State& state) {
    constexpr int rate = 48000, seconds = 60;
    const std::vector<TakeHit> hits = Groove(seconds, rate);
    double factor = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto sound = TakeRenderer::Render(hits, int64_t{seconds} * rate, rate, {false, true});
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!sound) {
            state.SkipWithError(sound.ErrorText().c_str());
            return;
        }
        benchmark::DoNotOptimize(sound.Value().data());
        factor = static_cast<double>(sound.Value().size() / 2) / rate / wall;
    }
    state.counters["render_realtime_factor"] = factor;
}
BENCHMARK(BM_RenderGroove)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MetronomeDrift(benchmark::State& state) {
    constexpr int rate = 48000, bpm = 120, block = 128;
    int64_t worst = 0;
    size_t clicks = 0;
    for (auto _ : state) {
        engine::SpscQueue<engine::AudioCommand> commands(64);
        engine::SpscQueue<engine::AudioEvent> events(1024);
        engine::Mixer mixer(rate, engine::Mixer::Limits{}, commands, events,
                            engine::Mixer::Timing{false, block, block});
        engine::AudioCommand on;
        on.type = engine::AudioCommandType::SetMetronome;
        on.enabled = true;
        on.id = bpm;
        on.slot = 4;
        on.left = 0.7f;
        on.generation = 1;
        (void)commands.TryPush(on);
        std::vector<float> out(block * 2);
        int64_t frame = 0, silent = 1 << 20;
        clicks = 0;
        for (int64_t left = int64_t{600} * rate + block; left > 0; left -= block) {
            mixer.Render(out.data(), block);
            for (int i = 0; i < block; ++i, ++frame) {
                if (out[2 * static_cast<size_t>(i)] != 0.0f && silent >= 64) {
                    const int64_t due = engine::Mixer::BeatFrame(0, static_cast<int64_t>(clicks), rate, bpm);
                    worst = std::max<int64_t>(worst, frame > due ? frame - due : due - frame);
                    clicks++;
                }
                silent = out[2 * static_cast<size_t>(i)] == 0.0f ? silent + 1 : 0;
            }
        }
    }
    state.counters["metronome_drift_frames"] = static_cast<double>(worst);
    state.counters["metronome_clicks_10min"] = static_cast<double>(clicks);
}
BENCHMARK(BM_MetronomeDrift)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
