// The audio device's clock as the mixer sees it: a smoothed line through the times at which the device
// asked for blocks against the frames rendered so far, so that a moment on the steady clock (when an
// input event arrived) can be turned into a frame of the output stream.
//
// Real callbacks wake late now and then, never early, so the filter leans on the early ones: a callback
// that comes earlier than predicted pulls the line at full weight, a late one at a sixteenth, and one that
// is off by more than the jump limit is set aside. When two callbacks in a row agree on a new line (the
// device stalled, or its clock really jumped), the clock starts afresh from them.
//
// Audio thread only (plain values, no allocation); tests drive it directly.
#pragma once

#include <cstdint>

namespace engine {

class DeviceClock {
public:
    // `blockFrames` is the device's usual block, which sets how fast the line follows.
    DeviceClock(int sampleRate, int blockFrames);

    // A callback that began at `timeNs` (steady clock, nanoseconds) to render from frame `frame` on.
    void Observe(int64_t timeNs, int64_t frame);

    // False until the first callback has been seen.
    bool Valid() const { return valid; }
    // The output frame (fractional) that the device renders at `timeNs`.
    double FrameAt(int64_t timeNs) const;
    // The steady-clock time at which the device reaches `frame`.
    int64_t TimeAt(int64_t frame) const;
    double NanosecondsPerFrame() const { return nsPerFrame; }
    // Times the clock started afresh after a jump.
    uint64_t Restarts() const { return restarts; }

private:
    void Restart(int64_t timeNs, int64_t frame);

    double nominalNsPerFrame;
    double blockFrames;
    double jumpLimitNs;
    bool valid = false;
    double anchorTime = 0;  // ns; the line passes through (anchorFrame, anchorTime)
    int64_t anchorFrame = 0;
    double nsPerFrame;
    uint64_t observed = 0;  // callbacks since the last restart
    uint64_t restarts = 0;
    // A callback that did not fit the line, kept to see whether the next one agrees with it.
    bool candidate = false;
    int64_t candidateTime = 0;
    int64_t candidateFrame = 0;
};

}  // namespace engine
