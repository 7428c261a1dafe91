// Keeps the mixed output under full scale when several loud hits land together, instead of clipping
// them flat. Below the threshold it does nothing at all, so a single hit passes sample for sample.
#pragma once

namespace engine {

class PeakLimiter {
public:
    explicit PeakLimiter(int sampleRate, float threshold = 0.98f, float releaseSeconds = 0.08f);

    // Audio thread: scales interleaved stereo frames in place. The gain drops at once to what keeps a
    // frame at the threshold, so nothing passes above it, and recovers smoothly over the release time.
    void Process(float* stereo, int frames);

    float Gain() const { return 1.0f - reduction; }

private:
    float threshold;
    float releaseCoefficient;
    float reduction = 0;  // 1 - gain; audio thread only
};

}  // namespace engine
