// How long a strike from the keyboard or a MIDI instrument waits before the instrument it plays hears of
// it, while the frame loop paces itself at 60 frames a second: from the moment the key event is posted,
// or the MIDI reader receives the bytes from its port (as RtMidi hands them over), to the dispatch that
// strikes. A loop that read input once a frame would average half a frame (8.3 ms).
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
#include "benchmarks/support/Percentile.h"
#include "platform/backend/midi/MidiPortReader.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/InstrumentTarget.h"
#include "platform/scene/SceneContext.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<double> delaysUs;

// Plays as an instrument: records how long the event being dispatched has waited since it arrived.
class InstrumentProbe : public engine::Component, public engine::InstrumentTarget {
public:
    void OnInstrumentKey(engine::Key, bool down) override {
        if (down) Record();
    }
    void OnMidiNote(int, int velocity) override {
        if (velocity > 0) Record();
    }
    static void Register() {
        engine::ComponentRegistry::Global().Register<InstrumentProbe>("InstrumentProbe");
    }

private:
    void Record() const {
        engine::AudioEngine* mixer = Context().mixer;
        auto arrived = mixer ? mixer->EventTime() : std::nullopt;
        if (arrived)
            delaysUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - *arrived).count());
    }
};

std::filesystem::path WriteProbeScene() {
    auto file = std::filesystem::temp_directory_path() / "pulvano-bench-instrument.json";
    std::ofstream(file) << R"({"reference": [1000, 1000], "objects": [
      {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
      {"name": "Main", "rect": "stretch", "components": [{"type": "Canvas"}, {"type": "InstrumentProbe"}],
       "children": [{"name": "pad", "rect": "stretch",
                     "components": [{"type": "Image", "color": [0.2, 0.2, 0.3, 1]}]}]}]})";
    return file;
}

using benchsupport::Percentile;

// Runs the paced loop while `send(i)` posts strike i from another thread at random moments.
template <class Send>
bool RunPaced(int hits, Send send) {
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    InstrumentProbe::Register();
    engine::EngineOptions options;
    options.headless = true;
    options.realtime = true;
    options.targetFps = 60;
    options.scene = WriteProbeScene().string();
    options.settingsPath = std::filesystem::temp_directory_path() / "pulvano-bench-midi-settings.db";
    engine::Engine e(options, engine::CreateHeadlessBackend(options.screen));
    if (auto r = e.Start(); !r) {
        engine::LogError(r.ErrorText());
        return false;
    }
    delaysUs.clear();
    delaysUs.reserve(static_cast<size_t>(hits));
    std::atomic<bool> done{false};
    engine::Backend& backend = e.GetBackend();
    std::thread poster([&] {
        std::mt19937 rng(42);
        std::uniform_int_distribution<int> gapUs(1000, 9000);
        for (int i = 0; i < hits; ++i) {
            std::this_thread::sleep_for(std::chrono::microseconds(gapUs(rng)));
            send(backend, i);
        }
        done = true;
        backend.PostEvent(engine::InputEvent{});
    });
    auto next = Clock::now();
    while (!done) {
        e.Step();
        next += std::chrono::microseconds(16667);
        e.DispatchUntil(next);
    }
    poster.join();
    e.DispatchUntil(Clock::now());
    return true;
}

void Report(benchmark::State& state, const char* name) {
    const std::string n = name;
    state.counters[n + "_us_p50"] = Percentile(delaysUs, 0.5);
    state.counters[n + "_us_p99"] = Percentile(delaysUs, 0.99);
    state.counters[n + "_us_max"] = Percentile(delaysUs, 1.0);
    state.counters[n + "_hits"] = static_cast<double>(delaysUs.size());
}

void BM_KeyToDispatch(benchmark::State& state) {
    for (auto _ : state) {
        const bool ran = RunPaced(static_cast<int>(state.range(0)), [](engine::Backend& backend, int i) {
            engine::InputEvent down;
            down.type = engine::InputEvent::Type::KeyDown;
            down.key = i % 2 ? engine::Key::D : engine::Key::Space;
            down.time = Clock::now();
            backend.PostEvent(down);
            engine::InputEvent up = down;
            up.type = engine::InputEvent::Type::KeyUp;
            up.time = Clock::now();
            backend.PostEvent(up);
        });
        if (!ran) state.SkipWithError("the engine did not start");
    }
    Report(state, "key_to_dispatch");
}
BENCHMARK(BM_KeyToDispatch)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_MidiToDispatch(benchmark::State& state) {
    for (auto _ : state) {
        std::unique_ptr<engine::MidiPortReader> reader;
        const bool ran =
            RunPaced(static_cast<int>(state.range(0)), [&reader](engine::Backend& backend, int i) {
                if (!reader)
                    reader = std::make_unique<engine::MidiPortReader>(
                        [&backend](const engine::InputEvent& event) { backend.PostEvent(event); });
                // A note-on and its note-off, as an e-drum pad sends them.
                const std::uint8_t note = static_cast<std::uint8_t>(35 + i % 25);
                const std::uint8_t bytes[] = {0x99, note, static_cast<std::uint8_t>(1 + i % 127)};
                reader->Receive(bytes, sizeof bytes);
                const std::uint8_t off[] = {0x89, note, 64};
                reader->Receive(off, sizeof off);
            });
        if (!ran) state.SkipWithError("the engine did not start");
    }
    Report(state, "midi_to_dispatch");
}
BENCHMARK(BM_MidiToDispatch)->Arg(600)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
