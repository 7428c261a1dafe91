// A device without output that keeps the mixer running at the real-time pace.
#include "platform/mixer/NullAudioDevice.h"

#include <chrono>

namespace engine {

NullAudioDevice::NullAudioDevice(const AudioDeviceRequest& request, AudioRenderer& renderer)
    : renderer(renderer),
      sampleRate(request.sampleRate),
      bufferFrames(request.bufferFrames),
      buffer(static_cast<size_t>(request.bufferFrames) * 2) {}

NullAudioDevice::~NullAudioDevice() {
    stop.store(true);
    if (thread.joinable()) thread.join();
}

void NullAudioDevice::Start() {
    if (!thread.joinable()) thread = std::thread([this] { Run(); });
}

void NullAudioDevice::Run() {
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(static_cast<double>(bufferFrames) / sampleRate));
    // Deadlines advance by whole periods from the start, so sleeping late never drifts the pace.
    auto next = Clock::now();
    while (!stop.load(std::memory_order_relaxed)) {
        renderer.RenderAudio(buffer.data(), bufferFrames);
        next += period;
        const auto now = Clock::now();
        if (next < now - 10 * period) next = now;  // After a long stall, start afresh instead of racing.
        std::this_thread::sleep_until(next);
    }
}

}  // namespace engine
