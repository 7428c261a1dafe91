#include "platform/mixer/PeakLimiter.h"

#include <algorithm>
#include <cmath>

namespace engine {

PeakLimiter::PeakLimiter(int sampleRate, float threshold, float releaseSeconds)
    : threshold(threshold),
      releaseCoefficient(
          std::exp(-1.0f / (std::max(1e-4f, releaseSeconds) * static_cast<float>(std::max(1, sampleRate))))) {
}

void PeakLimiter::Process(float* stereo, int frames) {
    counts.frames.fetch_add(static_cast<uint64_t>(std::max(0, frames)), std::memory_order_relaxed);
    for (int i = 0; i < frames; ++i) {
        float& left = stereo[2 * i];
        float& right = stereo[2 * i + 1];
        const float peak = std::max(std::fabs(left), std::fabs(right));
        // The reduction (1 - gain) is what decays: gain itself, crawling up towards 1 in float steps, would
        // stall a little short of it.
        reduction *= releaseCoefficient;
        // A hundred-thousandth (-100 dB) is no change: the output is sample-exact again from there.
        if (reduction < 1e-5f) reduction = 0;
        if (peak * (1.0f - reduction) > threshold) reduction = 1.0f - threshold / peak;
        if (reduction > 0) {
            const float gain = 1.0f - reduction;
            left *= gain;
            right *= gain;
            const int tenths = static_cast<int>(-200.0f * std::log10(gain) + 0.5f);
            counts.touched.fetch_add(1, std::memory_order_relaxed);
            counts.reductionTenthsDb[static_cast<size_t>(std::clamp(tenths, 0, LimiterCounts::Bins - 1))]
                .fetch_add(1, std::memory_order_relaxed);
        }
    }
}

}  // namespace engine
