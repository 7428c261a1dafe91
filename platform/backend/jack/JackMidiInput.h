// MIDI instruments on a JACK server through one client with one input port ("midi_in"): every MIDI output
// port on the server (an instrument, a sequencer, a bridge to a USB kit) is connected to it when it is
// first seen, and what the port receives is handed on with the moment each message was played: the frame
// inside the JACK cycle where it arrived, on JACK's frame clock, turned into the steady clock. The
// instruments are the ports connected to the input now; ports that appear or go later are looked at as
// soon as the server tells of them (and by the look every `rescan` besides), and when the server goes
// away they are all reported gone and the client reconnects once the server is back.
//
// Threads: made and destroyed on one thread; JACK's process thread reads the port and queues what came
// without locking or allocating; the connection's keeper thread calls `receive` and logs.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

struct JackMidiOptions {
    // The client's name on the server; ports of clients whose names begin with it are never instruments.
    std::string clientName = "Pulvano";
    // How often the server's ports are looked at for instruments plugged in or out, besides each time it
    // tells of a port registered or gone.
    std::chrono::milliseconds rescan{1000};
    // Between attempts while there is no server.
    std::chrono::milliseconds retry{250};
};

class JackMidiInput {
public:
    // What one JACK MIDI event held (channel messages, up to 16 bytes; SysEx and system messages are
    // dropped) and the moment it was played.
    using Receive = std::function<void(const std::uint8_t* bytes, std::size_t count,
                                       std::chrono::steady_clock::time_point played)>;

    JackMidiInput(JackMidiOptions options, Receive receive);
    ~JackMidiInput();
    JackMidiInput(const JackMidiInput&) = delete;
    JackMidiInput& operator=(const JackMidiInput&) = delete;

    // The instruments connected now, by their port names ("kit:out"). Any thread.
    std::vector<std::string> Instruments() const;
    // Whether the client is up on a server now. Any thread.
    bool Connected() const;
    // Messages lost because the keeper thread fell behind JACK's. Any thread.
    std::uint64_t Dropped() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

}  // namespace engine
