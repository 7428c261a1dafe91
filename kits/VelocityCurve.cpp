/*
 * Turns MIDI velocities into strike gains and touch pressures into velocities.
 */
#include "kits/VelocityCurve.h"

#include <algorithm>
#include <cmath>

float VelocityGain(int velocity) {
    if (velocity <= 0) return 0.0f;
    const float v = static_cast<float>(std::min(velocity, 127)) / 127.0f;
    return v * v;
}

int PressureVelocity(float pressure) {
    // Negating the comparison sends NaN to 127 as well.
    if (!(pressure >= 0.0f) || pressure > 1.0f) return 127;
    return static_cast<int>(std::lround(1.0f + 126.0f * pressure));
}
