// What a frame costs, drawn and finished (the engine's step, then the wait for the headless renderer's
// thread to finish drawing it), over 1,000 frames a case, median beside the 99th percentile:
//   dialog_frame_ms / nodialog_frame_ms at 1280x720 and 3840x2160: the main scene with the start-up
//     dialog open, and with it acknowledged; dialog_frame_ratio_* is the one median over the other.
//   viewer_frame_ms_5kb / _8mb: a document viewer scrolling through the shipped 5 KB privacy policy and
//     through an 8 MB document (the same text repeated), a little further every frame;
//     viewer_8mb_over_5kb is the one median over the other.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "benchmarks/support/AcknowledgedSettings.h"
#include "benchmarks/support/Percentile.h"
#include "platform/backend/sdl/HeadlessBackend.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Frames = 1000;
constexpr int WarmUpFrames = 30;

using benchsupport::Percentile;

struct Spread {
    double p50 = 0, p99 = 0;
};

fs::path Scratch() {
    fs::path dir = fs::temp_directory_path() / "pulvano-frames-bench";
    fs::create_directories(dir);
    return dir;
}

// Runs the engine headless on `scene` and times `Frames` frames after a warm-up. `dialog`: the start-up
// recommendation is left to show.
bool TimeFrames(const std::string& scene, engine::Size screen, bool dialog, Spread& out) {
    static const bool registered = [] {
        engine::RegisterEngineComponents();
        RegisterAppComponents();
        return true;
    }();
    (void)registered;
    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.screen = screen;
    options.scene = scene;
    options.settingsPath = Scratch() / (dialog ? "dialog.db" : "nodialog.db");
    fs::remove(options.settingsPath);
    if (!dialog && !benchsupport::WriteAcknowledgedSettings(options.settingsPath)) return false;
    auto backend = engine::HeadlessBackend::Create(screen);
    if (!backend) return false;
    engine::HeadlessBackend* drawn = backend.get();
    auto e = std::make_unique<engine::Engine>(options, std::move(backend));
    if (auto started = e->Start(); !started) {
        engine::LogError(started.ErrorText());
        return false;
    }
    for (int i = 0; i < WarmUpFrames; ++i) e->Step();
    drawn->WaitForFrame();
    drawn->WaitForPreparedSprites();
    std::vector<double> ms;
    ms.reserve(Frames);
    for (int i = 0; i < Frames; ++i) {
        const auto t0 = Clock::now();
        e->Step();
        drawn->WaitForFrame();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    out = {Percentile(ms, 0.5), Percentile(ms, 0.99)};
    return true;
}

void BM_DialogFrames(benchmark::State& state) {
    for (auto _ : state) {
        for (const engine::Size screen : {engine::Size{1280, 720}, engine::Size{3840, 2160}}) {
            Spread with, without;
            if (!TimeFrames("Scenes/Main.json", screen, true, with) ||
                !TimeFrames("Scenes/Main.json", screen, false, without)) {
                state.SkipWithError("the engine did not start");
                return;
            }
            const std::string size = "_" + std::to_string(screen.w) + "x" + std::to_string(screen.h);
            state.counters["dialog_frame_ms_p50" + size] = with.p50;
            state.counters["dialog_frame_ms_p99" + size] = with.p99;
            state.counters["nodialog_frame_ms_p50" + size] = without.p50;
            state.counters["nodialog_frame_ms_p99" + size] = without.p99;
            state.counters["dialog_frame_ratio" + size] = with.p50 / without.p50;
        }
    }
}
BENCHMARK(BM_DialogFrames)->Iterations(1)->Unit(benchmark::kSecond);

std::string JsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                out += c;
        }
    }
    return out + "\"";
}

// An asset folder of its own with the font and a scene that scrolls a document: the text in one label
// whose height follows the text, moved up a little every frame.
std::string WriteViewer(const fs::path& assets, const std::string& name, const std::string& document) {
    fs::create_directories(assets / "Scenes");
    fs::create_directories(assets / "Fonts");
    const fs::path font = assets / "Fonts" / "DejaVuSans.ttf";
    if (!fs::exists(font))
        fs::copy_file(fs::path(PULVANO_SOURCE_DIR) / "assets" / "Fonts" / "DejaVuSans.ttf", font);
    std::ofstream(assets / "Scenes" / (name + ".json")) << R"({"reference": [1280, 720], "objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Main", "rect": "stretch", "components": [{"type": "Canvas"}], "children": [
        {"name": "page", "rect": "stretch",
         "components": [{"type": "Image", "color": [0.97, 0.97, 0.95, 1]}]},
        {"name": "document", "rect": {"anchor": [0.5, 0.0], "pivot": [0.5, 0.0], "size": [1180, 100]},
         "components": [{"type": "TextLabel", "fontSize": 22, "align": "top-left", "fitHeight": true,
                         "color": [0.1, 0.1, 0.1, 1], "text": )"
                                                        << JsonString(document) << R"(},
                        {"type": "Animator", "controller": {"default": "Scroll", "states": {"Scroll": {
                          "length": 5, "loop": true, "offset": [[0, 0, 0], [5, 0, -1000]]}}}}]}]}]})";
    return "Scenes/" + name + ".json";
}

void BM_ViewerFrames(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(fs::path(PULVANO_SOURCE_DIR) / "server" / "policies" / "privacy-policy.txt");
        std::stringstream text;
        text << in.rdbuf();
        const std::string shortDocument = text.str();
        std::string longDocument;
        while (longDocument.size() < (std::size_t{8} << 20)) longDocument += shortDocument + "\n";
        const fs::path assets = Scratch() / "viewer assets";
        const std::string shortScene = WriteViewer(assets, "ShortDocument", shortDocument);
        const std::string longScene = WriteViewer(assets, "LongDocument", longDocument);
        engine::SetAssetRoot(assets);
        Spread small, large;
        const bool ok = TimeFrames(shortScene, {1280, 720}, false, small) &&
                        TimeFrames(longScene, {1280, 720}, false, large);
        if (!ok) {
            state.SkipWithError("the viewer did not start");
            return;
        }
        state.counters["viewer_frame_ms_p50_5kb"] = small.p50;
        state.counters["viewer_frame_ms_p99_5kb"] = small.p99;
        state.counters["viewer_frame_ms_p50_8mb"] = large.p50;
        state.counters["viewer_frame_ms_p99_8mb"] = large.p99;
        state.counters["viewer_8mb_over_5kb"] = large.p50 / small.p50;
    }
}
BENCHMARK(BM_ViewerFrames)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
