#include "platform/backend/midi/MidiInput.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <optional>

#include "platform/backend/jack/JackMidiInput.h"
#include "platform/base/Log.h"

namespace engine {
namespace {

// The ALSA library prints to stderr when a sequencer client cannot be made; an app that merely looks for
// instruments every second must not fill the terminal with that.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsa() {
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsa); });
}

// RtMidi's warnings and errors (a port that went away while being opened) reach the log once each.
void LogRtMidiError(RtMidiError::Type type, const std::string& text, void*) {
    static std::atomic<int> logged{0};
    if (type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING) return;
    if (logged.fetch_add(1) < 8) LogError("MIDI: " + text);
}

}  // namespace

// One input port of the ALSA sequencer, with a client of its own.
struct MidiInput::Port {
    std::string name;
    MidiPortReader reader;
    SequencerTimeline timeline;    // RtMidi's thread only
    std::unique_ptr<RtMidiIn> in;  // after the reader: closed first, so no call reaches a freed reader
    bool seen = false;

    Port(std::string name, MidiPortReader::Post post) : name(std::move(name)), reader(std::move(post)) {}
    ~Port() {
        if (in) in->closePort();
    }

    static void OnMessage(double sinceLast, std::vector<unsigned char>* message, void* user) {
        if (!message || message->empty()) return;
        auto* self = static_cast<Port*>(user);
        const auto played = self->timeline.Place(sinceLast, std::chrono::steady_clock::now());
        self->reader.Receive(message->data(), message->size(), played);
    }
};

MidiInput::MidiInput(MidiPortReader::Post post, MidiInputOptions options)
    : post(std::move(post)), options(std::move(options)), jackReader(this->post) {
    JackMidiOptions jackOptions;
    jackOptions.clientName = this->options.clientName + " MIDI";
    jackOptions.rescan = this->options.rescan;
    jack = std::make_unique<JackMidiInput>(jackOptions, [this](const std::uint8_t* bytes, std::size_t count,
                                                               std::chrono::steady_clock::time_point played) {
        jackReader.Receive(bytes, count, played);
    });
    // Without its device the ALSA sequencer is not even tried: RtMidi would print its failure to stderr.
    if (std::filesystem::exists("/dev/snd/seq")) {
        SilenceAlsa();
        watcher = std::thread([this] { Watch(); });
    }
}

MidiInput::~MidiInput() {
    // The JACK client first: its keeper calls the JACK reader.
    jack.reset();
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (watcher.joinable()) watcher.join();
    // Closing a port waits for its MIDI thread to leave the reader.
    std::lock_guard lock(mutex);
    ports.clear();
}

std::vector<std::string> MidiInput::OpenPorts() const {
    std::vector<std::string> names = jack ? jack->Instruments() : std::vector<std::string>{};
    std::lock_guard lock(mutex);
    for (const auto& p : ports) names.push_back(p->name);
    return names;
}

std::uint64_t MidiInput::Posted() const {
    std::lock_guard lock(mutex);
    std::uint64_t total = postedByClosedPorts + jackReader.Posted();
    for (const auto& p : ports) total += p->reader.Posted();
    return total;
}

bool MidiInput::OnJack() const {
    return jack && jack->Connected();
}

void MidiInput::Watch() {
    bool reportedNone = false;
    std::unique_lock lock(mutex);
    while (!stopping) {
        lock.unlock();
        Rescan();
        lock.lock();
        if (ports.empty() && !reportedNone && !sequencerAbsent) {
            LogInfo("MIDI: no instrument on the ALSA sequencer yet; still looking");
            reportedNone = true;
        }
        if (sequencerAbsent) break;
        wake.wait_for(lock, options.rescan, [this] { return stopping; });
    }
}

void MidiInput::Rescan() {
    auto offered = OfferedPorts();
    if (!offered) {
        // The sequencer failed once: it will not come later.
        sequencerAbsent = true;
        return;
    }
    for (const auto& name : KeepOffered(*offered)) OpenPort(name);
}

std::optional<std::vector<std::string>> MidiInput::OfferedPorts() const {
    // Listed without holding the lock: the sequencer may be slow to answer. A client made for each look is
    // closed at once, so it never sits on the sequencer between looks.
    std::vector<std::string> offered;
    try {
        RtMidiIn lister(RtMidi::LINUX_ALSA, options.clientName + " scan");
        lister.setErrorCallback(LogRtMidiError, nullptr);
        const unsigned count = lister.getPortCount();
        for (unsigned i = 0; i < count; ++i) {
            std::string name = lister.getPortName(i);
            // This app's own clients are never its instruments.
            if (!name.empty() && name.rfind(options.clientName, 0) != 0) offered.push_back(name);
        }
    } catch (const RtMidiError&) {
        return std::nullopt;
    }
    return offered;
}

std::vector<std::string> MidiInput::KeepOffered(const std::vector<std::string>& offered) {
    std::vector<std::unique_ptr<Port>> closing;
    std::vector<std::string> opening;
    {
        std::lock_guard lock(mutex);
        for (auto& p : ports) p->seen = false;
        for (const auto& offer : offered) {
            auto it =
                std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return p->name == offer; });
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
    return opening;
}

void MidiInput::OpenPort(const std::string& name) {
    auto port = std::make_unique<Port>(name, post);
    try {
        port->in = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, options.clientName);
        port->in->setErrorCallback(LogRtMidiError, nullptr);
        // The index of a name can change between two lists: it is looked up on this client's own.
        const unsigned count = port->in->getPortCount();
        unsigned index = count;
        for (unsigned i = 0; i < count; ++i)
            if (port->in->getPortName(i) == name) index = i;
        if (index == count) return;
        // SysEx, clock and active sensing are dropped by RtMidi before they are ever buffered.
        port->in->ignoreTypes(true, true, true);
        port->in->setCallback(&Port::OnMessage, port.get());
        port->in->openPort(index, "in");
    } catch (const RtMidiError& e) {
        if (std::find(failedPorts.begin(), failedPorts.end(), name) == failedPorts.end()) {
            LogError("MIDI: cannot open " + name + ": " + e.getMessage());
            failedPorts.push_back(name);
        }
        return;
    }
    LogInfo("MIDI: instrument found: " + name);
    std::lock_guard lock(mutex);
    ports.push_back(std::move(port));
}

}  // namespace engine
