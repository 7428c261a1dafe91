// The device clock: a delay-locked loop that follows the device and tells a jump, the lower hull of
// the recent callbacks for the placing line's rate and their lower envelope for where it lies.
#include "platform/mixer/DeviceClock.h"

#include <algorithm>
#include <cmath>

namespace engine {
namespace {

constexpr double Pi = 3.14159265358979323846;
// A late callback says less about the device than an early one: it mostly tells how late the thread
// woke up. The loop takes a sixteenth of a late error, and at most a block's worth, so that a wake-up
// many blocks late barely bends the rate.
constexpr double LateWeight = 1.0 / 16.0;
// Callbacks the hull needs before its rate is taken over the loop's.
constexpr int MinHullCallbacks = 32;
// How far the least wake-up lag of one stretch of callbacks may lie from that of another on a loaded
// machine (its scheduler answers more slowly for a while). Such a shift tilts the hull of a span of
// callbacks by up to that much over the span: a rate that differs from the nominal one by less than
// that is no evidence that the device runs off it.
constexpr double LagFloorSpreadNs = 20'000;
// A device whose loop rate lies within this of its nominal rate may run at the nominal rate; one
// further off (a driver that keeps time by sleeping) is placed by the hull's rate alone.
constexpr double NominalTolerance = 1e-3;
// After its first callbacks, the hull's rate is worked out anew every so many callbacks: it changes
// slowly, and the hull costs a pass over the whole history.
constexpr uint64_t HullEvery = 8;

// The loop's bandwidth: wide for the first callbacks, so the rate settles within a few hundred blocks,
// then narrow, so that wake-up lag barely moves it.
double BandwidthHz(uint64_t observed) {
    if (observed < 32) return 10.0;
    if (observed < 256) return 3.0;
    if (observed < 1024) return 1.0;
    return 0.5;
}

}  // namespace

DeviceClock::DeviceClock(int sampleRate, int blockFrames)
    : nominalNsPerFrame(1e9 / std::max(1, sampleRate)),
      blockFrames(std::max(1, blockFrames)),
      // Four blocks, and never less than 5 ms: a callback that far off the line has not merely woken
      // late; the stream itself has moved (an underrun, a stall, a suspended system).
      jumpLimitNs(std::max(4.0 * std::max(1, blockFrames) * 1e9 / std::max(1, sampleRate), 5e6)),
      nsPerFrame(nominalNsPerFrame),
      placeNsPerFrame(nominalNsPerFrame) {}

void DeviceClock::Restart(int64_t timeNs, int64_t frame) {
    valid = true;
    anchorTime = static_cast<double>(timeNs);
    anchorFrame = frame;
    observed = 0;
    candidate = false;
    remembered = 0;
    nextSlot = 0;
    Remember(timeNs, frame);
    UpdateEnvelope();
}

void DeviceClock::Remember(int64_t timeNs, int64_t frame) {
    times[static_cast<size_t>(nextSlot)] = timeNs;
    frames[static_cast<size_t>(nextSlot)] = frame;
    nextSlot = (nextSlot + 1) % History;
    remembered = std::min(remembered + 1, History);
}

double DeviceClock::HullRate() {
    if (remembered < MinHullCallbacks) return nsPerFrame;
    // Oldest first, relative to the newest (exact in doubles: the frames and nanoseconds of a window
    // are far below 2^53), the lower hull built as the points come (monotone chain).
    const size_t newest = static_cast<size_t>((nextSlot + History - 1) % History);
    const int first = (nextSlot + History - remembered) % History;
    double meanX = 0;
    int corners = 0;
    for (int k = 0; k < remembered; ++k) {
        const auto i = static_cast<size_t>((first + k) % History);
        const double x = static_cast<double>(frames[i] - frames[newest]);
        const double y = static_cast<double>(times[i] - times[newest]);
        hullX[static_cast<size_t>(k)] = x;
        hullY[static_cast<size_t>(k)] = y;
        meanX += x;
        while (corners >= 2) {
            const auto a = static_cast<size_t>(hull[static_cast<size_t>(corners - 2)]);
            const auto b = static_cast<size_t>(hull[static_cast<size_t>(corners - 1)]);
            // b lies on or above the line from a to this point: not a corner of the lower hull.
            const double cross =
                (hullX[b] - hullX[a]) * (y - hullY[a]) - (hullY[b] - hullY[a]) * (x - hullX[a]);
            if (cross > 0) break;
            corners--;
        }
        hull[static_cast<size_t>(corners++)] = k;
    }
    meanX /= remembered;
    // Of the lines under every callback, the one that lies closest to them on the whole is the hull's
    // edge over their mean frame.
    for (int j = 0; j + 1 < corners; ++j) {
        const auto a = static_cast<size_t>(hull[static_cast<size_t>(j)]);
        const auto b = static_cast<size_t>(hull[static_cast<size_t>(j + 1)]);
        if (hullX[b] >= meanX && hullX[b] > hullX[a]) {
            const double hullRate = std::clamp((hullY[b] - hullY[a]) / (hullX[b] - hullX[a]),
                                               0.5 * nominalNsPerFrame, 2.0 * nominalNsPerFrame);
            if (std::abs(nsPerFrame / nominalNsPerFrame - 1.0) >= NominalTolerance) return hullRate;
            // Over a short span a shift of the least lag looks like a rate. A device is taken to run
            // at its nominal rate until its hull differs from it by more than such a shift can make
            // over the span: the line then errs by less than that shift from one end of the span to
            // the other, and follows the device's own rate as soon as the span shows it.
            const double spanNs = -hullX[0] * nominalNsPerFrame;
            const double allowed = LagFloorSpreadNs / spanNs * nominalNsPerFrame;
            return std::abs(hullRate - nominalNsPerFrame) > allowed ? hullRate : nominalNsPerFrame;
        }
    }
    return nsPerFrame;
}

void DeviceClock::UpdateEnvelope() {
    if (remembered <= 2 * MinHullCallbacks || observed % HullEvery == 0) placeNsPerFrame = HullRate();
    double lowest = 0;
    for (int i = 0; i < remembered; ++i) {
        const double onLine =
            anchorTime + static_cast<double>(frames[static_cast<size_t>(i)] - anchorFrame) * placeNsPerFrame;
        const double residual = static_cast<double>(times[static_cast<size_t>(i)]) - onLine;
        if (i == 0 || residual < lowest) lowest = residual;
    }
    placeFrame = anchorFrame;
    placeTime = anchorTime + lowest;
}

void DeviceClock::Observe(int64_t timeNs, int64_t frame) {
    offLine = false;
    if (!valid) {
        Restart(timeNs, frame);
        return;
    }
    const double predicted = anchorTime + static_cast<double>(frame - anchorFrame) * nsPerFrame;
    const double error = static_cast<double>(timeNs) - predicted;
    if (std::abs(error) > jumpLimitNs) {
        if (candidate) {
            const double fromCandidate =
                static_cast<double>(candidateTime) + static_cast<double>(frame - candidateFrame) * nsPerFrame;
            if (std::abs(static_cast<double>(timeNs) - fromCandidate) <= jumpLimitNs / 2) {
                restarts++;
                Restart(candidateTime, candidateFrame);
                Observe(timeNs, frame);
                return;
            }
        }
        candidate = true;
        candidateTime = timeNs;
        candidateFrame = frame;
        // Whether the stream moved with this callback is not known yet. A late one keeps the line: if
        // the stream did move later, sounds come late by as much, never early. An early one (the clock
        // jumped back) places this block from its own time, for the same reason.
        const double onPlaceLine = placeTime + static_cast<double>(frame - placeFrame) * placeNsPerFrame;
        if (static_cast<double>(timeNs) < onPlaceLine) {
            offLine = true;
            placeFrame = frame;
            placeTime = static_cast<double>(timeNs);
        }
        return;
    }
    if (candidate) {
        // The callback before this one was off the line, and this one is back on it: the placing line
        // returns to the envelope.
        candidate = false;
    }
    const double weighted = error > 0 ? std::min(error, blockFrames * nsPerFrame) * LateWeight : error;
    // The loop's gains for its bandwidth at this block length (kept below the point where it would ring).
    const double omega = std::min(2.0 * Pi * BandwidthHz(observed) * blockFrames * nsPerFrame * 1e-9, 0.3);
    const double b = std::sqrt(2.0) * omega;
    // The rate is left alone while the line settles: a device runs within a fraction of a percent of
    // its nominal rate, and learning the rate from the first few callbacks would make the line overshoot.
    const double c = observed < 32 ? 0.0 : omega * omega;
    anchorTime = predicted + b * weighted;
    anchorFrame = frame;
    nsPerFrame =
        std::clamp(nsPerFrame + c * weighted / blockFrames, 0.5 * nominalNsPerFrame, 2.0 * nominalNsPerFrame);
    observed++;
    Remember(timeNs, frame);
    UpdateEnvelope();
}

double DeviceClock::FrameAt(int64_t timeNs) const {
    return static_cast<double>(placeFrame) + (static_cast<double>(timeNs) - placeTime) / placeNsPerFrame;
}

int64_t DeviceClock::TimeAt(int64_t frame) const {
    return static_cast<int64_t>(
        std::llround(placeTime + static_cast<double>(frame - placeFrame) * placeNsPerFrame));
}

}  // namespace engine
