// The app's start-up and hit figures.
//   startup_to_first_frame_ms: the real executable, headless, from its spawn until it has drawn its
//     first frame with all 39 samples loaded (it is told to quit after that frame; the exit that follows
//     is counted too, so this is an upper bound). The median of several runs on a first-run store.
//   startup_rss_mb: the largest peak resident memory of those runs, from the kernel's account of the child.
//   headless_dispatch_to_next_block_frames_p99: output frames from a touch on a pad being dispatched to
//     the first sample of that pad's sound in the output, through the pool, over many hits on the real
//     main scene, headless. The next block rendered after the dispatch carries it, so this checks that
//     the path adds nothing (0 by construction) and is no latency.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppComponents.h"
#include "benchmarks/support/AcknowledgedSettings.h"
#include "benchmarks/support/Percentile.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
    fs::path dir = fs::temp_directory_path() / "pulvano-app-bench";
    fs::create_directories(dir);
    return dir;
}

using benchsupport::Percentile;

#ifdef PULVANO_BINARY
struct ChildRun {
    bool ok = false;
    double ms = 0;
    double maxRssMb = 0;
};

// Spawns the executable for one headless frame and waits for it: on a first-run store, or on the store
// an earlier run left (warm) and with the asset folder given.
ChildRun RunOnce(const fs::path& settings, bool warm = false, const fs::path& assets = {}) {
    if (!warm) fs::remove(settings);
    std::vector<std::string> args = {PULVANO_BINARY, "--headless", "--fixed-fps", "60",
                                     "--quit-after", "1",          "--settings",  settings.string()};
    if (!assets.empty()) args.insert(args.end(), {"--assets", assets.string()});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ChildRun run;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, PULVANO_BINARY, nullptr, nullptr, argv.data(), environ) != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.maxRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // Linux reports kilobytes
    return run;
}

void BM_StartupToFirstFrame(benchmark::State& state) {
    const fs::path settings = Scratch() / "startup.db";
    std::vector<double> times;
    double rss = 0;
    for (auto _ : state) {
        ChildRun run = RunOnce(settings);
        if (!run.ok) {
            state.SkipWithError("the executable did not run its frame and exit cleanly");
            return;
        }
        times.push_back(run.ms);
        rss = std::max(rss, run.maxRssMb);
    }
    state.counters["startup_to_first_frame_ms"] = Percentile(times, 0.5);
    state.counters["startup_rss_mb"] = rss;
}
BENCHMARK(BM_StartupToFirstFrame)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();

// The repository's asset folder, and a copy of it without the velocity layers.
fs::path Assets() {
    return fs::path(PULVANO_SOURCE_DIR) / "assets";
}
fs::path AssetsWithoutLayers() {
    const fs::path copy = Scratch() / "assets without layers";
    fs::remove_all(copy);
    fs::copy(Assets(), copy, fs::copy_options::recursive);
    fs::remove_all(copy / "Audio" / "Layers");
    return copy;
}

//   startup_to_first_frame_ms_warm_headless: as startup_to_first_frame_ms, on the store of an earlier run
//     (the median of several after one that warms the caches), with the velocity layers in the assets, and
//     "_no_layers" on a copy of the assets without them: the layers load after the first frame, so the two
//     should differ only by noise.
void BM_StartupWarm(benchmark::State& state) {
    const bool layers = state.range(0) != 0;
    const fs::path assets = layers ? Assets() : AssetsWithoutLayers();
    const fs::path settings = Scratch() / (layers ? "warm-layers.db" : "warm-plain.db");
    fs::remove(settings);
    if (!RunOnce(settings, true, assets).ok) {
        state.SkipWithError("the executable did not run its frame and exit cleanly");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        ChildRun run = RunOnce(settings, true, assets);
        if (!run.ok) {
            state.SkipWithError("the executable did not run its frame and exit cleanly");
            return;
        }
        times.push_back(run.ms);
    }
    state.counters[layers ? "startup_to_first_frame_ms_warm_headless"
                          : "startup_to_first_frame_ms_warm_headless_no_layers"] = Percentile(times, 0.5);
}
BENCHMARK(BM_StartupWarm)->Arg(1)->Arg(0)->Iterations(9)->Unit(benchmark::kMillisecond)->UseRealTime();

//   idle_rss_mb_headless_layers: the resident memory of the executable running headless in real time, at
//     rest two seconds after its start, with every sample and velocity layer loaded.
void BM_IdleRssHeadlessLayers(benchmark::State& state) {
    const fs::path settings = Scratch() / "rss.db";
    fs::remove(settings);
    double rss = 0;
    for (auto _ : state) {
        std::vector<std::string> args = {PULVANO_BINARY, "--headless", "--realtime",     "--fixed-fps",
                                         "60",           "--settings", settings.string()};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        if (posix_spawn(&pid, PULVANO_BINARY, nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("the executable cannot be started");
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(2));
        std::ifstream in("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        while (std::getline(in, line))
            if (line.rfind("VmRSS:", 0) == 0) rss = std::stod(line.substr(6)) / 1024.0;
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
    state.counters["idle_rss_mb_headless_layers"] = rss;
}
BENCHMARK(BM_IdleRssHeadlessLayers)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// The app's components registered and the options of a headless run at 60 frames a second on a small
// screen, with a settings file of its own named `name`.
engine::EngineOptions HeadlessApp(const std::string& name) {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.screen = {640, 360};
    options.settingsPath = Scratch() / (name + ".db");
    return options;
}

//   layers_ready_ms: from the engine's start (the scene loaded) until every kit's velocity layers are in
//     the pool, in process; headless, the second frame waits for the worker that decodes them.
void BM_LayersReady(benchmark::State& state) {
    engine::EngineOptions options = HeadlessApp("ready");
    fs::remove(options.settingsPath);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        engine::Engine app(options, engine::CreateHeadlessBackend(options.screen));
        if (auto started = app.Start(); !started) {
            state.SkipWithError(started.ErrorText().c_str());
            return;
        }
        app.Step();
        const uint64_t named = app.Audio()->Stats().poolLoads;
        app.Step();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        if (app.Audio()->BackgroundLoads() != 0 || app.Audio()->Stats().poolLoads <= named) {
            state.SkipWithError("no velocity layers came in (tools/setup makes them)");
            return;
        }
    }
    state.counters["layers_ready_ms"] = Percentile(times, 0.5);
}
BENCHMARK(BM_LayersReady)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame of `count` (of `channels` samples each) whose first channel is not silent, or -1.
long FirstSound(const float* frames, size_t count, int channels) {
    for (size_t i = 0; i < count; ++i)
        if (std::fabs(frames[i * channels]) > 1e-6f) return static_cast<long>(i);
    return -1;
}

// A touch at the middle of the pad's place on the screen.
engine::InputEvent TouchAt(const engine::SceneObject& pad) {
    const engine::RectF& r = pad.ScreenRect();
    engine::InputEvent touch;
    touch.pointerId = 1;
    touch.x = r.x + r.w / 2;
    touch.y = r.y + r.h / 2;
    return touch;
}

// One touch on the pad and its release, a frame apart: adds to `delays` the frames from the start of the
// block after the touch to the pad's sound in the output, then silences the pad for the next hit. Empty,
// or why it could not be measured.
std::string HitOnce(engine::Engine& app, engine::InputEvent touch, std::vector<double>& delays) {
    engine::AudioEngine& audio = *app.Audio();
    audio.ClearCaptured();
    touch.type = engine::InputEvent::Type::TouchDown;
    app.Dispatch(touch);
    const engine::AudioStats stats = audio.Stats();
    app.Step();
    touch.type = engine::InputEvent::Type::TouchUp;
    app.Dispatch(touch);

    // The pad's sound begins where its sample's own first non-silent frame lands in the output.
    auto sample = audio.Pool()->Sample(stats.lastPoolPlay.sampleId);
    const std::vector<float>& mixed = audio.Captured();
    if (!sample || stats.lastPoolPlay.streamId == 0 || mixed.empty())
        return "the touch did not play through the pool";
    const std::vector<float> ownSamples = sample->ToFloat();
    const long own = FirstSound(ownSamples.data(), static_cast<size_t>(sample->Frames()), sample->Channels());
    const long heard = FirstSound(mixed.data(), mixed.size() / 2, 2);
    if (own < 0 || heard < 0) return "the hit was not heard in the frame after it";
    delays.push_back(static_cast<double>(heard - own));

    // Silence before the next hit, so its start is not hidden under this one.
    audio.Pool()->Stop(stats.lastPoolPlay.streamId);
    app.Step();
    app.Step();
    return {};
}

void BM_HitToOutput(benchmark::State& state) {
    engine::EngineOptions options = HeadlessApp("hits");
    options.captureAudio = Scratch() / "hits.wav";
    // The recommendation acknowledged: no dialog covers the pads.
    if (!benchsupport::WriteAcknowledgedSettings(options.settingsPath)) {
        state.SkipWithError("the settings store cannot be written");
        return;
    }
    engine::Engine app(options, engine::CreateHeadlessBackend(options.screen));
    if (auto started = app.Start(); !started) {
        state.SkipWithError(started.ErrorText().c_str());
        return;
    }
    app.Step();  // first frame: the pool is made and every sample loaded; lag optimisation is on
    engine::SceneObject* pad = app.GetScene().FindPath("Main/Rockset/snare1");
    if (!pad || !app.Audio()->Pool()) {
        state.SkipWithError("no rock snare or no sample pool");
        return;
    }
    const engine::InputEvent touch = TouchAt(*pad);
    std::vector<double> delays;
    for (auto _ : state) {
        if (const std::string why = HitOnce(app, touch, delays); !why.empty()) {
            state.SkipWithError(why.c_str());
            return;
        }
    }
    state.counters["headless_dispatch_to_next_block_frames_p99"] = Percentile(delays, 0.99);
    state.counters["headless_dispatch_to_next_block_frames_max"] = Percentile(delays, 1.0);
}
BENCHMARK(BM_HitToOutput)->Iterations(300)->Unit(benchmark::kMillisecond);

// The peak limiter under a General MIDI groove at full velocity on the rock kit: two bars a second of
// eighth-note closed hi-hats, the kick on one and three (and the "and" of three), the snare on two and
// four, a crash on every bar's first beat, for 32 bars, through the pool with its velocity layers.
//   limiter_touched_percent: of the groove's output frames, those the limiter turned down.
//   limiter_gain_reduction_db_p99: the 99th percentile of its reduction over the frames it touched.
//   The same with "_without_headroom": the mix at full gain into the limiter, as before the headroom.
void BM_LimiterGroove(benchmark::State& state) {
    engine::EngineOptions options = HeadlessApp("groove");
    const bool withHeadroom = state.range(0) != 0;
    if (!withHeadroom) options.audioHeadroom = 1.0f;
    if (!benchsupport::WriteAcknowledgedSettings(options.settingsPath, {{"LagOpt", 1}})) {
        state.SkipWithError("the settings store cannot be written");
        return;
    }
    double touched = 0, p99 = 0;
    for (auto _ : state) {
        engine::Engine app(options, engine::CreateHeadlessBackend(options.screen));
        if (auto started = app.Start(); !started) {
            state.SkipWithError(started.ErrorText().c_str());
            return;
        }
        for (int i = 0; i < 3; ++i) app.Step();  // samples, then the velocity layers
        engine::AudioEngine& audio = *app.Audio();
        const uint64_t framesBefore = audio.Limiting().frames.load();
        std::vector<uint64_t> before(engine::LimiterCounts::Bins);
        for (int b = 0; b < engine::LimiterCounts::Bins; ++b)
            before[b] = audio.Limiting().reductionTenthsDb[b].load();
        const uint64_t touchedBefore = audio.Limiting().touched.load();
        auto note = [&](int n) {
            engine::InputEvent e;
            e.type = engine::InputEvent::Type::MidiNote;
            e.note = n;
            e.value = 127;
            app.Dispatch(e);
        };
        // 120 beats a minute at 60 frames a second: an eighth note every 15 frames.
        for (int bar = 0; bar < 32; ++bar)
            for (int eighth = 0; eighth < 8; ++eighth) {
                note(42);
                if (eighth == 0 || eighth == 4 || eighth == 5) note(36);
                if (eighth == 2 || eighth == 6) note(38);
                if (eighth == 0) note(49);
                for (int f = 0; f < 15; ++f) app.Step();
            }
        for (int f = 0; f < 120; ++f) app.Step();
        const uint64_t frames = audio.Limiting().frames.load() - framesBefore;
        const uint64_t hits = audio.Limiting().touched.load() - touchedBefore;
        touched = frames ? 100.0 * static_cast<double>(hits) / static_cast<double>(frames) : 0;
        uint64_t seen = 0;
        p99 = 0;
        for (int b = 0; b < engine::LimiterCounts::Bins; ++b) {
            seen += audio.Limiting().reductionTenthsDb[b].load() - before[b];
            if (hits && static_cast<double>(seen) >= 0.99 * static_cast<double>(hits)) {
                p99 = b / 10.0;
                break;
            }
        }
    }
    const std::string suffix = withHeadroom ? "" : "_without_headroom";
    state.counters["limiter_touched_percent" + suffix] = touched;
    state.counters["limiter_gain_reduction_db_p99" + suffix] = p99;
}
BENCHMARK(BM_LimiterGroove)->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
