// MIDI instruments in: every MIDI input port the system offers (the ALSA sequencer's and JACK's, through
// RtMidi) is opened, and ports that appear later (a drum kit plugged in after start) are found by a
// look every `rescan` and opened too; ports that vanish (unplugged) are closed. What each port sends is
// read by a MidiPortReader on the port's own MIDI thread and posted into the backend's event queue.
//
// Where neither the ALSA sequencer nor a JACK server is there, it finds no ports, says so once, and
// keeps looking for a JACK server that starts later. Nothing here ever waits on the main thread.
//
// Threads: made and destroyed on the main thread; one watcher thread of its own; RtMidi's threads call
// the readers. Destroying it closes every port and joins the watcher.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend/midi/MidiPortReader.h"
#include "platform/runtime/InputSource.h"

namespace engine {

struct MidiInputOptions {
    // How often the system's ports are looked at for instruments plugged in or out.
    std::chrono::milliseconds rescan{1000};
    // The name this app's MIDI clients carry on the system.
    std::string clientName = "Pulvano";
};

class MidiInput final : public InputSource {
public:
    // Starts watching at once; the first look happens on the watcher thread, not here.
    MidiInput(MidiPortReader::Post post, MidiInputOptions options = {});
    ~MidiInput() override;
    MidiInput(const MidiInput&) = delete;
    MidiInput& operator=(const MidiInput&) = delete;

    // The ports open now, by their system names ("kit:out"). Any thread.
    std::vector<std::string> OpenPorts() const;
    // Events posted from every port so far. Any thread.
    std::uint64_t Posted() const;

private:
    struct Api;
    struct Port;

    void Watch();
    void Rescan();

    MidiPortReader::Post post;
    MidiInputOptions options;
    std::vector<std::unique_ptr<Api>> apis;  // watcher thread only
    std::vector<std::string> failedPorts;    // watcher thread only: ports whose opening was logged

    mutable std::mutex mutex;  // guards ports, stopping and the figures
    std::condition_variable wake;
    std::vector<std::unique_ptr<Port>> ports;
    std::uint64_t postedByClosedPorts = 0;
    bool stopping = false;
    std::thread watcher;
};

}  // namespace engine
