#include "tests/support/jack/JackClients.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "platform/backend/jack/JackConnection.h"

namespace jacktest {

TestClient::TestClient(const std::string& name) {
    // Through the process's gate, as the app's own clients: while a client of the process that died with
    // an earlier server is still open (the app closes its own soon after the word), none is opened.
    bool waiting = true;
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         !client && waiting && std::chrono::steady_clock::now() < deadline;) {
        client = engine::OpenJackClient(name, &TestClient::OnShutdown, this, &waiting);
        if (!client && waiting) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

TestClient::~TestClient() {
    // Closed whether its server runs or has died, as the library asks, from a thread of its own.
    engine::CloseJackClient(client);
}

bool TestClient::Activate() {
    if (!client) return false;
    jack_set_process_callback(client, &TestClient::OnProcess, this);
    jack_set_xrun_callback(client, &TestClient::OnXrun, this);
    active = jack_activate(client) == 0;
    return active;
}

int TestClient::OnProcess(jack_nframes_t frames, void* self) {
    return static_cast<TestClient*>(self)->Process(frames);
}

int TestClient::OnXrun(void* self) {
    auto* client = static_cast<TestClient*>(self);
    const int n = client->xruns.load(std::memory_order_relaxed);
    client->xrunFrames[n % client->xrunFrames.size()] = jack_frame_time(client->client);
    client->xruns.store(n + 1, std::memory_order_release);
    return 0;
}

void TestClient::OnShutdown(void* self) {
    static_cast<TestClient*>(self)->dead = true;
}

NoteSender::NoteSender() : TestClient("pvsend") {
    if (client) port = jack_port_register(client, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    if (port) Activate();
}

// Deactivated here, while the derived part that the process callback uses still lives; a dead client has
// no cycles to stop, only to be closed.
NoteSender::~NoteSender() {
    if (client && !Dead()) jack_deactivate(client);
}

void NoteSender::Play(const std::vector<std::uint32_t>& offsets) {
    // The process thread reads the schedule only while a play is on; the test starts one after another.
    scheduled = static_cast<int>(std::min<size_t>(offsets.size(), schedule.size()));
    for (int i = 0; i < scheduled; ++i) schedule[i] = offsets[i];
    sent.store(0, std::memory_order_release);
    pending.store(true, std::memory_order_release);
}

int NoteSender::Process(jack_nframes_t n) {
    void* buffer = jack_port_get_buffer(port, n);
    jack_midi_clear_buffer(buffer);
    if (priming) {
        const jack_midi_data_t touch[3] = {0xA9, 38, 0};
        jack_midi_event_write(buffer, 0, touch, 3);
    }
    const std::uint32_t cycle = jack_last_frame_time(client);
    if (pending.exchange(false, std::memory_order_acq_rel)) {
        base = cycle + 4800;  // a tenth of a second from now
        playing = true;
    }
    if (!playing) return 0;
    int next = sent.load(std::memory_order_relaxed);
    while (next < scheduled) {
        const std::uint32_t at = base + schedule[next];
        const auto offset = static_cast<std::int32_t>(at - cycle);
        if (offset >= static_cast<std::int32_t>(n)) break;
        const jack_midi_data_t note[3] = {0x99, 38, 100};
        if (offset < 0 || jack_midi_event_write(buffer, static_cast<jack_nframes_t>(offset), note, 3) != 0)
            frames[next] = 0;  // lost: its onset will have no partner
        else
            frames[next] = at;
        ++next;
        sent.store(next, std::memory_order_release);
    }
    if (next == scheduled) playing = false;
    return 0;
}

OnsetRecorder::OnsetRecorder() : TestClient("pvrec") {
    if (client) port = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    if (port) Activate();
}

OnsetRecorder::~OnsetRecorder() {
    if (client && !Dead()) jack_deactivate(client);
}

int OnsetRecorder::Process(jack_nframes_t n) {
    if (clearing.exchange(false)) count.store(0, std::memory_order_release);
    const auto* in = static_cast<const float*>(jack_port_get_buffer(port, n));
    const std::uint32_t cycle = jack_last_frame_time(client);
    int c = count.load(std::memory_order_relaxed);
    for (jack_nframes_t i = 0; i < n; ++i) {
        if (std::fabs(in[i]) > 0.05f) {
            if (quiet >= 64 && c < static_cast<int>(onsets.size())) {
                onsets[c] = cycle + i;
                count.store(++c, std::memory_order_release);
            }
            quiet = 0;
        } else {
            ++quiet;
        }
    }
    return 0;
}

}  // namespace jacktest
