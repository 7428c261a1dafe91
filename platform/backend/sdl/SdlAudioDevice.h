// The SDL output device: 32-bit float stereo through SDL's audio callback. OpenSdlAudioDevice is the
// AudioDeviceOpener that the window backend hands to the engine.
//
// Checklist of what it provides: default output device; 48 kHz unless the device insists on its own rate;
// the requested buffer at every callback, or the device's own where it insists on one and the request
// is a power of two; paused until Start; closed (waiting for the callback) on
// destruction; the audio subsystem initialised and shut down with the device.
#pragma once

#include <SDL.h>

#include <string>

#include "platform/mixer/AudioDevice.h"

namespace engine {

class SdlAudioDevice final : public AudioDevice {
public:
    // Returns nullptr with `error` set when SDL has no device to give. Main thread.
    static std::unique_ptr<SdlAudioDevice> Open(const AudioDeviceRequest& request, AudioRenderer& renderer,
                                                std::string& error);
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    int SampleRate() const override { return sampleRate; }
    int BufferFrames() const override { return bufferFrames; }
    std::string Description() const override { return description; }
    void Start() override;

private:
    SdlAudioDevice(AudioRenderer& renderer) : renderer(renderer) {}
    static void SDLCALL Callback(void* user, Uint8* stream, int bytes);

    AudioRenderer& renderer;
    SDL_AudioDeviceID device = 0;
    bool subsystemUp = false;
    int sampleRate = 0;
    int bufferFrames = 0;
    std::string description;
};

// An AudioDeviceOpener for SDL's default output device.
std::unique_ptr<AudioDevice> OpenSdlAudioDevice(const AudioDeviceRequest& request, AudioRenderer& renderer,
                                                std::string& error);

}  // namespace engine
