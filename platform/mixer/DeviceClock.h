// The audio device's clock as the mixer sees it: which frame of the output stream the device plays at
// a moment of the steady clock, so that the moment an input event arrived can be turned into the frame
// its sound belongs at.
//
// A delay-locked loop (the usual second-order filter of callback times against the frames rendered)
// follows the device without following each wake-up's lag; it tells when the stream has jumped. The
// line the clock places sounds by is drawn from the callbacks themselves. Callbacks wake late, never
// early, so every callback time lies on or after the device's true timeline, and the earliest ones lie
// closest to it. The placing line's rate is that of the lower hull of the last History callbacks (the
// line under all of them that lies closest to them): the rate of the device, not of the wake-ups, and
// steadier than any loop gives it; a device is taken to run at its nominal rate until the hull differs
// from it by more than a shift of the least lag could make over the hull's span. The line passes
// through the earliest of those callbacks by that rate (their lower envelope). It lies at or just after
// the true timeline, by the least lag they show (the mixer's placing allows a frame for it, so nothing
// starts before its place), and a late callback, however late, does not move it. The longer the
// history, the surer it is to hold a callback that woke at once, so the steadier the line.
//
// A callback off the line by more than the jump limit is set aside. Its block is placed by whichever of
// the line and the callback's own time puts a moment at the later frame (the line for a late callback,
// the callback for an early one), so nothing starts early whether or not the stream moved; when two
// callbacks in a row agree on a new line (the device stalled, or its clock jumped), the clock starts
// afresh from them.
//
// Audio thread only (plain values, fixed storage, no allocation); tests drive it directly.
#pragma once

#include <array>
#include <cstdint>

namespace engine {

class DeviceClock {
public:
    // Callbacks whose lower hull and envelope give the placing line.
    static constexpr int History = 1024;

    // `blockFrames` is the device's usual block, which sets how fast the loop follows.
    DeviceClock(int sampleRate, int blockFrames);

    // A callback that began at `timeNs` (steady clock, nanoseconds) to render from frame `frame` on.
    void Observe(int64_t timeNs, int64_t frame);

    // False until the first callback has been seen.
    bool Valid() const { return valid; }
    // The output frame (fractional) that the device renders at `timeNs`, by the placing line.
    double FrameAt(int64_t timeNs) const;
    // The steady-clock time at which the device reaches `frame`, by the placing line.
    int64_t TimeAt(int64_t frame) const;
    // The loop's estimate of the device's rate.
    double NanosecondsPerFrame() const { return nsPerFrame; }
    // The placing line's rate.
    double PlacingNanosecondsPerFrame() const { return placeNsPerFrame; }
    // Whether the last callback was set aside as early off the line (its block is placed from its own
    // time).
    bool OffLine() const { return offLine; }
    // Times the clock started afresh after a jump.
    uint64_t Restarts() const { return restarts; }
    // How far off the line a callback may be before it counts as a jump, in frames.
    double JumpLimitFrames() const { return jumpLimitNs / nsPerFrame; }

private:
    void Restart(int64_t timeNs, int64_t frame);
    void Remember(int64_t timeNs, int64_t frame);
    // The slope of the remembered callbacks' lower hull where it passes their mean frame; for a device
    // the loop finds near its nominal rate, the nominal rate while the hull differs from it by no more
    // than a shift of the wake-ups' least lag can make over the hull's span; the loop's rate while too
    // few callbacks are remembered.
    double HullRate();
    // The placing line: its rate from the hull, through the earliest of the remembered callbacks.
    void UpdateEnvelope();

    double nominalNsPerFrame;
    double blockFrames;
    double jumpLimitNs;
    bool valid = false;
    // The loop: its line passes through (anchorFrame, anchorTime) at nsPerFrame.
    double anchorTime = 0;
    int64_t anchorFrame = 0;
    double nsPerFrame;
    // The placing line, through (placeFrame, placeTime) at placeNsPerFrame.
    double placeTime = 0;
    int64_t placeFrame = 0;
    double placeNsPerFrame;
    bool offLine = false;
    uint64_t observed = 0;  // callbacks since the last restart
    uint64_t restarts = 0;
    // The last callbacks that fitted the line, oldest overwritten first.
    std::array<int64_t, History> times{};
    std::array<int64_t, History> frames{};
    int remembered = 0;
    int nextSlot = 0;
    // Working storage of HullRate: the remembered callbacks oldest first, relative to the newest, and
    // the indices of the hull's corners.
    std::array<double, History> hullX{};
    std::array<double, History> hullY{};
    std::array<int, History> hull{};
    // A callback that did not fit the line, kept to see whether the next one agrees with it.
    bool candidate = false;
    int64_t candidateTime = 0;
    int64_t candidateFrame = 0;
};

}  // namespace engine
