#include "platform/backend/midi/MidiInput.h"

#include <alsa/asoundlib.h>
#include <jack/jack.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "platform/base/Log.h"

namespace engine {
namespace {

// The sound libraries print to stderr when there is no sequencer device or no JACK server; an app that
// merely looks for instruments every second must not fill the terminal with that.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}
void QuietJack(const char*) {}

void SilenceSoundLibraries() {
    static std::once_flag once;
    std::call_once(once, [] {
        snd_lib_error_set_handler(QuietAlsa);
        jack_set_error_function(QuietJack);
        jack_set_info_function(QuietJack);
    });
}

// RtMidi's errors (a port that went away while being opened) reach the log, and so do its warnings (no
// JACK server yet), at information level: a few of each, since the scan repeats every second.
void LogRtMidiError(RtMidiError::Type type, const std::string& text, void*) {
    static std::atomic<int> errors{0};
    static std::atomic<int> warnings{0};
    if (type == RtMidiError::DEBUG_WARNING) return;
    if (type == RtMidiError::WARNING) {
        if (warnings.fetch_add(1) < 1) LogInfo("MIDI: " + text);
        return;
    }
    if (errors.fetch_add(1) < 8) LogError("MIDI: " + text);
}

// Whether a JACK server answers. RtMidi reports a missing server from the constructor of its JACK client,
// before an error callback can be given to it, straight to stderr; so its client is made only once one does.
bool JackServerAnswers() {
    jack_status_t status{};
    jack_client_t* client = jack_client_open("pulvano probe", JackNoStartServer, &status);
    if (!client) return false;
    jack_client_close(client);
    return true;
}

}  // namespace

// One of the system's MIDI layers, seen through a client that only lists ports.
struct MidiInput::Api {
    RtMidi::Api api;
    std::unique_ptr<RtMidiIn> lister;
    bool absent = false;  // the ALSA sequencer failed once: it will not come later
};

struct MidiInput::Port {
    RtMidi::Api api;
    std::string name;
    MidiPortReader reader;
    std::unique_ptr<RtMidiIn> in;  // after the reader: closed first, so no call reaches a freed reader
    bool seen = false;

    Port(RtMidi::Api api, std::string name, MidiPortReader::Post post)
        : api(api), name(std::move(name)), reader(std::move(post)) {}
    ~Port() {
        if (in) in->closePort();
    }

    static void OnMessage(double, std::vector<unsigned char>* message, void* user) {
        if (!message || message->empty()) return;
        static_cast<Port*>(user)->reader.Receive(message->data(), message->size());
    }
};

MidiInput::MidiInput(MidiPortReader::Post post, MidiInputOptions options)
    : post(std::move(post)), options(std::move(options)) {
    SilenceSoundLibraries();
    watcher = std::thread([this] { Watch(); });
}

MidiInput::~MidiInput() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    watcher.join();
    // Closing a port waits for its MIDI thread to leave the reader.
    std::lock_guard lock(mutex);
    ports.clear();
}

std::vector<std::string> MidiInput::OpenPorts() const {
    std::lock_guard lock(mutex);
    std::vector<std::string> names;
    for (const auto& p : ports) names.push_back(p->name);
    return names;
}

std::uint64_t MidiInput::Posted() const {
    std::lock_guard lock(mutex);
    std::uint64_t total = postedByClosedPorts;
    for (const auto& p : ports) total += p->reader.Posted();
    return total;
}

void MidiInput::Watch() {
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    // Without its device the ALSA sequencer is not even tried: RtMidi would print its failure to stderr.
    const bool sequencer = std::filesystem::exists("/dev/snd/seq");
    for (RtMidi::Api api : compiled)
        if ((api == RtMidi::LINUX_ALSA && sequencer) || api == RtMidi::UNIX_JACK)
            apis.push_back(std::make_unique<Api>(Api{api, nullptr, false}));
    bool reportedNone = false;
    std::unique_lock lock(mutex);
    while (!stopping) {
        lock.unlock();
        Rescan();
        lock.lock();
        if (ports.empty() && !reportedNone) {
            LogInfo("MIDI: no instrument found yet; still looking");
            reportedNone = true;
        }
        wake.wait_for(lock, options.rescan, [this] { return stopping; });
    }
    lock.unlock();
    apis.clear();
}

void MidiInput::Rescan() {
    // The ports each layer offers now, listed without holding the lock: a layer may be slow to answer.
    std::vector<std::pair<RtMidi::Api, std::string>> offered;
    for (auto& a : apis) {
        if (a->absent) continue;
        try {
            // The sequencer either is there from the start or never; a JACK server may start any time.
            if (!a->lister) {
                if (a->api == RtMidi::UNIX_JACK && !JackServerAnswers()) {
                    LogRtMidiError(RtMidiError::WARNING, "no JACK server is running (yet)", nullptr);
                    continue;
                }
                a->lister = std::make_unique<RtMidiIn>(a->api, options.clientName + " scan");
                a->lister->setErrorCallback(LogRtMidiError, nullptr);
            }
            const unsigned count = a->lister->getPortCount();
            for (unsigned i = 0; i < count; ++i) {
                std::string name = a->lister->getPortName(i);
                // This app's own clients are never its instruments.
                if (!name.empty() && name.rfind(options.clientName, 0) != 0)
                    offered.emplace_back(a->api, name);
            }
        } catch (const RtMidiError&) {
            // No sequencer device, or no server yet: nothing offered by this layer for now. A JACK client
            // is made afresh at the next look; an ALSA one would fail the same way again.
            a->lister.reset();
            a->absent = a->api == RtMidi::LINUX_ALSA;
        }
    }

    std::vector<std::unique_ptr<Port>> closing;
    std::vector<std::pair<RtMidi::Api, std::string>> opening;
    {
        std::lock_guard lock(mutex);
        for (auto& p : ports) p->seen = false;
        for (const auto& offer : offered) {
            auto it = std::find_if(ports.begin(), ports.end(), [&](const auto& p) {
                return p->api == offer.first && p->name == offer.second;
            });
            if (it != ports.end())
                (*it)->seen = true;
            else
                opening.push_back(offer);
        }
        for (auto it = ports.begin(); it != ports.end();) {
            if ((*it)->seen) {
                ++it;
                continue;
            }
            postedByClosedPorts += (*it)->reader.Posted();
            closing.push_back(std::move(*it));
            it = ports.erase(it);
        }
    }
    for (auto& p : closing) LogInfo("MIDI: instrument gone: " + p->name);
    closing.clear();  // closes them, outside the lock

    for (const auto& [api, name] : opening) {
        auto port = std::make_unique<Port>(api, name, post);
        try {
            port->in = std::make_unique<RtMidiIn>(api, options.clientName);
            port->in->setErrorCallback(LogRtMidiError, nullptr);
            // The index of a name can change between two lists: it is looked up on this client's own.
            const unsigned count = port->in->getPortCount();
            unsigned index = count;
            for (unsigned i = 0; i < count; ++i)
                if (port->in->getPortName(i) == name) index = i;
            if (index == count) continue;
            // SysEx, clock and active sensing are dropped by RtMidi before they are ever buffered.
            port->in->ignoreTypes(true, true, true);
            port->in->setCallback(&Port::OnMessage, port.get());
            port->in->openPort(index, "in");
        } catch (const RtMidiError& e) {
            if (std::find(failedPorts.begin(), failedPorts.end(), name) == failedPorts.end()) {
                LogError("MIDI: cannot open " + name + ": " + e.getMessage());
                failedPorts.push_back(name);
            }
            continue;
        }
        LogInfo("MIDI: instrument found: " + name);
        std::lock_guard lock(mutex);
        ports.push_back(std::move(port));
    }
}

}  // namespace engine
