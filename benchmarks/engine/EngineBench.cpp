// The frame loop's costs: one frame of the main scene, and how long an input event posted from another
// thread waits before its pointer handler runs while the loop paces itself at 60 frames a second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include "app/AppComponents.h"
#include "benchmarks/support/AcknowledgedSettings.h"
#include "benchmarks/support/Percentile.h"
#include "benchmarks/support/TouchPoster.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"

namespace {

using Clock = std::chrono::steady_clock;

// The time the poster stamped on the event in flight, and the delays seen by the handler.
std::atomic<long long> postedAtNs{0};
std::vector<double> delaysUs;

class Probe : public engine::Component {
public:
    void Hit() {
        long long now = Clock::now().time_since_epoch().count();
        long long posted = postedAtNs.exchange(0);
        if (posted) delaysUs.push_back((now - posted) / 1000.0);
    }
    static void Register() {
        engine::ComponentRegistry::Global().Register<Probe>("Probe").Operation("Hit", &Probe::Hit);
    }
};

std::filesystem::path WriteProbeScene() {
    auto file = std::filesystem::temp_directory_path() / "pulvano-bench-probe.json";
    std::ofstream(file) << R"({"reference": [1000, 1000], "objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Main", "rect": "stretch", "components": [{"type": "Canvas"}, {"type": "Probe"}], "children": [
        {"name": "pad", "rect": "stretch", "components": [{"type": "Image", "color": [0.2, 0.2, 0.3, 1]}],
         "on": {"pointer-down": "Probe.Hit"}},
        {"name": "spinner", "rect": {"anchor": [0.5, 0.5], "size": [200, 200]},
         "components": [{"type": "Image", "color": [1, 0.5, 0, 1], "raycastTarget": false},
                        {"type": "Animator", "controller": {"default": "Spin", "states": {"Spin": {
                          "length": 1, "loop": true, "offset": [[0, -300, 0], [0.5, 300, 0], [1, -300, 0]],
                          "scale": [[0, 0.5], [0.5, 1.5], [1, 0.5]]}}}}]}]}]})";
    return file;
}

std::unique_ptr<engine::Engine> MakeEngine(engine::EngineOptions options) {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    Probe::Register();
    options.headless = true;
    options.settingsPath = std::filesystem::temp_directory_path() / "pulvano-bench-settings.db";
    // The recommendation acknowledged: no dialog covers the pads that the benchmarks touch.
    if (!benchsupport::WriteAcknowledgedSettings(options.settingsPath)) return nullptr;
    auto backend = engine::CreateHeadlessBackend(options.screen);
    auto e = std::make_unique<engine::Engine>(options, std::move(backend));
    if (auto r = e->Start(); !r) {
        engine::LogError(r.ErrorText());
        return nullptr;
    }
    return e;
}

using benchsupport::Percentile;

void BM_MainSceneFrame(benchmark::State& state) {
    engine::EngineOptions options;
    options.fixedFps = 60;
    auto e = MakeEngine(options);
    if (!e) {
        state.SkipWithError("the engine did not start");
        return;
    }
    // First-frame steps, sample loading and the first rasters are not part of a steady frame.
    for (int i = 0; i < 10; ++i) e->Step();
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = Clock::now();
        e->Step();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    state.counters["frame_time_ms_mean"] = [&] {
        double sum = 0;
        for (double v : ms) sum += v;
        return ms.empty() ? 0 : sum / ms.size();
    }();
    state.counters["frame_time_ms_p99"] = Percentile(ms, 0.99);
}
BENCHMARK(BM_MainSceneFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

// The loop waits for the next frame on its event queue; a touch posted at a random moment must reach
// its handler at once, not at the next frame. A loop that read input once a frame would average half a
// frame (8.3 ms) and reach a whole one.
void BM_EventToDispatch(benchmark::State& state) {
    engine::EngineOptions options;
    options.realtime = true;
    options.targetFps = 60;
    options.scene = WriteProbeScene().string();
    auto e = MakeEngine(options);
    if (!e) {
        state.SkipWithError("the engine did not start");
        return;
    }
    const int hits = static_cast<int>(state.range(0));
    for (auto _ : state) {
        delaysUs.clear();
        delaysUs.reserve(hits);
        std::atomic<bool> done{false};
        engine::Backend& backend = e->GetBackend();
        std::thread poster([&] {
            benchsupport::PostTouches(backend, hits, std::chrono::microseconds(1000),
                                      std::chrono::microseconds(9000), postedAtNs);
            done = true;
            engine::InputEvent wake;
            backend.PostEvent(wake);
        });
        auto next = Clock::now();
        while (!done) {
            e->Step();
            next += std::chrono::microseconds(16667);
            e->DispatchUntil(next);
        }
        poster.join();
        e->DispatchUntil(Clock::now());
    }
    state.counters["paced_event_to_dispatch_us_p50"] = Percentile(delaysUs, 0.5);
    state.counters["paced_event_to_dispatch_us_p99"] = Percentile(delaysUs, 0.99);
    state.counters["paced_event_to_dispatch_us_max"] = Percentile(delaysUs, 1.0);
    state.counters["paced_event_to_dispatch_hits"] = static_cast<double>(delaysUs.size());
}
BENCHMARK(BM_EventToDispatch)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
