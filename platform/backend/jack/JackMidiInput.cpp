#include "platform/backend/jack/JackMidiInput.h"

#include <jack/midiport.h>

#include <algorithm>
#include <atomic>

#include "platform/backend/jack/JackConnection.h"
#include "platform/base/Log.h"
#include "platform/mixer/SpscQueue.h"

namespace engine {
namespace {

// What came off the port in one event: a channel message, or a few in running status.
struct Arrived {
    std::int64_t playedNs = 0;  // steady clock
    std::uint8_t count = 0;
    std::uint8_t bytes[16] = {};
};

// Ten thousand notes a second for a tenth of a second without the keeper thread: far beyond any kit.
constexpr size_t QueueCapacity = 1024;

std::int64_t SinceEpochNs(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

}  // namespace

struct JackMidiInput::Impl {
    JackMidiOptions options;
    Receive receive;
    SpscQueue<Arrived> queue{QueueCapacity};
    std::atomic<std::uint64_t> dropped{0};
    std::atomic<jack_client_t*> client{nullptr};
    std::atomic<bool> portsChanged{false};  // the server told of a port registered or gone
    jack_port_t* port = nullptr;            // written before each activation, read by the process thread
    std::unique_ptr<JackConnection> connection;
    // The same connection for the library's threads, which may still be calling while it is destroyed.
    JackConnection* waker = nullptr;

    // Keeper thread only.
    std::vector<std::string> tried;  // output ports seen on the server and connected once
    std::chrono::steady_clock::time_point lastScan{};

    mutable std::mutex mutex;  // guards instruments
    std::vector<std::string> instruments;

    bool Prepare(jack_client_t* made) {
        port = jack_port_register(made, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        if (!port) {
            LogError("MIDI: the JACK client cannot register its input port");
            return false;
        }
        jack_set_process_callback(made, &Impl::Process, this);
        jack_set_port_registration_callback(made, &Impl::OnPortRegistration, this);
        client.store(made, std::memory_order_release);
        tried.clear();
        return true;
    }

    void Lost() {
        client.store(nullptr, std::memory_order_release);
        Arrived skipped;
        while (queue.TryPop(skipped)) {
        }
        std::vector<std::string> gone;
        {
            std::lock_guard lock(mutex);
            gone.swap(instruments);
        }
        for (const auto& name : gone) LogInfo("MIDI: instrument gone: " + name);
    }

    void Service(jack_client_t* made) {
        Arrived message;
        while (queue.TryPop(message))
            receive(message.bytes, message.count,
                    std::chrono::steady_clock::time_point(std::chrono::nanoseconds(message.playedNs)));
        const auto now = std::chrono::steady_clock::now();
        if (portsChanged.exchange(false, std::memory_order_acq_rel) || now - lastScan >= options.rescan) {
            lastScan = now;
            Scan(made);
        }
    }

    // Connects every MIDI output port not seen before, then takes the connections of the input as the
    // instruments. A port the user disconnected afterwards stays disconnected.
    void Scan(jack_client_t* made) {
        std::vector<std::string> offered;
        if (const char** found = jack_get_ports(made, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput)) {
            for (int i = 0; found[i]; ++i) {
                std::string name = found[i];
                // This app's own clients are never its instruments.
                if (!name.empty() && name.rfind(options.clientName, 0) != 0)
                    offered.push_back(std::move(name));
            }
            jack_free(found);
        }
        std::erase_if(tried, [&](const std::string& name) {
            return std::find(offered.begin(), offered.end(), name) == offered.end();
        });
        const char* own = jack_port_name(port);
        for (const auto& name : offered) {
            if (std::find(tried.begin(), tried.end(), name) != tried.end()) continue;
            const int result = jack_connect(made, name.c_str(), own);
            if (result == 0 || result == EEXIST) tried.push_back(name);
        }
        std::vector<std::string> now;
        if (const char** connected = jack_port_get_all_connections(made, port)) {
            for (int i = 0; connected[i]; ++i) now.emplace_back(connected[i]);
            jack_free(connected);
        }
        std::vector<std::string> before;
        {
            std::lock_guard lock(mutex);
            before = instruments;
            instruments = now;
        }
        for (const auto& name : before)
            if (std::find(now.begin(), now.end(), name) == now.end())
                LogInfo("MIDI: instrument gone: " + name);
        for (const auto& name : now)
            if (std::find(before.begin(), before.end(), name) == before.end())
                LogInfo("MIDI: instrument found: " + name);
    }

    // The library's notification thread: an instrument plugged in or out is looked at without waiting for
    // the next rescan.
    static void OnPortRegistration(jack_port_id_t, int, void* user) {
        auto* self = static_cast<Impl*>(user);
        self->portsChanged.store(true, std::memory_order_release);
        self->waker->Wake();
    }

    // JACK's process thread: no locks, no allocation.
    static int Process(jack_nframes_t frames, void* user) {
        auto* self = static_cast<Impl*>(user);
        jack_client_t* const made = self->client.load(std::memory_order_acquire);
        if (!made) return 0;
        self->waker->Beat();
        void* buffer = jack_port_get_buffer(self->port, frames);
        const jack_nframes_t count = jack_midi_get_event_count(buffer);
        if (count == 0) return 0;
        const jack_nframes_t cycleStart = jack_last_frame_time(made);
        bool queued = false;
        for (jack_nframes_t i = 0; i < count; ++i) {
            jack_midi_event_t event;
            if (jack_midi_event_get(&event, buffer, i) != 0) continue;
            // Channel messages only: SysEx, clock and active sensing mean nothing to a drum.
            if (event.size == 0 || event.size > sizeof(Arrived::bytes) || event.buffer[0] >= 0xF0) continue;
            Arrived message;
            message.playedNs =
                SinceEpochNs(SteadyFromJack(jack_frames_to_time(made, cycleStart + event.time)));
            message.count = static_cast<std::uint8_t>(event.size);
            std::copy(event.buffer, event.buffer + event.size, message.bytes);
            if (self->queue.TryPush(message))
                queued = true;
            else
                self->dropped.fetch_add(1, std::memory_order_relaxed);
        }
        if (queued) self->waker->Wake();
        return 0;
    }
};

JackMidiInput::JackMidiInput(JackMidiOptions options, Receive receive) : impl(std::make_unique<Impl>()) {
    impl->options = std::move(options);
    impl->receive = std::move(receive);
    JackConnectionOptions connectionOptions;
    connectionOptions.clientName = impl->options.clientName;
    connectionOptions.retry = impl->options.retry;
    connectionOptions.idle = impl->options.rescan;
    JackConnectionHooks hooks;
    Impl* self = impl.get();
    hooks.prepare = [self](jack_client_t* made) { return self->Prepare(made); };
    hooks.activated = [self](jack_client_t* made) { self->Scan(made); };
    hooks.lost = [self] { self->Lost(); };
    hooks.absent = [] { LogInfo("MIDI: no JACK server is running (yet)"); };
    hooks.service = [self](jack_client_t* made) { self->Service(made); };
    impl->connection = std::make_unique<JackConnection>(connectionOptions, hooks);
    impl->waker = impl->connection.get();
    // The first look happens on the keeper thread: opening a client waits on the server.
    impl->connection->Start(false);
}

JackMidiInput::~JackMidiInput() {
    impl->connection.reset();
}

std::vector<std::string> JackMidiInput::Instruments() const {
    std::lock_guard lock(impl->mutex);
    return impl->instruments;
}

bool JackMidiInput::Connected() const {
    return impl->connection && impl->connection->Connected();
}

std::uint64_t JackMidiInput::Dropped() const {
    return impl->dropped.load(std::memory_order_relaxed);
}

}  // namespace engine
