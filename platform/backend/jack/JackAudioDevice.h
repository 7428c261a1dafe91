// The JACK output device: two output ports ("out_1", "out_2") of a client of its own, fed from the
// engine's renderer in JACK's process callback, one call per period (or a few, for a period beyond the
// device's mixing buffer), so the buffer is always JACK's period and follows its changes. Each block is
// timed by JACK's own frame clock, so that a MIDI event read on the same server lands exactly where it
// was played. When the server goes away the device falls silent and reconnects (and reconnects its
// ports) once the server is back.
//
// Threads: opened and destroyed on the main thread; the renderer is called on JACK's process thread,
// which never locks or allocates here.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mixer/AudioDevice.h"

namespace engine {

struct JackAudioOptions {
    std::string clientName = "Pulvano";
    // Where the two outputs are connected each time the client starts: the system's playback ports
    // (`systemPlayback`), or the ports listed (one port takes both outputs), or nowhere.
    bool systemPlayback = true;
    std::vector<std::string> ports;
};

// Reads `none`, `PORT` or `PORT,PORT` (the command line's --audio-ports) into `options`; false when
// the text is not one of those.
bool ParseJackAudioPorts(const std::string& text, JackAudioOptions& options);

// An AudioDeviceOpener for a JACK server that runs now: without one, nullptr with `error` set.
AudioDeviceOpener JackAudioOutput(JackAudioOptions options);

}  // namespace engine
