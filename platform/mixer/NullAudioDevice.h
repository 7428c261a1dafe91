// A device without output: a thread that asks for blocks at the pace a real device would, so that
// voices end, stolen streams fade and captures fill exactly as with sound, when no output exists.
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "platform/mixer/AudioDevice.h"

namespace engine {

class NullAudioDevice final : public AudioDevice {
public:
    // Main thread.
    NullAudioDevice(const AudioDeviceRequest& request, AudioRenderer& renderer);
    ~NullAudioDevice() override;

    int SampleRate() const override { return sampleRate; }
    int BufferFrames() const override { return bufferFrames; }
    std::string Description() const override { return "no output"; }
    void Start() override;

private:
    void Run();

    AudioRenderer& renderer;
    int sampleRate;
    int bufferFrames;
    std::vector<float> buffer;  // The pacing thread's only; allocated before it starts.
    std::atomic<bool> stop{false};
    std::thread thread;
};

}  // namespace engine
