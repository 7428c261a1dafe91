// The windowed app at rest, as a user leaves it: the real binary under a virtual X server for ten seconds
// with no input (CPU time of the whole process over wall time, and its resident memory), and the delay
// from a touch to its handler while the frame loop sleeps in its input wait.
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
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/AppComponents.h"
#include "benchmarks/support/TouchPoster.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "tests/support/jack/JackClients.h"
#include "tests/support/jack/JackServer.h"

namespace {

using Clock = std::chrono::steady_clock;

double Percentile(std::vector<double> values, double p) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<size_t>(p * static_cast<double>(values.size() - 1))];
}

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

// The real binary in a window, left alone: after it has started and drawn its first frames, ten seconds
// of no input.
void BM_IdleWindow(benchmark::State& state) {
    if (Display().Name().empty()) {
        state.SkipWithError("no virtual X server (Xvfb)");
        return;
    }
    const auto settings = Scratch() / "settings.db";
    for (auto _ : state) {
        pid_t app = fork();
        if (app == 0) {
            setenv("DISPLAY", Display().Name().c_str(), 1);
            execl(PULVANO_BINARY, PULVANO_BINARY, "--settings", settings.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        std::this_thread::sleep_for(std::chrono::seconds(4));
        const double cpuBefore = CpuSeconds(app);
        const auto wallBefore = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const double cpu = CpuSeconds(app) - cpuBefore;
        const double wall = std::chrono::duration<double>(Clock::now() - wallBefore).count();
        state.counters["idle_cpu_percent"] = 100.0 * cpu / wall;
        state.counters["idle_rss_mb"] = ResidentMegabytes(app);
        kill(app, SIGTERM);
        int status = 0;
        waitpid(app, &status, 0);
        if (!WIFEXITED(status)) state.SkipWithError("the app did not run until asked to quit");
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
