// The pause of a kit switch: the real engine, headless at 1280 x 720 on the main scene, runs at 60 frames a
// second for a while after start-up (as a player would look at the kit before changing it), then the rock
// kit slides out and the jazz kit slides in.
//   kit_switch_first_frame_ms: the longest frame from the switch up to the first frame that shows a pixel
//     of the jazz kit, each from its step to its having been drawn: the pause before the new kit appears.
//   kit_switch_frame_ms_max: the longest frame of the whole slide, measured the same way.
//   kit_prepare_frame_ms_max: the longest frame, after the first, of the time before the switch, while the
//     hidden kits' pictures are prepared in the background.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/AppComponents.h"
#include "benchmarks/support/AcknowledgedSettings.h"
#include "platform/backend/sdl/HeadlessBackend.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/SceneObject.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool Invoke(engine::Engine& app, const std::string& kitPath, const std::string& operation) {
    engine::SceneObject* kit = app.GetScene().FindPath(kitPath);
    if (!kit) return false;
    // Kit objects are named after their component type.
    const engine::ComponentType* type = engine::ComponentRegistry::Global().Find(kit->Name());
    const engine::OperationInfo* op = type ? type->FindOperation(operation) : nullptr;
    if (!op) return false;
    for (auto& c : kit->Components())
        if (c->TypeName() == kit->Name()) op->invoke(*c);
    return true;
}

// Whether the frame just built draws any of the jazz kit's pictures on the screen, with its rectangles
// snapped to whole pixels as the renderer snaps them.
bool ShowsJazz(const engine::Engine& app, engine::Size screen) {
    for (const engine::DrawCommand& c : app.LastDrawList().commands) {
        if (c.sprite.find("Art/Jazz/") != 0) continue;
        long left = std::lround(c.rect.x), right = std::lround(c.rect.x + c.rect.w);
        long top = std::lround(c.rect.y), bottom = std::lround(c.rect.y + c.rect.h);
        if (left < screen.w && right > 0 && top < screen.h && bottom > 0 && right > left && bottom > top)
            return true;
    }
    return false;
}

// From a step to its frame having been drawn.
double FrameMs(engine::Engine& app, engine::HeadlessBackend& backend) {
    const auto start = Clock::now();
    app.Step();
    backend.WaitForFrame();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A second and a half at 60 frames a second with the rock kit on screen: the longest frame after the first.
double SlowestBeforeTheSwitch(engine::Engine& app, engine::HeadlessBackend& backend) {
    auto next = Clock::now();
    double slowest = 0;
    for (int i = 0; i < 90; ++i) {
        const double ms = FrameMs(app, backend);
        if (i > 0) slowest = std::max(slowest, ms);
        next += std::chrono::microseconds(16667);
        std::this_thread::sleep_until(next);
    }
    return slowest;
}

// The frames of each switch, one entry a run.
struct SwitchTimes {
    std::vector<double> first, longest, preparing;
};

// Slides the rock kit out and the jazz kit in, and records the longest frame up to the jazz kit's first
// showing and of the whole slide; empty, or why not.
std::string TimeTheSlide(engine::Engine& app, engine::HeadlessBackend& backend, engine::Size screen,
                         SwitchTimes& times) {
    if (!Invoke(app, "Main/Rockset", "SlideOut") || !Invoke(app, "Main/Jazzset", "SlideIn"))
        return "the main scene has no rock or jazz kit to slide";
    std::vector<double> frames;
    int firstShown = -1;
    for (int i = 0; i < 30; ++i) {
        frames.push_back(FrameMs(app, backend));
        if (firstShown < 0 && ShowsJazz(app, screen)) firstShown = i;
    }
    if (firstShown < 0) return "the jazz kit never came on screen";
    times.first.push_back(*std::max_element(frames.begin(), frames.begin() + firstShown + 1));
    times.longest.push_back(*std::max_element(frames.begin(), frames.end()));
    return {};
}

// One run: a fresh app on the main scene, looked at for a while, then the switch; empty, or why not.
std::string SwitchOnce(const fs::path& scratch, SwitchTimes& times) {
    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.screen = {1280, 720};
    options.settingsPath = scratch / "kit-switch.db";
    // The recommendation acknowledged: no dialog covers the pads.
    if (!benchsupport::WriteAcknowledgedSettings(options.settingsPath))
        return "the settings store cannot be written";
    auto owned = engine::HeadlessBackend::Create(options.screen);
    if (!owned) return "no headless backend";
    engine::HeadlessBackend& backend = *owned;
    engine::Engine app(options, std::move(owned));
    if (auto started = app.Start(); !started) return started.ErrorText();
    times.preparing.push_back(SlowestBeforeTheSwitch(app, backend));
    return TimeTheSlide(app, backend, options.screen, times);
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void KitSwitch(benchmark::State& state) {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    const fs::path scratch = fs::temp_directory_path() / "pulvano-render-bench";
    fs::create_directories(scratch);
    SwitchTimes times;
    for (auto _ : state) {
        if (const std::string why = SwitchOnce(scratch, times); !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    state.counters["kit_prepare_frame_ms_max"] = Median(times.preparing);
    state.counters["kit_switch_first_frame_ms"] = Median(times.first);
    state.counters["kit_switch_frame_ms_max"] = Median(times.longest);
}
BENCHMARK(KitSwitch)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
