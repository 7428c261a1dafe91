// The output's peak limiter: with its look-ahead, a peak over the ceiling is brought under it with a gain
// that eases down before the peak and back up after it, in steps too small to click, the same however the
// stream is cut into blocks; a signal under the threshold comes out bit for bit, a fixed number of frames
// later; without look-ahead the gain drops at once. Through the engine, the delay is the same for every
// sound, the capture is aligned with the mix, and what reaches the device is the mix that delay later.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/PeakLimiter.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

constexpr int Rate = 48000;
constexpr int LookAhead = 72;  // 1.5 ms
constexpr float Threshold = 0.98f;

// Runs `input` (interleaved stereo) through a limiter in blocks of the given sizes, in turn.
std::vector<float> Limit(PeakLimiter& limiter, std::vector<float> input, const std::vector<int>& blocks) {
    const int frames = static_cast<int>(input.size() / 2);
    int at = 0;
    for (size_t b = 0; at < frames; ++b) {
        const int n = std::min(blocks[b % blocks.size()], frames - at);
        limiter.Process(input.data() + 2 * static_cast<size_t>(at), n);
        at += n;
    }
    return input;
}

TEST(PeakLimiterTest, ASinglePeakOverTheCeilingIsEasedUnderItWithoutAClick) {
    // A steady level with one frame far over the ceiling, in the left channel only.
    const int frames = 60000, peakAt = 2000;
    std::vector<float> input(2 * frames, 0.5f);
    input[2 * peakAt] = 1.8f;
    std::vector<float> previous;
    for (const std::vector<int>& blocks : {std::vector<int>{128}, std::vector<int>{1, 37, 256, 5, 1024}}) {
        SCOPED_TRACE(::testing::Message() << "blocks of " << blocks.size() << " sizes");
        PeakLimiter limiter(Rate, LookAhead, Threshold);
        ASSERT_EQ(limiter.LookAheadFrames(), LookAhead);
        const std::vector<float> out = Limit(limiter, input, blocks);
        for (int f = 0; f < LookAhead; ++f)
            ASSERT_EQ(out[2 * f], 0.0f) << "silence while the look-ahead fills";

        float peak = 0, biggestStep = 0, lowest = 1;
        float last = 1;
        for (int f = 0; f + LookAhead < frames; ++f) {
            const size_t o = 2 * static_cast<size_t>(f + LookAhead);
            peak = std::max({peak, std::fabs(out[o]), std::fabs(out[o + 1])});
            // Both channels take one gain, so the image stays where it was.
            const float gain = out[o + 1] / input[2 * static_cast<size_t>(f) + 1];
            if (f != peakAt) {
                ASSERT_EQ(out[o], input[2 * static_cast<size_t>(f)] * gain) << "frame " << f;
            }
            biggestStep = std::max(biggestStep, std::fabs(gain - last));
            lowest = std::min(lowest, gain);
            last = gain;
            // Untouched until the look-ahead sees the peak coming.
            if (f < peakAt - LookAhead) {
                ASSERT_EQ(gain, 1.0f) << "frame " << f;
            }
        }
        EXPECT_LE(peak, Threshold + 1e-6f) << "nothing passes over the ceiling";
        EXPECT_NEAR(lowest, Threshold / 1.8f, 1e-4f) << "turned down as far as the peak needs, no further";
        // The whole reduction (0.46) spread over the look-ahead: 0.0063 a frame at most.
        EXPECT_LT(biggestStep, 0.008f) << "no step in the gain that could be heard as a click";
        // Released slowly (80 ms) but completely: the end passes sample for sample again.
        for (int f = frames - 1000; f + LookAhead < frames; ++f)
            ASSERT_EQ(out[2 * static_cast<size_t>(f + LookAhead)], 0.5f) << "frame " << f;
        EXPECT_EQ(limiter.Gain(), 1.0f);
        if (!previous.empty()) {
            EXPECT_EQ(out, previous) << "the same output however the blocks fall";
        }
        previous = out;
        EXPECT_EQ(limiter.Counts().frames.load(), static_cast<uint64_t>(frames));
        EXPECT_GT(limiter.Counts().touched.load(), static_cast<uint64_t>(LookAhead));
    }
}

TEST(PeakLimiterTest, UnderTheThresholdTheOutputIsTheInputBitForBitOnlyLater) {
    std::vector<float> input = Noise(2 * 20000, 0.97f, 3);
    input[1001] = Threshold;  // at the threshold is not over it
    for (const int lookAhead : {0, LookAhead}) {
        SCOPED_TRACE(lookAhead);
        PeakLimiter limiter(Rate, lookAhead, Threshold);
        const std::vector<float> out = Limit(limiter, input, {128, 3, 77});
        for (size_t i = 0; i < 2 * static_cast<size_t>(lookAhead); ++i) ASSERT_EQ(out[i], 0.0f);
        for (size_t i = 2 * static_cast<size_t>(lookAhead); i < out.size(); ++i)
            ASSERT_EQ(out[i], input[i - 2 * static_cast<size_t>(lookAhead)]) << "sample " << i;
        EXPECT_EQ(limiter.Counts().touched.load(), 0u);
    }
}

TEST(PeakLimiterTest, WithoutLookAheadTheGainDropsAtOnceAndRecovers) {
    PeakLimiter limiter(Rate, 0, Threshold);
    std::vector<float> input(2 * 48000, 0.25f);
    input[2 * 100] = input[2 * 100 + 1] = -2.0f;
    const std::vector<float> out = Limit(limiter, input, {128});
    EXPECT_EQ(out[0], 0.25f);
    EXPECT_NEAR(out[2 * 100], -Threshold, 1e-6f) << "the peak itself, turned down to the threshold";
    EXPECT_LT(out[2 * 101], 0.25f) << "and the gain recovers from there";
    EXPECT_EQ(out.back(), 0.25f);
}

TEST(PeakLimiterTest, TheEnginesOutputRunsTheLookAheadBehindTheMixAndItsCaptureIsAligned) {
    // What reaches the device, block by block.
    struct Tap : RenderObserver {
        std::vector<float> out;
        void OnRenderEnd(const float* stereo, int frames) override {
            out.insert(out.end(), stereo, stereo + 2 * static_cast<size_t>(frames));
        }
    };
    AudioConfig config;
    config.limiterLookAheadSeconds = 0.0015f;
    auto audio = MakeHeadless(config);
    ASSERT_EQ(audio->OutputDelayFrames(), LookAhead);
    Tap tap;
    audio->SetRenderObserver(&tap);
    const std::vector<float> mono = Noise(500, 0.5f, 8);
    WriteFloatClip("limiter/hit.wav", mono);
    auto clip = audio->LoadClip("limiter/hit.wav");
    ASSERT_NE(clip, nullptr);
    audio->RenderFrames(300);
    const int64_t placed = audio->FramesMixed();  // the next block's first frame, in the mix
    audio->PlayOneShot(clip, 0.5f);
    audio->RenderFrames(1000);
    audio->SetRenderObserver(nullptr);
    const std::vector<float>& captured = audio->Captured();
    ASSERT_EQ(captured.size(), 2 * static_cast<size_t>(1300 - LookAhead));
    ASSERT_GE(tap.out.size(), 2 * static_cast<size_t>(1300));
    for (size_t i = 0; i < mono.size(); ++i) {
        const auto mixFrame = static_cast<size_t>(placed) + i;
        ASSERT_EQ(captured[2 * mixFrame], 0.5f * mono[i]) << "the capture at the mix's frame " << mixFrame;
        ASSERT_EQ(tap.out[2 * (mixFrame + LookAhead)], 0.5f * mono[i]) << "the device output, 72 frames on";
    }
}

}  // namespace
}  // namespace engine::audiotest
