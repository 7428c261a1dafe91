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
        }
    }
}

}  // namespace engine
