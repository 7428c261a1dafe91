// The exact-period device: a thread that sleeps to absolute deadlines.
#include "benchmarks/mixer/ExactPeriodDevice.h"

#include <time.h>

#include <cmath>

namespace engine::audiobench {
namespace {

// Drives an AudioRenderer from a thread of its own. Start() launches Run(), which sleeps to each
// block's deadline, records the wake-up lag, renders into one reused buffer and hands that to the
// tap. The plain fields firstDeadlineNs and priority are published by the release store to
// started, so other threads must see Running() return true before reading them.
int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The steady clock is CLOCK_MONOTONIC, so its deadlines can be slept to directly.
void SleepUntilNs(int64_t deadline) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    t.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    // A signal can end the sleep early; the deadline is absolute, so retrying with the same value
    // adds no delay.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &t, nullptr) != 0) {
    }
}

}  // namespace

ExactPeriodDevice::ExactPeriodDevice(const AudioDeviceRequest& request, AudioRenderer& renderer)
    : renderer(renderer),
      rate(request.sampleRate),
      frames(request.bufferFrames),
      buffer(static_cast<size_t>(request.bufferFrames) * 2) {}

ExactPeriodDevice::~ExactPeriodDevice() {
    // Run() checks the flag once per block, so the join waits out the current sleep and render;
    // afterwards neither renderer nor tap is called.
    stop.store(true);
    if (thread.joinable()) thread.join();
}

void ExactPeriodDevice::Start() {
    if (!thread.joinable()) thread = std::thread([this] { Run(); });
}

std::chrono::steady_clock::time_point ExactPeriodDevice::FrameTime(double frame) const {
    // At 48000 Hz, frame 480 is due 10 ms after the first deadline.
    const double ns = static_cast<double>(firstDeadlineNs) + frame * 1e9 / rate;
    return std::chrono::steady_clock::time_point(
        std::chrono::nanoseconds(static_cast<int64_t>(std::llround(ns))));
}

void ExactPeriodDevice::Run() {
    priority = RequestRealtimePriority(CurrentThreadHandle());
    const double periodNs = static_cast<double>(frames) * 1e9 / rate;
    firstDeadlineNs = NowNs() + 2'000'000;
    started.store(true, std::memory_order_release);
    for (int64_t block = 0; !stop.load(std::memory_order_relaxed); ++block) {
        // Computed from the block number, so rounding never accumulates: 64 frames at 48000 Hz
        // last 1,333,333.3 ns, and block 3 falls at exactly 4,000,000.
        const auto deadline =
            firstDeadlineNs + static_cast<int64_t>(std::llround(static_cast<double>(block) * periodNs));
        // With lateEvery at 8, blocks 7, 15 and 23 wake late.
        const bool late = lateEvery > 0 && block % lateEvery == lateEvery - 1;
        SleepUntilNs(late ? deadline + lateBy : deadline);
        // The injected delay is subtracted, leaving only the system's own lag.
        const int64_t woke = NowNs() - deadline - (late ? lateBy : 0);
        if (woke > latestWake.load(std::memory_order_relaxed))
            latestWake.store(woke, std::memory_order_relaxed);
        const int64_t least = earliestWake.load(std::memory_order_relaxed);
        if (least < 0 || woke < least) earliestWake.store(woke, std::memory_order_relaxed);
        renderer.RenderAudio(buffer.data(), frames);
        if (BlockTap* t = tap.load(std::memory_order_acquire))
            t->OnBlock(buffer.data(), frames, block * frames);
        const auto next =
            firstDeadlineNs + static_cast<int64_t>(std::llround(static_cast<double>(block + 1) * periodNs));
        // An injected 2 ms delay exceeds a 64-frame period, so such a block counts however quickly
        // it renders.
        if (NowNs() > next) overruns.fetch_add(1, std::memory_order_relaxed);
    }
}

}  // namespace engine::audiobench
