/*
 * Plays the engine's mix through JACK. The opener returned by JackAudioOutput builds a device and
 * calls Open, which starts a JackConnection; its hooks then call back into the device for every
 * client it makes: Prepare before activation, Connect after it, Report while it is up. From
 * activation on, JACK calls Process each cycle, which pulls interleaved stereo from the renderer
 * and splits it over two ports. The hook side and the process side share the client, rate and
 * period through atomics, and a null client means silence.
 */
#include "platform/backend/jack/JackAudioDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/backend/jack/JackConnection.h"
#include "platform/base/Log.h"

namespace engine {
namespace {

// The engine mixes at most this many frames a call; a longer JACK period is rendered in a few calls.
constexpr jack_nframes_t MaxChunk = 4096;

class JackAudioDevice final : public AudioDevice {
public:
    // The mixing buffer gets its full size here, 2 * 4096 = 8192 floats, so Process never has to
    // grow it.
    JackAudioDevice(AudioRenderer& renderer, JackAudioOptions options)
        : renderer(renderer), options(std::move(options)), interleaved(2 * MaxChunk) {}

    ~JackAudioDevice() override {
        // The connection goes first: once it has closed the client no process call reaches this device.
        running.store(false, std::memory_order_release);
        // Reset by hand because members are destroyed in reverse order of declaration: the ports,
        // atomics and mixing buffer declared after the connection would otherwise be gone while
        // Process could still be using them.
        connection.reset();
    }

    // A true return from Start means the first client was opened within that call, so Prepare has
    // already filled the client, rate and period that the description reads.
    bool Open(std::string& error) {
        JackConnectionOptions connectionOptions;
        connectionOptions.clientName = options.clientName;
        JackConnectionHooks hooks;
        hooks.prepare = [this](jack_client_t* client) { return Prepare(client); };
        hooks.activated = [this](jack_client_t* client) { Connect(client); };
        // With the client null, Process writes silence and FramesAfterBlockStart gives no value
        // until Prepare stores the next client.
        hooks.lost = [this] {
            client.store(nullptr, std::memory_order_release);
            LogInfo("Audio: the JACK server went away; the drums are silent until it is back");
        };
        hooks.service = [this](jack_client_t*) { Report(); };
        connection = std::make_unique<JackConnection>(connectionOptions, hooks);
        // Set before Start, since Process may run as soon as the client is activated inside it.
        // The beats matter: a connection that sees none for three seconds takes the server for
        // gone.
        beating = connection.get();
        if (!connection->Start()) {
            connection.reset();
            error = "no JACK server is running (or it refused the client " + options.clientName + ")";
            return false;
        }
        description = "JACK client " + std::string(jack_get_client_name(client.load())) + " at " +
                      std::to_string(rate.load()) + " Hz, period " + std::to_string(period.load()) +
                      " frames";
        return true;
    }

    // The rate of the first connection, even if the server later comes back at another one; the
    // current rate is only reported in the log.
    int SampleRate() const override { return firstRate; }
    int BufferFrames() const override { return static_cast<int>(period.load(std::memory_order_relaxed)); }
    std::string Description() const override { return description; }
    void Start() override { running.store(true, std::memory_order_release); }
    std::optional<std::chrono::steady_clock::time_point> BlockTime() const override { return blockTime; }
    // Frame counts are unsigned 32-bit and wrap, so the difference is taken unsigned and then read
    // as signed. A block at 1024 and a moment at 1000 give -24; a block at 4294967290 and a moment
    // at 10 give 16. It reads blockFrame without synchronization, so it belongs on the process
    // thread, inside RenderAudio.
    std::optional<double> FramesAfterBlockStart(int64_t timeNs) const override {
        jack_client_t* const made = client.load(std::memory_order_acquire);
        if (!made) return std::nullopt;
        const auto at = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(timeNs));
        const jack_nframes_t frame = jack_time_to_frames(made, JackFromSteady(at));
        return static_cast<double>(static_cast<std::int32_t>(frame - blockFrame));
    }
    // JACK's process thread is scheduled by JACK.
    bool WantsRealtimeThread() const override { return false; }

private:
    // Ports and callbacks belong to one client, so they are set up again for each new one, before
    // it is activated. Returning false makes the connection close that client.
    bool Prepare(jack_client_t* made) {
        outs[0] = jack_port_register(made, "out_1", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        outs[1] = jack_port_register(made, "out_2", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!outs[0] || !outs[1]) {
            LogError("Audio: the JACK client cannot register its output ports");
            return false;
        }
        jack_set_process_callback(made, &JackAudioDevice::Process, this);
        jack_set_buffer_size_callback(made, &JackAudioDevice::OnBufferSize, this);
        jack_set_sample_rate_callback(made, &JackAudioDevice::OnSampleRate, this);
        rate.store(jack_get_sample_rate(made));
        // The first connection's rate is the engine's for good (its clips are decoded at it).
        if (firstRate == 0) firstRate = static_cast<int>(rate.load());
        period.store(jack_get_buffer_size(made));
        // Stored last, with release, so a thread that loads the client with acquire also sees the
        // ports and figures set above.
        client.store(made, std::memory_order_release);
        return true;
    }

    void Connect(jack_client_t* made) {
        std::vector<std::string> targets = options.ports;
        if (options.systemPlayback) {
            targets.clear();
            // JACK calls a port that receives data an input, so physical inputs are the playback
            // ports. The result is null when nothing matches; otherwise it is a null-terminated
            // array to be released with jack_free.
            if (const char** found = jack_get_ports(made, nullptr, JACK_DEFAULT_AUDIO_TYPE,
                                                    JackPortIsPhysical | JackPortIsInput)) {
                for (int i = 0; found[i] && i < 2; ++i) targets.emplace_back(found[i]);
                jack_free(found);
            }
            if (targets.empty()) LogInfo("Audio: the JACK server has no playback ports to connect to");
        }
        // A single target takes both outputs: for i = 1 the index is min(1, 0) = 0. The empty test
        // also keeps size() - 1 from wrapping around.
        for (size_t i = 0; i < 2 && !targets.empty(); ++i) {
            const std::string& target = targets[std::min(i, targets.size() - 1)];
            const int result = jack_connect(made, jack_port_name(outs[i]), target.c_str());
            // EEXIST means the two ports are already connected, which is the result wanted.
            if (result != 0 && result != EEXIST)
                LogError(std::string("Audio: cannot connect ") + jack_port_name(outs[i]) + " to " + target);
        }
        if (connectedOnce)
            LogInfo("Audio: reconnected to the JACK server at " + std::to_string(rate.load()) +
                    " Hz, period " + std::to_string(period.load()) + " frames");
        connectedOnce = true;
    }

    // Keeper thread: what changed on the server, in the log.
    void Report() {
        const auto nowRate = rate.load();
        // Remembering the reported rate keeps a lasting mismatch to one message instead of one per
        // service round.
        if (nowRate != static_cast<jack_nframes_t>(firstRate) && nowRate != reportedRate) {
            LogError("Audio: the JACK server runs at " + std::to_string(nowRate) + " Hz and the drums were " +
                     "decoded at " + std::to_string(firstRate) +
                     " Hz: they play off pitch until the app restarts");
            reportedRate = nowRate;
        }
        const auto nowPeriod = period.load();
        if (nowPeriod != reportedPeriod) {
            // The first round only records the period, as Open has already put it in the
            // description.
            if (reportedPeriod != 0)
                LogInfo("Audio: the JACK period is now " + std::to_string(nowPeriod) + " frames");
            reportedPeriod = nowPeriod;
        }
    }

    // Only stores the value; the logging is left to Report on the keeper thread.
    static int OnBufferSize(jack_nframes_t frames, void* user) {
        auto* self = static_cast<JackAudioDevice*>(user);
        self->period.store(frames, std::memory_order_relaxed);
        return 0;
    }

    static int OnSampleRate(jack_nframes_t frames, void* user) {
        static_cast<JackAudioDevice*>(user)->rate.store(frames, std::memory_order_relaxed);
        return 0;
    }

    // JACK's process thread: no locks, no allocation.
    static int Process(jack_nframes_t frames, void* user) {
        auto* self = static_cast<JackAudioDevice*>(user);
        jack_client_t* const made = self->client.load(std::memory_order_acquire);
        // Beats before the running test, so a device that is open but not yet started does not
        // look stalled.
        if (JackConnection* beat = self->beating.load(std::memory_order_acquire)) beat->Beat();
        auto* left = static_cast<float*>(jack_port_get_buffer(self->outs[0], frames));
        auto* right = static_cast<float*>(jack_port_get_buffer(self->outs[1], frames));
        if (!made || !self->running.load(std::memory_order_acquire)) {
            // The port buffers must be filled in every cycle, silent ones included, or whatever
            // they held could be heard.
            std::memset(left, 0, frames * sizeof(float));
            std::memset(right, 0, frames * sizeof(float));
            return 0;
        }
        const jack_nframes_t cycleStart = jack_last_frame_time(made);
        float* const mixed = self->interleaved.data();
        // A period of 10000 frames is rendered as 4096, 4096 and 1808, with blocks starting 0,
        // 4096 and 8192 frames after the cycle's start.
        for (jack_nframes_t done = 0; done < frames;) {
            const jack_nframes_t n = std::min(frames - done, MaxChunk);
            // Both block values are set before RenderAudio, so that the renderer can ask for the
            // timing of the block it is filling.
            self->blockFrame = cycleStart + done;
            self->blockTime = SteadyFromJack(jack_frames_to_time(made, self->blockFrame));
            self->renderer.RenderAudio(mixed, static_cast<int>(n));
            for (jack_nframes_t i = 0; i < n; ++i) {
                left[done + i] = mixed[2 * i];
                right[done + i] = mixed[2 * i + 1];
            }
            done += n;
        }
        return 0;
    }

    AudioRenderer& renderer;
    JackAudioOptions options;
    std::unique_ptr<JackConnection> connection;
    // The same connection for the process thread, which may still be calling while it is destroyed.
    std::atomic<JackConnection*> beating{nullptr};
    std::string description;
    int firstRate = 0;
    bool connectedOnce = false;         // keeper thread
    jack_nframes_t reportedRate = 0;    // keeper thread
    jack_nframes_t reportedPeriod = 0;  // keeper thread
    std::atomic<jack_client_t*> client{nullptr};
    jack_port_t* outs[2] = {nullptr, nullptr};  // written before each activation, read by the process thread
    std::atomic<jack_nframes_t> rate{0};
    std::atomic<jack_nframes_t> period{0};
    std::atomic<bool> running{false};
    std::vector<float> interleaved;                     // the process thread's only
    std::chrono::steady_clock::time_point blockTime{};  // the process thread's only
    jack_nframes_t blockFrame = 0;                      // the process thread's only
};

}  // namespace

// Leaves the options untouched when it returns false, because ports are gathered in a local list
// first. "a:1,b:2" gives two ports; "a:1," fails on the empty piece after the comma, and three
// ports are refused.
bool ParseJackAudioPorts(const std::string& text, JackAudioOptions& options) {
    if (text.empty()) return false;
    if (text == "none") {
        options.systemPlayback = false;
        options.ports.clear();
        return true;
    }
    std::vector<std::string> ports;
    size_t begin = 0;
    while (true) {
        const size_t comma = text.find(',', begin);
        std::string port = text.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin);
        // A JACK port is named client:port.
        if (port.empty() || port.find(':') == std::string::npos || port.front() == ':' || port.back() == ':')
            return false;
        ports.push_back(std::move(port));
        if (comma == std::string::npos) break;
        begin = comma + 1;
    }
    if (ports.size() > 2) return false;
    options.systemPlayback = false;
    options.ports = std::move(ports);
    return true;
}

// The opener keeps its own copy of the options. It ignores the request, since the server sets the
// rate and period.
AudioDeviceOpener JackAudioOutput(JackAudioOptions options) {
    return [options](const AudioDeviceRequest&, AudioRenderer& renderer,
                     std::string& error) -> std::unique_ptr<AudioDevice> {
        auto device = std::make_unique<JackAudioDevice>(renderer, options);
        if (!device->Open(error)) return nullptr;
        return device;
    };
}

}  // namespace engine
