// MIDI instruments in. On a JACK server: one client with one input port that every MIDI output port is
// connected to (JackMidiInput), each message placed at the frame of the JACK cycle where it arrived; it
// follows the server through restarts. On the ALSA sequencer (through RtMidi): every input port the
// sequencer offers is opened, found again by a look every `rescan` (a kit plugged in later) and closed
// when it vanishes, each message placed by the sequencer's own time stamps. What arrives is read by a
// MidiPortReader and posted into the backend's event queue, carrying the moment it was played.
//
// Where neither the ALSA sequencer nor a JACK server is there, it finds no ports, says so once, and
// keeps looking for a JACK server that starts later. Nothing here ever waits on the main thread.
//
// Threads: made and destroyed on the main thread; the JACK client's keeper thread, and, where the kernel
// has a sequencer, a watcher thread of its own with RtMidi's threads calling the readers. Destroying it
// closes every port and joins the watcher.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/midi/MidiPortReader.h"
#include "platform/runtime/InputSource.h"

namespace engine {

class JackMidiInput;

struct MidiInputOptions {
    // How often the system's ports are looked at for instruments plugged in or out (JACK also says so
    // when it happens).
    std::chrono::milliseconds rescan{1000};
    // The name this app's MIDI clients carry on the system.
    std::string clientName = "Pulvano";
};

class MidiInput final : public InputSource {
public:
    // Starts watching at once; the first look happens on the watcher threads, not here.
    MidiInput(MidiPortReader::Post post, MidiInputOptions options = {});
    ~MidiInput() override;
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // The instruments connected now, by their system names ("kit:out"). Any thread.
    std::vector<std::string> OpenPorts() const;
    // Events posted from every port so far. Any thread.
    std::uint64_t Posted() const;
    // Whether the JACK client is up on a server now. Any thread.
    bool OnJack() const;

private:
    struct Port;

    void Watch();
    // One look at the sequencer: ports gone are closed, new ones opened. Watcher thread.
    void Rescan();
    // The names of the ports the sequencer offers now, this app's own left out; none when it failed.
    std::optional<std::vector<std::string>> OfferedPorts() const;
    // Closes the open ports no longer offered and returns the names offered that are not open yet.
    std::vector<std::string> KeepOffered(const std::vector<std::string>& offered);
    // Opens the offered port of that name; a failure is logged once a name.
    void OpenPort(const std::string& name);

    MidiPortReader::Post post;
    MidiInputOptions options;
    MidiPortReader jackReader;  // the JACK keeper thread's
    std::unique_ptr<JackMidiInput> jack;

    std::vector<std::string> failedPorts;  // watcher thread only: ports whose opening was logged
    bool sequencerAbsent = false;          // watcher thread only

    mutable std::mutex mutex;  // guards ports, stopping and the figures
    std::condition_variable wake;
    std::vector<std::unique_ptr<Port>> ports;
    std::uint64_t postedByClosedPorts = 0;
    bool stopping = false;
    std::thread watcher;
};

}  // namespace engine
