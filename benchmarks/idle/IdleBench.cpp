// The windowed app as a user leaves it and as it starts: the real binary under a virtual X server for ten
// seconds with no input, with the start-up dialog acknowledged and with it open (CPU time of the whole
// process over wall time, and its resident memory); ten seconds of the kit menu sliding in and out;
// start-up to the first frame, headless and in a window, with the raster cache cold and warm, beside an
// empty SDL program; and the delay from a touch to its handler while the frame loop sleeps.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppComponents.h"
#include "benchmarks/support/AcknowledgedSettings.h"
#include "benchmarks/support/Percentile.h"
#include "benchmarks/support/TouchPoster.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/support/jack/JackClients.h"
#include "tests/support/jack/JackServer.h"

namespace {

using Clock = std::chrono::steady_clock;

using benchsupport::Percentile;

// A virtual X server of its own for the whole run, on the display it picks; stopped at exit.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ready[2];
        if (pipe(ready) != 0) return;
        server = fork();
        if (server == 0) {
            close(ready[0]);
            const std::string fd = std::to_string(ready[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
                   "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(ready[1]);
        std::string number;
        char c;
        while (read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        close(ready[0]);
        if (!number.empty()) name = ":" + number;
    }
    ~VirtualDisplay() {
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }
    const std::string& Name() const { return name; }

private:
    pid_t server = -1;
    std::string name;
};

VirtualDisplay& Display() {
    static VirtualDisplay display;
    return display;
}

std::filesystem::path Scratch() {
    auto folder = std::filesystem::temp_directory_path() / ("pulvano-idle-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    return folder;
}

// CPU time (user and system) of a process so far, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fields after the command name, which is in parentheses and may hold spaces.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14 || i == 15) ticks += std::stod(field);
        if (i == 15) break;
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

double ResidentMegabytes(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// A settings store in which the start-up recommendation has been acknowledged, so no dialog shows.
std::filesystem::path AcknowledgedSettings(const std::string& name) {
    const auto path = Scratch() / name;
    return benchsupport::WriteAcknowledgedSettings(path) ? path : std::filesystem::path{};
}

// Spawns the real binary with `args`, in the window on the virtual display unless `headless`, with its
// raster cache in `cacheHome`.
pid_t Spawn(const std::vector<std::string>& args, const std::filesystem::path& cacheHome) {
    pid_t app = fork();
    if (app == 0) {
        setenv("DISPLAY", Display().Name().c_str(), 1);
        setenv("XDG_CACHE_HOME", cacheHome.c_str(), 1);
        // The bench's own log is of no interest.
        freopen("/dev/null", "w", stdout);
        freopen("/dev/null", "w", stderr);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(PULVANO_BINARY));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    return app;
}

struct RestFigures {
    double cpuPercent = 0;
    double rssMb = 0;
    bool ok = false;
};

// The real binary in a window, left alone: after it has started and drawn its first frames, ten seconds
// of no input; `input` (optional) is an input script that it plays meanwhile.
RestFigures RunWindow(const std::filesystem::path& settings, const std::filesystem::path& input = {}) {
    std::vector<std::string> args = {"--settings", settings.string()};
    if (!input.empty()) args.insert(args.end(), {"--input", input.string()});
    const auto cache = Scratch() / "window cache";
    const pid_t app = Spawn(args, cache);
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const double cpuBefore = CpuSeconds(app);
    const auto wallBefore = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    RestFigures figures;
    const double cpu = CpuSeconds(app) - cpuBefore;
    const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
    figures.cpuPercent = 100.0 * cpu / wall;
    figures.rssMb = ResidentMegabytes(app);
    kill(app, SIGTERM);
    int status = 0;
    waitpid(app, &status, 0);
    figures.ok = WIFEXITED(status);
    return figures;
}

void BM_IdleWindow(benchmark::State& state) {
    if (Display().Name().empty()) {
        state.SkipWithError("no virtual X server (Xvfb)");
        return;
    }
    for (auto _ : state) {
        const auto acknowledged = AcknowledgedSettings("idle.db");
        const auto fresh = Scratch() / "idle-dialog.db";
        std::filesystem::remove(fresh);
        const RestFigures rest = RunWindow(acknowledged);
        const RestFigures dialog = RunWindow(fresh);
        if (!rest.ok || !dialog.ok) state.SkipWithError("the app did not run until asked to quit");
        state.counters["idle_cpu_percent"] = rest.cpuPercent;
        state.counters["idle_rss_mb_window"] = rest.rssMb;
        state.counters["idle_cpu_percent_dialog"] = dialog.cpuPercent;
        state.counters["idle_rss_mb_window_dialog"] = dialog.rssMb;
    }
}
BENCHMARK(BM_IdleWindow)->Iterations(1)->Unit(benchmark::kSecond);

// The same on a JACK server of the bench's own (dummy backend) with --audio jack: ten seconds with no
// instrument on the server, then ten with three (each a client with a MIDI output port, which the app
// connects to its one MIDI input). The app's CPU only; the server's is its own.
void BM_IdleWindowJack(benchmark::State& state) {
    if (Display().Name().empty()) {
        state.SkipWithError("no virtual X server (Xvfb)");
        return;
    }
    jacktest::JackServer server(Scratch() / "jackd.log", 256);
    if (!server.Why().empty()) {
        state.SkipWithError(server.Why().c_str());
        return;
    }
    const auto settings = Scratch() / "settings-jack.db";
    for (auto _ : state) {
        pid_t app = fork();
        if (app == 0) {
            setenv("DISPLAY", Display().Name().c_str(), 1);
            execl(PULVANO_BINARY, PULVANO_BINARY, "--settings", settings.c_str(), "--audio", "jack",
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        auto measure = [&] {
            const double cpuBefore = CpuSeconds(app);
            const auto wallBefore = Clock::now();
            std::this_thread::sleep_for(std::chrono::seconds(10));
            const double cpu = CpuSeconds(app) - cpuBefore;
            return 100.0 * cpu / std::chrono::duration<double>(Clock::now() - wallBefore).count();
        };
        std::this_thread::sleep_for(std::chrono::seconds(4));
        state.counters["idle_cpu_percent_jack_none"] = measure();
        std::vector<std::unique_ptr<jacktest::NoteSender>> instruments;
        for (int i = 0; i < 3; ++i) instruments.push_back(std::make_unique<jacktest::NoteSender>());
        // Found by the app's next look at the server, within a second.
        std::this_thread::sleep_for(std::chrono::seconds(3));
        int connected = 0;
        for (const auto& instrument : instruments) {
            const char** to = jack_port_get_all_connections(
                instrument->Client(),
                jack_port_by_name(instrument->Client(), instrument->PortName().c_str()));
            if (to) {
                ++connected;
                jack_free(to);
            }
        }
        state.counters["idle_jack_instruments_connected"] = connected;
        state.counters["idle_cpu_percent_jack"] = measure();
        instruments.clear();
        kill(app, SIGTERM);
        int status = 0;
        waitpid(app, &status, 0);
        if (!WIFEXITED(status)) state.SkipWithError("the app did not run until asked to quit");
    }
}
BENCHMARK(BM_IdleWindowJack)->Iterations(1)->Unit(benchmark::kSecond);

// The kit menu's panel sliding in and out in a window, over and over: opened, closed half a second
// later, opened again, for the ten seconds measured (CPU time of the whole process over wall time).
void BM_SlideWindow(benchmark::State& state) {
    if (Display().Name().empty()) {
        state.SkipWithError("no virtual X server (Xvfb)");
        return;
    }
    for (auto _ : state) {
        const auto input = Scratch() / "slide.txt";
        {
            std::ofstream script(input);
            // The menu button at the top left opens the panel; its close button at the top right of the
            // panel closes it.
            for (int k = 0; k < 60; ++k) {
                const int frame = 60 + 30 * k;
                const char* where = k % 2 == 0 ? "0.045 0.08" : "0.785 0.226";
                script << frame << " mouse-down " << where << "\n"
                       << frame + 1 << " mouse-up " << where << "\n";
            }
        }
        const RestFigures slide = RunWindow(AcknowledgedSettings("slide.db"), input);
        if (!slide.ok) state.SkipWithError("the app did not run until asked to quit");
        state.counters["slide_cpu_percent"] = slide.cpuPercent;
        state.counters["slide_rss_mb_window"] = slide.rssMb;
    }
}
BENCHMARK(BM_SlideWindow)->Iterations(1)->Unit(benchmark::kSecond);

// Milliseconds from spawning `args` to its exit, the median and 99th percentile of `runs` runs.
// `cacheHome` is called before each run for the raster cache folder to use.
template <typename CacheFolder>
bool TimeRuns(const char* binary, const std::vector<std::string>& args, int runs, CacheFolder cacheHome,
              double& p50, double& p99) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto cache = cacheHome(i);
        const auto t0 = Clock::now();
        pid_t child = fork();
        if (child == 0) {
            setenv("DISPLAY", Display().Name().c_str(), 1);
            setenv("XDG_CACHE_HOME", cache.c_str(), 1);
            freopen("/dev/null", "w", stdout);
            freopen("/dev/null", "w", stderr);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(binary));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    p50 = Percentile(ms, 0.5);
    p99 = Percentile(ms, 0.99);
    return true;
}

// Start-up to the first frame: the real binary told to quit after its first frame (headless, and in a
// window on the virtual display), from spawn to exit, with its raster cache empty (cold: a new cache
// folder each run) and filled by an earlier run (warm); beside an empty SDL program that opens the same
// kind of screen, clears it, presents it once and exits, in the same run.
void BM_Startup(benchmark::State& state) {
    if (Display().Name().empty()) {
        state.SkipWithError("no virtual X server (Xvfb)");
        return;
    }
    for (auto _ : state) {
        const auto settings = AcknowledgedSettings("startup.db");
        const auto warmCache = Scratch() / "warm cache";
        const auto cold = [](int i) { return Scratch() / ("cold cache " + std::to_string(i)); };
        const auto warm = [&](int) { return warmCache; };
        const std::vector<std::string> headless = {"--headless", "--fixed-fps",    "60", "--quit-after", "1",
                                                   "--settings", settings.string()};
        const std::vector<std::string> window = {"--quit-after", "1", "--settings", settings.string()};
        struct Case {
            const char* name;
            const char* binary;
            std::vector<std::string> args;
            std::function<std::filesystem::path(int)> cache;
            int runs;
        };
        double p50 = 0, p99 = 0;
        // Fills the warm cache for both screens.
        if (!TimeRuns(PULVANO_BINARY, headless, 1, warm, p50, p99) ||
            !TimeRuns(PULVANO_BINARY, window, 1, warm, p50, p99)) {
            state.SkipWithError("the app did not start");
            return;
        }
        const Case cases[] = {
            {"startup_to_first_frame_ms_cold_headless", PULVANO_BINARY, headless, cold, 100},
            {"startup_to_first_frame_ms_warm_headless", PULVANO_BINARY, headless, warm, 100},
            {"startup_to_first_frame_ms_cold_window", PULVANO_BINARY, window, cold, 60},
            {"startup_to_first_frame_ms_warm_window", PULVANO_BINARY, window, warm, 60},
            {"sdl_minimal_first_frame_ms", SDL_MINIMAL_BINARY, {"--headless"}, warm, 100},
            {"sdl_minimal_first_frame_ms_window", SDL_MINIMAL_BINARY, {}, warm, 60},
        };
        for (const Case& c : cases) {
            if (!TimeRuns(c.binary, c.args, c.runs, c.cache, p50, p99)) {
                state.SkipWithError((std::string(c.name) + ": a run failed").c_str());
                return;
            }
            state.counters[c.name] = p50;
            state.counters[std::string(c.name) + "_p99"] = p99;
            state.counters[std::string(c.name) + "_runs"] = c.runs;
        }
        for (int i = 0; i < 100; ++i) std::filesystem::remove_all(cold(i));
    }
}
BENCHMARK(BM_Startup)->Iterations(1)->Unit(benchmark::kSecond);

// The time the poster stamped on the event in flight, and the delays seen by the handler.
std::atomic<long long> postedAtNs{0};
std::vector<double> delaysUs;

class Probe : public engine::Component {
public:
    void Hit() {
        long long now = Clock::now().time_since_epoch().count();
        long long posted = postedAtNs.exchange(0);
        if (posted) delaysUs.push_back(static_cast<double>(now - posted) / 1000.0);
    }
    static void Register() {
        engine::ComponentRegistry::Global().Register<Probe>("Probe").Operation("Hit", &Probe::Hit);
    }
};

// A pad whose press changes nothing on screen, so that a still scene is back at rest before the next
// touch; with `moving`, a looping animation keeps every frame drawn, for comparison.
std::filesystem::path WriteProbeScene(bool moving) {
    auto file = Scratch() / (moving ? "moving.json" : "still.json");
    std::ofstream(file) << R"({"reference": [1000, 1000], "objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Main", "rect": "stretch", "components": [{"type": "Canvas"}, {"type": "Probe"}], "children": [
        {"name": "pad", "rect": "stretch", "components": [{"type": "Image", "color": [0.2, 0.2, 0.3, 1]}],
         "on": {"pointer-down": "Probe.Hit"}})"
                        << (moving ? R"(,
        {"name": "spinner", "rect": {"anchor": [0.5, 0.5], "size": [200, 200]},
         "components": [{"type": "Image", "color": [1, 0.5, 0, 1], "raycastTarget": false},
                        {"type": "Animator", "controller": {"default": "Spin",
                          "states": {"Spin": {"length": 1, "loop": true,
                                              "offset": [[0, -300, 0], [0.5, 300, 0], [1, -300, 0]]}}}}]})"
                                   : "")
                        << "]}]}";
    return file;
}

// Touches posted from another thread at random moments, far enough apart that the window's frame loop
// has gone back to sleep in its input wait each time; the delay until the pad's handler runs. With a
// moving scene (argument 1) the loop never rests: the same figures for a loop that draws every frame.
void BM_EventToDispatchInAWindow(benchmark::State& state) {
    const bool moving = state.range(1) != 0;
    if (Display().Name().empty()) {
        state.SkipWithError("no virtual X server (Xvfb)");
        return;
    }
    setenv("DISPLAY", Display().Name().c_str(), 1);
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    Probe::Register();
    engine::EngineOptions options;
    options.scene = WriteProbeScene(moving).string();
    options.settingsPath = Scratch() / "settings-dispatch.db";
    options.screen = {640, 360};
    engine::WindowConfig window;
    window.size = options.screen;
    auto backend = engine::CreateWindowBackend(window);
    if (!backend) {
        state.SkipWithError("no window");
        return;
    }
    engine::Engine e(options, std::move(backend));
    if (!e.Start()) {
        state.SkipWithError("the engine did not start");
        return;
    }
    const int hits = static_cast<int>(state.range(0));
    for (auto _ : state) {
        delaysUs.clear();
        engine::Backend& device = e.GetBackend();
        std::thread poster([&] {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            benchsupport::PostTouches(device, hits, std::chrono::microseconds(60000),
                                      std::chrono::microseconds(120000), postedAtNs);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            engine::InputEvent quit;
            quit.type = engine::InputEvent::Type::Quit;
            device.PostEvent(quit);
        });
        (void)e.Run();
        poster.join();
    }
    const std::string prefix = moving ? "moving_event_to_dispatch_us_" : "event_to_dispatch_us_";
    state.counters[prefix + "p50"] = Percentile(delaysUs, 0.5);
    state.counters[prefix + "p99"] = Percentile(delaysUs, 0.99);
    state.counters[prefix + "max"] = Percentile(delaysUs, 1.0);
}
BENCHMARK(BM_EventToDispatchInAWindow)
    ->Args({100, 0})
    ->Args({100, 1})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(Scratch(), ignored);
    return 0;
}
