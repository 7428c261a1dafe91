// Keeps the mixed output under full scale when several loud hits land together, instead of clipping
// them flat. Below the threshold it does nothing at all, so a single hit passes sample for sample.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace engine {

// What the limiter has done, counted by the audio thread and read by any thread: the frames it saw, those
// it turned down, and how far, in tenths of a decibel (the last bin holds everything deeper).
struct LimiterCounts {
    static constexpr int Bins = 241;  // 0.0 to 24.0 dB
    std::atomic<uint64_t> frames{0};
    std::atomic<uint64_t> touched{0};
    std::array<std::atomic<uint64_t>, Bins> reductionTenthsDb{};
};

class PeakLimiter {
public:
    explicit PeakLimiter(int sampleRate, float threshold = 0.98f, float releaseSeconds = 0.08f);

    // Audio thread: scales interleaved stereo frames in place. The gain drops at once to what keeps a
    // frame at the threshold, so nothing passes above it, and recovers smoothly over the release time.
    void Process(float* stereo, int frames);

    float Gain() const { return 1.0f - reduction; }
    const LimiterCounts& Counts() const { return counts; }

private:
    LimiterCounts counts;
    float threshold;
    float releaseCoefficient;
    float reduction = 0;  // 1 - gain; audio thread only
};

}  // namespace engine
