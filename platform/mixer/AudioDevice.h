// The contract between the engine and an output device: the device asks a renderer for blocks of
// interleaved 32-bit float stereo on its own thread. The owner of the engine passes in the opener of the
// backend it picked (the SDL device for a window); NullAudioDevice stands in when there is no device.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace engine {

class AudioRenderer {
public:
    // Called on the device's audio thread, which must not lock, allocate, free, log or do I/O. Fills
    // exactly `frames` frames (2 * frames floats) of the device's buffer: a device may ask for another
    // length at each call, longer or shorter than its usual buffer, and nothing the renderer writes may
    // be sized from anything but this call's `frames`.
    virtual void RenderAudio(float* stereo, int frames) = 0;

protected:
    ~AudioRenderer() = default;
};

struct AudioDeviceRequest {
    int sampleRate = 48000;
    int bufferFrames = 128;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    // The rate and buffer the device actually runs at, which may differ from the request. The buffer is
    // the usual length of a call to the renderer, not a limit: any call may ask for more or fewer frames. A
    // device whose buffer follows its server's changes reports the current one; any thread.
    virtual int SampleRate() const = 0;
    virtual int BufferFrames() const = 0;
    virtual std::string Description() const = 0;
    // Starts calling the renderer. Main thread. Destroying the device stops the calls and waits for the
    // one in progress.
    virtual void Start() = 0;
    // The clock that the device's calls are timed on: the steady clock (the clock of input event times)
    // for every real device; a device that simulates time in a test returns its own. Audio thread.
    virtual std::chrono::steady_clock::time_point Now() const { return std::chrono::steady_clock::now(); }
    // Where the device keeps a frame clock of its own (a sound server's), the moment on the steady clock
    // at which the block being rendered begins by that clock: the engine then times the block by it
    // instead of by Now() as the call begins. Empty for a device without one. Audio thread.
    virtual std::optional<std::chrono::steady_clock::time_point> BlockTime() const { return std::nullopt; }
    // By that same frame clock, how many frames after the start of the block being rendered the moment
    // `timeNs` (steady clock, nanoseconds since its epoch) falls (negative: before it), so that an event
    // timed on the server's clock is placed exactly; empty: the engine's smoothed device clock places it.
    // Audio thread, inside a render call.
    virtual std::optional<double> FramesAfterBlockStart(int64_t timeNs) const {
        (void)timeNs;
        return std::nullopt;
    }
    // Whether the engine should ask for real-time scheduling of the thread that calls the renderer: true
    // for a device with a thread of its own; false where the calls come from a thread that is not the
    // device's (a test driving it by hand).
    virtual bool WantsRealtimeThread() const { return true; }
};

// Opens an output, paused until Start. Returns nullptr with `error` set when no device can be opened.
// Main thread.
using AudioDeviceOpener = std::function<std::unique_ptr<AudioDevice>(
    const AudioDeviceRequest& request, AudioRenderer& renderer, std::string& error)>;

}  // namespace engine
