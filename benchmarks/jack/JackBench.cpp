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
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchmarks/support/Percentile.h"
#include "platform/backend/midi/MidiInput.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Paths.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "tests/support/jack/JackApp.h"
#include "tests/support/jack/JackClients.h"
#include "tests/support/jack/JackServer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string AppName = "PulvanoBench";

using benchsupport::Percentile;

// The rig, with the bench's scratch folder, removed once the rig has let go of everything.
struct Rig : jacktest::JackRig {
    std::filesystem::path scratch;
    const std::string out = AppName + ":out_1";

    ~Rig() {
        Close();
        if (!scratch.empty()) std::filesystem::remove_all(scratch);
    }
};

// Starts the server and the app on it with its MIDI input; empty, or why not.
std::string StartRig(Rig& rig) {
    rig.scratch = std::filesystem::temp_directory_path() / ("pulvano-jack-bench-" + std::to_string(getpid()));
    std::filesystem::remove_all(rig.scratch);
    std::filesystem::create_directories(rig.scratch);
    rig.server = std::make_unique<jacktest::JackServer>(rig.scratch / "jackd.log", 128);
    if (!rig.server->Why().empty()) return rig.server->Why();
    engine::RegisterEngineComponents();
    jacktest::MidiClick::Register();
    engine::SetAssetRoot(rig.scratch);
    std::string error;
    if (!jacktest::WriteClickScene(rig.scratch, error)) return "cannot write the click: " + error;
    rig.app = jacktest::MakeJackApp(rig.scratch, AppName);
    if (!rig.app->Start() || !rig.app->Audio()->HasOutput())
        return "the app did not start on the JACK server";
    jacktest::MidiClick::Clip() = rig.app->Audio()->LoadClip("click.wav");
    rig.StartMidi(AppName);
    return {};
}

// Starts the bench's clients and waits until the app's MIDI input hears the sender and the recorder
// hears the app's output; false when that does not happen within 20 s.
bool ConnectClients(Rig& rig) {
    rig.sender = std::make_unique<jacktest::NoteSender>();
    rig.recorder = std::make_unique<jacktest::OnsetRecorder>();
    bool ready = false;
    for (auto deadline = Clock::now() + 20s; !ready && Clock::now() < deadline; rig.Pump(20ms)) {
        bool instrument = false;
        for (const auto& port : rig.midi->OpenPorts())
            instrument = instrument || port == rig.sender->PortName();
        jack_client_t* client = rig.recorder->Client();
        ready = instrument && (jack_connect(client, rig.out.c_str(), rig.recorder->PortName().c_str()) == 0 ||
                               jack_port_connected(jack_port_by_name(client, rig.out.c_str())) > 0);
    }
    const auto posted = rig.midi->Posted();
    rig.sender->Prime(true);
    for (auto deadline = Clock::now() + 20s; rig.midi->Posted() == posted && Clock::now() < deadline;)
        rig.Pump(10ms);
    rig.sender->Prime(false);
    if (!ready || rig.midi->Posted() == posted) return false;
    rig.Pump(100ms);
    return true;
}

// Plays 100 notes at seeded random spacings once a benchmark iteration and reports each onset's latency
// from its note, with the cycles the server missed and the notes that came too late.
void MeasureLatency(benchmark::State& state, Rig& rig) {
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
        const int xrunsBefore = rig.recorder->Xruns();
        const auto lateBefore = rig.app->Audio()->Stats().lateStarts;
        rig.recorder->Clear();
        rig.Pump(50ms);
        rig.sender->Play(offsets);
        const int n = static_cast<int>(offsets.size());
        for (auto deadline = Clock::now() + std::chrono::milliseconds(at / 48) + 20s;
             (rig.sender->Sent() < n || rig.recorder->Onsets() < n) && Clock::now() < deadline;)
            rig.Pump(10ms);
        rig.Pump(200ms);
        // Onsets and notes in order: the spacing (600 frames or more) is far beyond the latency.
        for (int i = 0; i < std::min(rig.sender->Sent(), rig.recorder->Onsets()); ++i)
            if (rig.sender->SentFrame(i) != 0)
                latencies.push_back(
                    static_cast<std::int32_t>(rig.recorder->Onset(i) - rig.sender->SentFrame(i)));
        xruns += rig.recorder->Xruns() - xrunsBefore;
        late += rig.app->Audio()->Stats().lateStarts - lateBefore;
    }
    state.counters["jack_midi_to_audio_latency_frames_p50"] = Percentile(latencies, 0.5);
    state.counters["jack_midi_to_audio_latency_frames_p99"] = Percentile(latencies, 0.99);
    state.counters["jack_midi_to_audio_jitter_frames"] =
        Percentile(latencies, 0.99) - Percentile(latencies, 0.01);
    state.counters["jack_bench_period_frames"] = rig.server->Period();
    state.counters["jack_bench_xruns"] = xruns;
    state.counters["jack_bench_late_notes"] = static_cast<double>(late);
}

// Stops the server under the running app and starts it again; returns the milliseconds from the server
// accepting clients to the first note the bench's new clients send being heard, or empty with `why`.
std::optional<double> RestartToHeardMs(Rig& rig, std::string& why) {
    rig.server->Stop();
    // The bench's clients died with the server: closed once they have heard so, as the app closes its
    // own, before the server starts again.
    for (auto deadline = Clock::now() + 20s; (rig.midi->OnJack() || !rig.midi->OpenPorts().empty() ||
                                              !rig.sender->Dead() || !rig.recorder->Dead()) &&
                                             Clock::now() < deadline;)
        rig.Pump(10ms);
    rig.sender.reset();
    rig.recorder.reset();
    if (!rig.server->Start()) {
        why = "the server did not start again: " + rig.server->Why();
        return std::nullopt;
    }
    const auto back = Clock::now();
    rig.sender = std::make_unique<jacktest::NoteSender>();
    rig.recorder = std::make_unique<jacktest::OnsetRecorder>();
    std::vector<std::uint32_t> steady;
    for (std::uint32_t i = 0; i < 240; ++i) steady.push_back(i * 1200);
    rig.sender->Play(steady);
    bool linked = false;
    for (auto deadline = back + 20s; rig.recorder->Onsets() == 0 && Clock::now() < deadline; rig.Pump(10ms))
        if (!linked)
            linked =
                jack_connect(rig.recorder->Client(), rig.out.c_str(), rig.recorder->PortName().c_str()) == 0;
    if (rig.recorder->Onsets() == 0) {
        why = "no note was heard within 20 s of a restart";
        return std::nullopt;
    }
    return std::chrono::duration<double, std::milli>(Clock::now() - back).count();
}

void BM_JackMidiToAudio(benchmark::State& state) {
    Rig rig;
    if (const std::string why = StartRig(rig); !why.empty()) {
        state.SkipWithError(why.c_str());
        return;
    }
    if (!ConnectClients(rig)) {
        state.SkipWithError("the bench's clients did not reach the app");
        return;
    }
    MeasureLatency(state, rig);
    double longestMs = 0;
    for (int restart = 0; restart < 3; ++restart) {
        std::string why;
        const auto heardMs = RestartToHeardMs(rig, why);
        if (!heardMs) {
            state.SkipWithError(why.c_str());
            return;
        }
        longestMs = std::max(longestMs, *heardMs);
    }
    state.counters["jack_restart_to_heard_ms"] = longestMs;
}
BENCHMARK(BM_JackMidiToAudio)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
