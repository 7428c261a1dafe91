/*
 * Stateless conversions from strike strength to gain, filter corner and velocity; out-of-range
 * input gets an end value.
 */
#include "kits/VelocityCurve.h"

#include <algorithm>
#include <cmath>

float VelocityGain(int velocity) {
    if (velocity <= 0) return 0.0f;
    const float v = static_cast<float>(std::min(velocity, 127)) / 127.0f;
    return v * v;
}

float VelocityLowpassHz(int velocity) {
    if (velocity >= 127) return 0.0f;
    const float v = static_cast<float>(std::max(velocity, 1)) / 127.0f;
    // 127: open; 100: 9.7 kHz; 64: 3.6 kHz; 32: 1.4 kHz; 1: 0.5 kHz.
    return 500.0f + 19500.0f * v * v * v;
}

int PressureVelocity(float pressure) {
    // The negated test also catches NaN, which fails every comparison. A pressure of 0.5 gives 64.
    if (!(pressure >= 0.0f) || pressure > 1.0f) return 127;
    return static_cast<int>(std::lround(1.0f + 126.0f * pressure));
}
