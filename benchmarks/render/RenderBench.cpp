// Benchmarks of the headless backend, run against the shipped artwork and font.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/Percentile.h"
#include "platform/backend/sdl/HeadlessBackend.h"
#include "platform/backend/sdl/SdlBackends.h"

namespace {

using Clock = std::chrono::steady_clock;

using benchsupport::Percentile;

// A frame loop waiting for its next 60 Hz deadline while another thread posts touches at random moments:
// the time from PostEvent to WaitEvent returning it.
void HeadlessWake(benchmark::State& state) {
    auto backend = engine::CreateHeadlessBackend({640, 360});
    std::vector<double> micros;
    for (auto _ : state) {
        constexpr int samples = 600;
        std::atomic<bool> done{false};
        std::thread poster([&] {
            std::mt19937 random(7);
            std::uniform_int_distribution<int> gap(200, 3000);
            for (int i = 0; i < samples; ++i) {
                std::this_thread::sleep_for(std::chrono::microseconds(gap(random)));
                engine::InputEvent e;
                e.type = engine::InputEvent::Type::TouchDown;
                e.pointerId = i;
                backend->PostEvent(e);
            }
            done = true;
        });
        int received = 0;
        auto nextFrame = Clock::now() + std::chrono::microseconds(16667);
        while (received < samples) {
            engine::InputEvent e;
            if (backend->WaitEvent(nextFrame, e)) {
                micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - e.time).count());
                ++received;
            } else {
                nextFrame += std::chrono::microseconds(16667);
            }
        }
        poster.join();
    }
    state.counters["headless_wake_us_p50"] = Percentile(micros, 0.50);
    state.counters["headless_wake_us_p99"] = Percentile(micros, 0.99);
}
BENCHMARK(HeadlessWake)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

engine::DrawCommand Sprite(engine::RectF r, const char* path) {
    engine::DrawCommand c;
    c.kind = engine::DrawCommand::Kind::Sprite;
    c.rect = r;
    c.sprite = path;
    return c;
}

engine::DrawCommand Label(engine::RectF r, const char* text, float size) {
    engine::DrawCommand c;
    c.kind = engine::DrawCommand::Kind::Text;
    c.rect = r;
    c.text = text;
    c.font = "Fonts/DejaVuSans.ttf";
    c.fontSize = size;
    return c;
}

// Present hands the frame to the render thread and returns; a frame's time runs until it has been drawn.
double DrawMs(engine::HeadlessBackend& backend, const engine::DrawList& list) {
    auto start = Clock::now();
    backend.Present(list);
    backend.WaitForFrame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One 1280 x 720 kit frame: background, twelve pads, menu buttons and labels, drawn in software.
void HeadlessKitFrame(benchmark::State& state) {
    auto backend = engine::HeadlessBackend::Create({1280, 720});
    engine::DrawList list;
    list.commands.push_back(Sprite({0, 0, 1280, 720}, "Art/Rock/background.svg"));
    const char* pads[] = {
        "Art/Rock/bassdrum_normal.svg", "Art/Rock/snare1_normal.svg", "Art/Rock/tom1_normal.svg",
        "Art/Rock/tom2_normal.svg",     "Art/Rock/hihat_normal.svg",  "Art/Rock/crash1_normal.svg",
        "Art/Rock/crash2_normal.svg",   "Art/Rock/ride_normal.svg",   "Art/Rock/china_normal.svg",
        "Art/Rock/splash_normal.svg",   "Art/Rock/snare1_hit.svg",    "Art/Rock/tom1_hit.svg"};
    for (int i = 0; i < 12; ++i)
        list.commands.push_back(Sprite(
            {60.f + 200.f * static_cast<float>(i % 6), 150.f + 260.f * static_cast<float>(i / 6), 180, 180},
            pads[i]));
    for (int i = 0; i < 4; ++i) {
        list.commands.push_back(
            Sprite({20.f + 90.f * static_cast<float>(i), 20, 80, 80}, "Art/UI/button.svg"));
        list.commands.push_back(Label({20.f + 90.f * static_cast<float>(i), 20, 80, 80}, "Kit", 20));
    }
    list.commands.push_back(Label({400, 660, 480, 40}, "Lag optimisation: on  ·  Reverb: off", 22));
    // The first frame rasterises everything, which is what a first frame costs.
    state.counters["headless_kit_first_frame_ms"] = DrawMs(*backend, list);
    std::vector<double> millis;
    for (auto _ : state) millis.push_back(DrawMs(*backend, list));
    state.counters["headless_kit_frame_ms_p50"] = Percentile(millis, 0.5);
    state.counters["headless_kit_frame_ms_p99"] = Percentile(millis, 0.99);
}
BENCHMARK(HeadlessKitFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A pad growing by three pixels a frame, as in a scale animation: the latest raster is scaled while the
// size keeps changing.
void SvgScaleAnimation(benchmark::State& state) {
    auto backend = engine::HeadlessBackend::Create({640, 640});
    engine::DrawList list;
    list.commands.push_back(Sprite({0, 0, 300, 300}, "Art/Rock/snare1_normal.svg"));
    DrawMs(*backend, list);
    float size = 300;
    std::vector<double> millis;
    for (auto _ : state) {
        size = size >= 600 ? 300 : size + 3;
        list.commands[0].rect = {0, 0, size, size};
        millis.push_back(DrawMs(*backend, list));
    }
    state.counters["svg_scale_animation_frame_ms"] = Percentile(millis, 0.5);
}
BENCHMARK(SvgScaleAnimation)->Unit(benchmark::kMillisecond)->UseRealTime();

// The frame in which a pad that changed size is rasterised anew (its size held for a frame).
void SvgRasterise(benchmark::State& state) {
    auto backend = engine::HeadlessBackend::Create({640, 640});
    engine::DrawList list;
    list.commands.push_back(Sprite({0, 0, 300, 300}, "Art/Rock/snare1_normal.svg"));
    float size = 300;
    std::vector<double> millis;
    for (auto _ : state) {
        size = size >= 600 ? 300 : size + 3;
        list.commands[0].rect = {0, 0, size, size};
        DrawMs(*backend, list);                    // scaled from the previous raster
        millis.push_back(DrawMs(*backend, list));  // the size held: rasterised
    }
    state.counters["svg_rasterise_frame_ms"] = Percentile(millis, 0.5);
}
BENCHMARK(SvgRasterise)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
