#include "platform/mixer/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

PeakLimiter::PeakLimiter(int sampleRate, int lookAheadFrames, float threshold, float releaseSeconds)
    : threshold(threshold),
      releaseCoefficient(
          std::exp(-1.0f / (std::max(1e-4f, releaseSeconds) * static_cast<float>(std::max(1, sampleRate))))),
      lookAhead(std::max(0, lookAheadFrames)),
      easing(std::max(1, lookAheadFrames)) {
    delayed.assign(2 * static_cast<size_t>(lookAhead), 0.0f);
    minFrames.assign(static_cast<size_t>(lookAhead) + 1, 0);
    minGains.assign(static_cast<size_t>(lookAhead) + 1, 1.0f);
    reductions.assign(static_cast<size_t>(easing), 0.0f);
}

void PeakLimiter::Delay(float* stereo, int frames) {
    if (lookAhead == 0) return;
    for (int i = 0; i < frames; ++i) {
        float* slot = &delayed[2 * static_cast<size_t>(delayAt)];
        const float inLeft = stereo[2 * i], inRight = stereo[2 * i + 1];
        stereo[2 * i] = slot[0];
        stereo[2 * i + 1] = slot[1];
        slot[0] = inLeft;
        slot[1] = inRight;
        if (++delayAt == lookAhead) delayAt = 0;
    }
}

// The steps of every frame that Process limits: inline, ahead of its loop.
inline float PeakLimiter::LeastGainNeeded(float needed) {
    // The least gain needed by this frame and the lookAhead before it: the queue drops the frames that
    // left the window from the front and, from the back, those needing no less than this one.
    const int window = lookAhead + 1;
    const int64_t now = frameIndex++;
    if (minCount > 0 && minFrames[static_cast<size_t>(minHead)] <= now - window) {
        if (++minHead == window) minHead = 0;
        minCount--;
    }
    const auto at = [&](int k) {
        return static_cast<size_t>(minHead + k < window ? minHead + k : minHead + k - window);
    };
    while (minCount > 0 && minGains[at(minCount - 1)] >= needed) minCount--;
    const size_t back = at(minCount);
    minFrames[back] = now;
    minGains[back] = needed;
    minCount++;
    return minGains[static_cast<size_t>(minHead)];
}

inline void PeakLimiter::Release(float held) {
    // Deeper at once (the easing spreads it over the look-ahead); shallower with the release. A
    // hundred-thousandth (-100 dB) from the target is no change: the gain is exact again there.
    if (held >= released) {
        released = held;
        return;
    }
    released = held + (released - held) * releaseCoefficient;
    if (released - held < 1e-5f) released = held;
}

inline float PeakLimiter::Ease() {
    // The mean of the last lookAhead reductions.
    float& oldest = reductions[static_cast<size_t>(reductionAt)];
    if (oldest != 0.0f) reducing--;
    if (released != 0.0f) reducing++;
    reductionSum += static_cast<double>(released) - oldest;
    oldest = released;
    if (++reductionAt == easing) reductionAt = 0;
    if (reducing == 0) reductionSum = 0;
    return reducing == 0 ? 1.0f : static_cast<float>(1.0 - reductionSum / easing);
}

void PeakLimiter::Process(float* stereo, int frames) {
    if (frames <= 0) return;
    counts.frames.fetch_add(static_cast<uint64_t>(frames), std::memory_order_relaxed);
    if (PassQuietBlock(stereo, frames)) return;
    for (int i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        const float needed = peak > threshold ? threshold / peak : 1.0f;
        Release(1.0f - LeastGainNeeded(needed));
        gain = Ease();
        // Out goes the frame that came in lookAhead frames ago; this one waits in its place.
        Delay(stereo + 2 * i, 1);
        if (reducing > 0) {
            left *= gain;
            right *= gain;
            if (gain < 1.0f) CountReduction(gain);
        }
    }
}

bool PeakLimiter::PassQuietBlock(float* stereo, int frames) {
    // At rest (nothing held, released or eased) and with nothing over the threshold in the block, every
    // frame would need no reduction: the block only passes through the look-ahead, and of the queue of
    // needs only its last frame remains.
    if (released != 0.0f || reducing != 0 ||
        (minCount != 0 && minGains[static_cast<size_t>(minHead)] != 1.0f))
        return false;
    float blockPeak = 0.0f;
    for (int i = 0; i < 2 * frames; ++i) blockPeak = std::max(blockPeak, std::fabs(stereo[i]));
    if (blockPeak > threshold) return false;
    Delay(stereo, frames);
    frameIndex += frames;
    minHead = 0;
    minCount = 1;
    minFrames[0] = frameIndex - 1;
    minGains[0] = 1.0f;
    gain = 1.0f;
    return true;
}

void PeakLimiter::CountReduction(float frameGain) {
    const int tenths = static_cast<int>(-200.0f * std::log10(frameGain) + 0.5f);
    counts.touched.fetch_add(1, std::memory_order_relaxed);
    counts.reductionTenthsDb[static_cast<size_t>(std::clamp(tenths, 0, LimiterCounts::Bins - 1))].fetch_add(
        1, std::memory_order_relaxed);
}

}  // namespace engine
