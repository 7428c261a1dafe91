// A MIDI note through a JACK server of the bench's own (dummy backend, 48 kHz, 128-frame period) into the
// app's MIDI client, through the real engine, out of its JACK output: a client of the bench's own sends
// notes at exact frames (seeded random spacings) and another records the output, and every onset's frame
// less its note's is a latency. The jitter is p99 - p1 of those. Cycles the server missed and notes
// that reached the mixer too late are counted beside them, for a loaded machine shows in both. Then the
// server is stopped and started three times under the running app, and each time the bench's clients
// come back with it and play a note every 25 ms: how long after the server accepts clients the first of
// them is heard in the app's output.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "benchmarks/support/Percentile.h"
#include "platform/backend/jack/JackAudioDevice.h"
#include "platform/backend/midi/MidiInput.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Paths.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/WavWriter.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/scene/ComponentRegistry.h"
#include "platform/scene/InstrumentTarget.h"
#include "platform/scene/SceneContext.h"
#include "tests/support/HeadlessWithAudioOutput.h"
#include "tests/support/jack/JackClients.h"
#include "tests/support/jack/JackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string AppName = "PulvanoBench";

// The app's sound on the test's JACK server, connected to nothing until the caller connects it.
engine::AudioDeviceOpener JackOutput() {
    engine::JackAudioOptions options;
    options.clientName = AppName;
    options.systemPlayback = false;
    return engine::JackAudioOutput(options);
}

class MidiClick : public engine::Component, public engine::InstrumentTarget {
public:
    static std::shared_ptr<const engine::AudioClip>& Clip() {
        static std::shared_ptr<const engine::AudioClip> clip;
        return clip;
    }
    void OnMidiNote(int, int velocity) override {
        engine::AudioEngine* mixer = Context().mixer;
        if (velocity > 0 && Clip() && mixer) mixer->PlayOneShot(Clip());
    }
    static void Register() { engine::ComponentRegistry::Global().Register<MidiClick>("MidiClick"); }
};

using benchsupport::Percentile;

void BM_JackMidiToAudio(benchmark::State& state) {
    const auto scratch =
        std::filesystem::temp_directory_path() / ("pulvano-jack-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    jacktest::JackServer server(scratch / "jackd.log", 128);
    if (!server.Why().empty()) {
        state.SkipWithError(server.Why().c_str());
        return;
    }
    engine::RegisterEngineComponents();
    MidiClick::Register();
    engine::SetAssetRoot(scratch);
    std::string error;
    auto writer =
        engine::WavWriter::Create(scratch / "click.wav", 48000, engine::WavWriter::Format::Float32, error);
    std::vector<float> click(2 * 32, 0.5f);
    if (!writer || !writer->Write(click.data(), 32) || !writer->Close()) {
        state.SkipWithError("cannot write the click");
        return;
    }
    std::ofstream(scratch / "s.json")
        << R"({"reference": [100, 100],)"
        << R"( "objects": [{"name": "Kit", "components": [{"type": "MidiClick"}]}]})";
    engine::EngineOptions options;
    options.headless = false;
    options.settingsPath = scratch / "settings.db";
    options.screen = {64, 64};
    options.scene = "s.json";
    auto app = std::make_unique<engine::Engine>(
        options, std::make_unique<testsupport::HeadlessWithAudioOutput>(options.screen, JackOutput()));
    if (!app->Start() || !app->Audio()->HasOutput()) {
        state.SkipWithError("the app did not start on the JACK server");
        return;
    }
    MidiClick::Clip() = app->Audio()->LoadClip("click.wav");
    engine::MidiInputOptions midiOptions;
    midiOptions.clientName = AppName;
    engine::Backend& device = app->GetBackend();
    auto midi = std::make_unique<engine::MidiInput>(
        [&device](const engine::InputEvent& event) { device.PostEvent(event); }, midiOptions);
    auto pump = [&](Clock::duration length) {
        for (auto end = Clock::now() + length; Clock::now() < end;) {
            app->DispatchUntil(std::min(end, Clock::now() + 20ms));
            app->Audio()->Update();
        }
    };
    auto sender = std::make_unique<jacktest::NoteSender>();
    auto recorder = std::make_unique<jacktest::OnsetRecorder>();
    const std::string out = AppName + ":out_1";
    bool ready = false;
    for (auto deadline = Clock::now() + 20s; !ready && Clock::now() < deadline; pump(20ms)) {
        bool instrument = false;
        for (const auto& port : midi->OpenPorts()) instrument = instrument || port == sender->PortName();
        ready =
            instrument && (jack_connect(recorder->Client(), out.c_str(), recorder->PortName().c_str()) == 0 ||
                           jack_port_connected(jack_port_by_name(recorder->Client(), out.c_str())) > 0);
    }
    const auto posted = midi->Posted();
    sender->Prime(true);
    for (auto deadline = Clock::now() + 20s; midi->Posted() == posted && Clock::now() < deadline;) pump(10ms);
    sender->Prime(false);
    if (!ready || midi->Posted() == posted) {
        state.SkipWithError("the bench's clients did not reach the app");
        return;
    }
    pump(100ms);

    std::mt19937 random(1234);
    std::vector<std::uint32_t> offsets;
    std::uint32_t at = 0;
    for (int i = 0; i < 100; ++i) {
        offsets.push_back(at);
        at += std::uniform_int_distribution<std::uint32_t>(600, 3000)(random);
    }
    std::vector<double> latencies;
    int xruns = 0;
    std::uint64_t late = 0;
    for (auto _ : state) {
        const int xrunsBefore = recorder->Xruns();
        const auto lateBefore = app->Audio()->Stats().lateStarts;
        recorder->Clear();
        pump(50ms);
        sender->Play(offsets);
        const int n = static_cast<int>(offsets.size());
        for (auto deadline = Clock::now() + std::chrono::milliseconds(at / 48) + 20s;
             (sender->Sent() < n || recorder->Onsets() < n) && Clock::now() < deadline;)
            pump(10ms);
        pump(200ms);
        // Onsets and notes in order: the spacing (600 frames or more) is far beyond the latency.
        for (int i = 0; i < std::min(sender->Sent(), recorder->Onsets()); ++i)
            if (sender->SentFrame(i) != 0)
                latencies.push_back(static_cast<std::int32_t>(recorder->Onset(i) - sender->SentFrame(i)));
        xruns += recorder->Xruns() - xrunsBefore;
        late += app->Audio()->Stats().lateStarts - lateBefore;
    }
    state.counters["jack_midi_to_audio_latency_frames_p50"] = Percentile(latencies, 0.5);
    state.counters["jack_midi_to_audio_latency_frames_p99"] = Percentile(latencies, 0.99);
    state.counters["jack_midi_to_audio_jitter_frames"] =
        Percentile(latencies, 0.99) - Percentile(latencies, 0.01);
    state.counters["jack_bench_period_frames"] = server.Period();
    state.counters["jack_bench_xruns"] = xruns;
    state.counters["jack_bench_late_notes"] = static_cast<double>(late);

    // The restarts. The bench's clients died with the server: closed once they have heard so, as the app
    // closes its own, before the server starts again.
    double longestMs = 0;
    for (int restart = 0; restart < 3; ++restart) {
        server.Stop();
        for (auto deadline = Clock::now() + 20s;
             (midi->OnJack() || !midi->OpenPorts().empty() || !sender->Dead() || !recorder->Dead()) &&
             Clock::now() < deadline;)
            pump(10ms);
        sender.reset();
        recorder.reset();
        if (!server.Start()) {
            state.SkipWithError(("the server did not start again: " + server.Why()).c_str());
            return;
        }
        const auto back = Clock::now();
        sender = std::make_unique<jacktest::NoteSender>();
        recorder = std::make_unique<jacktest::OnsetRecorder>();
        std::vector<std::uint32_t> steady;
        for (std::uint32_t i = 0; i < 240; ++i) steady.push_back(i * 1200);
        sender->Play(steady);
        bool linked = false;
        for (auto deadline = back + 20s; recorder->Onsets() == 0 && Clock::now() < deadline; pump(10ms))
            if (!linked)
                linked = jack_connect(recorder->Client(), out.c_str(), recorder->PortName().c_str()) == 0;
        if (recorder->Onsets() == 0) {
            state.SkipWithError("no note was heard within 20 s of a restart");
            return;
        }
        longestMs =
            std::max(longestMs, std::chrono::duration<double, std::milli>(Clock::now() - back).count());
    }
    state.counters["jack_restart_to_heard_ms"] = longestMs;
    midi.reset();
    app.reset();
    MidiClick::Clip().reset();
    sender.reset();
    recorder.reset();
    std::filesystem::remove_all(scratch);
}
BENCHMARK(BM_JackMidiToAudio)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
