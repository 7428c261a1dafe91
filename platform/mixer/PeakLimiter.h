// Keeps the mixed output under full scale when several loud hits land together, instead of clipping
// them flat, and does it transparently: the output runs a short, fixed look-ahead behind the mix, so the
// gain can come down smoothly before a peak arrives instead of jumping at it, and recovers slowly
// afterwards, without pumping. Below the threshold it does nothing at all: the output is the input,
// sample for sample, the look-ahead later.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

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
    // Allocates all it needs here; Process never allocates. A look-ahead of 0 frames (or less) makes a
    // plain peak limiter without delay, whose gain drops at once to what keeps a frame at the threshold.
    explicit PeakLimiter(int sampleRate, int lookAheadFrames = 0, float threshold = 0.98f,
                         float releaseSeconds = 0.08f);

    // Audio thread: takes `frames` interleaved stereo frames and writes, in their place, the frames
    // LookAheadFrames() earlier, scaled (silence before the first). The gain for a frame is the lowest that
    // any frame within the look-ahead after it needs to stay at the threshold, eased in: it falls linearly
    // over the look-ahead, so it has reached what a peak needs by the time the peak comes out, and never
    // by more than the reduction over the look-ahead in one frame; it rises again with the release time.
    void Process(float* stereo, int frames);

    // The fixed delay from input to output, in frames.
    int LookAheadFrames() const { return lookAhead; }
    // The gain applied to the last frame written.
    float Gain() const { return gain; }
    float Threshold() const { return threshold; }
    const LimiterCounts& Counts() const { return counts; }

private:
    // Passes `frames` frames through the look-ahead's delay line.
    void Delay(float* stereo, int frames);
    // The steps of Process, audio thread.
    // Passes a block through the delay alone when the limiter is at rest and nothing in the block is
    // over the threshold; false (nothing done) otherwise.
    bool PassQuietBlock(float* stereo, int frames);
    // Takes the next frame's needed gain into the look-ahead window and returns the window's least.
    float LeastGainNeeded(float needed);
    // Moves the released reduction towards the held one.
    void Release(float held);
    // Takes the released reduction into the easing ring and returns the eased gain.
    float Ease();
    // Counts one frame scaled by `frameGain` (below 1) in the limiter's counts.
    void CountReduction(float frameGain);

    LimiterCounts counts;
    float threshold;
    float releaseCoefficient;
    int lookAhead;  // the delay, in frames
    int easing;     // the frames the gain's fall is spread over: the look-ahead, at least one

    // All of these are the audio thread's.
    std::vector<float> delayed;  // the last lookAhead input frames, interleaved, a ring (empty for none)
    int delayAt = 0;             // the oldest of them
    // The gain each of the last lookAhead + 1 frames needs, as a queue of (frame, gain) with rising gains
    // from the front: its front is their least, found in constant time per frame.
    std::vector<int64_t> minFrames;
    std::vector<float> minGains;
    int minHead = 0, minCount = 0;
    int64_t frameIndex = 0;
    // The reduction (1 - gain) after the release, for the last `easing` frames, a ring, with its sum and
    // the count of its nonzero entries (so an untouched stretch is exactly 0, never a rounding residue).
    std::vector<float> reductions;
    int reductionAt = 0;
    double reductionSum = 0;
    int reducing = 0;
    float released = 0;  // 1 - gain, after the hold and the release
    float gain = 1.0f;
};

}  // namespace engine
