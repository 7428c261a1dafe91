// Frames of the main scene while every request to the online services hangs: the services address is
// a loopback listener that takes connections and never answers, so the version check, the analytics
// start and a few configuration fetches all stay in flight for the whole measurement. A frame that
// waited on the network would take as long as the request's time-out.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/AppComponents.h"
#include "benchmarks/support/AcknowledgedSettings.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "services/AppConfigs.h"
#include "tests/support/LoopbackPorts.h"

namespace {

using Clock = std::chrono::steady_clock;

// Accepts connections on a loopback port and holds them open without reading or answering.
class SilentListener {
public:
    SilentListener() {
        testsupport::LoopbackListener bound = testsupport::ListenOnLoopback(64);
        listener = bound.fd;
        port = bound.port;
        thread = std::thread([this] {
            while (!stopping) {
                pollfd p{listener, POLLIN, 0};
                if (poll(&p, 1, 20) > 0) {
                    int fd = accept(listener, nullptr, nullptr);
                    if (fd >= 0) held.push_back(fd), ++accepted;
                }
            }
        });
    }
    ~SilentListener() {
        stopping = true;
        thread.join();
        for (int fd : held) close(fd);
        close(listener);
    }
    std::string Address() const { return "http://127.0.0.1:" + std::to_string(port); }
    int Accepted() const { return accepted; }

private:
    int listener = -1;
    int port = 0;
    std::vector<int> held;  // accept thread only, then the destructor
    std::atomic<bool> stopping{false};
    std::atomic<int> accepted{0};
    std::thread thread;
};

void BM_FrameWhileRequestsHang(benchmark::State& state) {
    SilentListener silent;
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    const auto folder = std::filesystem::temp_directory_path() / "pulvano-bench-services";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.settingsPath = folder / "settings.db";
    options.servicesUrl = silent.Address();
    if (!benchsupport::WriteAcknowledgedSettings(options.settingsPath)) {
        state.SkipWithError("no settings store");
        return;
    }
    auto e = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend(options.screen));
    if (auto r = e->Start(); !r) {
        state.SkipWithError(r.ErrorText().c_str());
        return;
    }
    // First-frame steps, sample loading and the first rasters are not part of a steady frame.
    for (int i = 0; i < 10; ++i) e->Step();
    for (int i = 0; i < 4; ++i) AppConfigs::FetchConfigs([](const engine::Json&) {});
    // Every request has reached the silent server before the frames are timed.
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (silent.Accepted() < 6 && Clock::now() < deadline) {
        e->Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::vector<double> ms;
    for (auto _ : state) {
        auto t0 = Clock::now();
        e->Step();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
        // Paced roughly like the frame loop, so the requests stay in flight across real time.
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    state.counters["frame_ms_max_request_hanging"] = ms.empty() ? 0 : *std::max_element(ms.begin(), ms.end());
    state.counters["requests_hanging"] = silent.Accepted();
    // Quitting with the requests still in flight: the engine's end cancels them without waiting.
    e->Quit();
    auto quitStart = Clock::now();
    e.reset();
    state.counters["quit_ms_requests_hanging"] =
        std::chrono::duration<double, std::milli>(Clock::now() - quitStart).count();
}
BENCHMARK(BM_FrameWhileRequestsHang)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
