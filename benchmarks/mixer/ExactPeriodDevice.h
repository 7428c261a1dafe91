// An output device for measurement: its own thread calls the renderer at exact block deadlines
// (absolute-time sleeps on the steady clock, real-time scheduling when the system allows), so that
// figures of latency and jitter measure the mixer rather than a driver's sleep. The output goes nowhere;
// a tap sees every block with the frame it starts at, and block n starts at exactly Start() + n periods.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/mixer/AudioDevice.h"
#include "platform/mixer/ThreadPriority.h"

namespace engine::audiobench {

// Sees each block after it was rendered. Called on the device's thread, under the audio thread's rules.
class BlockTap {
public:
    virtual void OnBlock(const float* stereo, int frames, int64_t firstFrame) = 0;

protected:
    ~BlockTap() = default;
};

class ExactPeriodDevice final : public AudioDevice {
public:
    ExactPeriodDevice(const AudioDeviceRequest& request, AudioRenderer& renderer);
    ~ExactPeriodDevice() override;

    int SampleRate() const override { return rate; }
    int BufferFrames() const override { return frames; }
    std::string Description() const override { return "exact-period benchmark device"; }
    void Start() override;

    // Any thread; takes effect from the next block.
    void SetTap(BlockTap* tap) { this->tap.store(tap, std::memory_order_release); }
    // Makes every `everyBlocks`-th callback wake `lateNs` after its deadline, as a thread that the system
    // let run late does; the frames' timeline stays as it was (the device's own buffer covers the delay).
    // 0 turns it off. Before Start.
    void SetLateWakes(int everyBlocks, int64_t lateNs) {
        lateEvery = everyBlocks;
        lateBy = lateNs;
    }
    // After the first block: when frame `frame` is due, on the steady clock.
    std::chrono::steady_clock::time_point FrameTime(double frame) const;
    // What the device's thread was granted (once it has started).
    const ThreadPriority& Priority() const { return priority; }
    bool Running() const { return started.load(std::memory_order_acquire); }
    // Blocks whose rendering ended after the next block's deadline.
    uint64_t Overruns() const { return overruns.load(std::memory_order_relaxed); }
    // The longest the thread has woken up after a deadline, in nanoseconds.
    int64_t LatestWakeNs() const { return latestWake.load(std::memory_order_relaxed); }
    // The least it has woken up after a deadline (-1 before the first block): the lag that no clock
    // drawn from the callbacks' times can see, and that a sound placed by such a clock comes early by.
    int64_t EarliestWakeNs() const { return earliestWake.load(std::memory_order_relaxed); }

private:
    void Run();

    AudioRenderer& renderer;
    int rate;
    int frames;
    std::vector<float> buffer;
    std::atomic<BlockTap*> tap{nullptr};
    std::atomic<bool> stop{false};
    std::atomic<bool> started{false};
    std::atomic<uint64_t> overruns{0};
    std::atomic<int64_t> latestWake{0};
    std::atomic<int64_t> earliestWake{-1};
    int lateEvery = 0;
    int64_t lateBy = 0;
    int64_t firstDeadlineNs = 0;  // written before `started` is set
    ThreadPriority priority;      // written before `started` is set
    std::thread thread;
};

}  // namespace engine::audiobench
