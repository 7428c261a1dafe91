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
#include <filesystem>
#include <string>
#include <vector>

#include "app/AppComponents.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/settings/SettingsStore.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

fs::path Scratch() {
    fs::path dir = fs::temp_directory_path() / "pulvano-app-bench";
    fs::create_directories(dir);
    return dir;
}

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    size_t index = static_cast<size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(index, values.size() - 1)];
}

#ifdef PULVANO_BINARY
struct ChildRun {
    bool ok = false;
    double ms = 0;
    double maxRssMb = 0;
};

// Spawns the executable for one headless frame and waits for it.
ChildRun RunOnce(const fs::path& settings) {
    fs::remove(settings);
    std::vector<std::string> args = {PULVANO_BINARY, "--headless", "--fixed-fps", "60",
                                     "--quit-after", "1",          "--settings",  settings.string()};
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
#endif

void BM_HitToOutput(benchmark::State& state) {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.screen = {640, 360};
    options.settingsPath = Scratch() / "hits.db";
    options.captureAudio = Scratch() / "hits.wav";
    fs::remove(options.settingsPath);
    // The recommendation acknowledged: no dialog covers the pads.
    if (auto store = engine::SettingsStore::Open(options.settingsPath);
        !store || !store->SetInt("ShowearphonesMSG", 0) || !store->Save()) {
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
    engine::AudioEngine& audio = *app.Audio();
    if (!pad || !audio.Pool()) {
        state.SkipWithError("no rock snare or no sample pool");
        return;
    }
    const engine::RectF& r = pad->ScreenRect();
    engine::InputEvent touch;
    touch.pointerId = 1;
    touch.x = r.x + r.w / 2;
    touch.y = r.y + r.h / 2;

    std::vector<double> delays;
    for (auto _ : state) {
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
        if (!sample || stats.lastPoolPlay.streamId == 0 || mixed.empty()) {
            state.SkipWithError("the touch did not play through the pool");
            return;
        }
        auto firstSound = [](const float* v, size_t count, int channels) -> long {
            for (size_t i = 0; i < count; ++i)
                if (std::fabs(v[i * channels]) > 1e-6f) return static_cast<long>(i);
            return -1;
        };
        const long own =
            firstSound(sample->Data(), static_cast<size_t>(sample->Frames()), sample->Channels());
        const long heard = firstSound(mixed.data(), mixed.size() / 2, 2);
        if (own < 0 || heard < 0) {
            state.SkipWithError("the hit was not heard in the frame after it");
            return;
        }
        delays.push_back(static_cast<double>(heard - own));

        // Silence before the next hit, so its start is not hidden under this one.
        audio.Pool()->Stop(stats.lastPoolPlay.streamId);
        app.Step();
        app.Step();
    }
    state.counters["headless_dispatch_to_next_block_frames_p99"] = Percentile(delays, 0.99);
    state.counters["headless_dispatch_to_next_block_frames_max"] = Percentile(delays, 1.0);
}
BENCHMARK(BM_HitToOutput)->Iterations(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
