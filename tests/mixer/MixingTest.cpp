// Mixing is sample-exact: what a one-shot or a pool stream puts into the output, from which frame on,
// how voices sum, how pool volumes, loops and rates shape it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/mixer/AudioEngine.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

constexpr size_t ClipFrames = 1000;

class MixingTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = MakeHeadless();
        mono = Noise(ClipFrames, 0.5f, 7);
        WriteFloatClip("mix/mono.wav", mono);
        clip = audio->LoadClip("mix/mono.wav");
        ASSERT_NE(clip, nullptr);
        ASSERT_EQ(clip->ToFloat(), mono);  // float samples on the 16-bit grid are stored exactly
    }

    // Plays nothing for `lead` frames first, so a sound must start exactly at the next block.
    std::vector<float> RenderAfter(size_t frames) {
        const size_t start = audio->Captured().size() / 2;
        audio->RenderFrames(static_cast<int>(frames));
        return std::vector<float>(audio->Captured().begin() + static_cast<long>(2 * start),
                                  audio->Captured().end());
    }

    std::unique_ptr<AudioEngine> audio;
    std::vector<float> mono;
    std::shared_ptr<const AudioClip> clip;
};

TEST_F(MixingTest, OneShotIsItsSamplesTimesTheVolumeFromTheNextBlock) {
    audio->RenderFrames(300);  // Not a whole number of blocks: the next call starts a fresh block.
    audio->PlayOneShot(clip, 0.5f);
    const auto out = RenderAfter(ClipFrames + 200);
    for (size_t i = 0; i < ClipFrames; ++i) {
        ASSERT_EQ(out[2 * i], 0.5f * mono[i]) << "frame " << i;
        ASSERT_EQ(out[2 * i + 1], 0.5f * mono[i]) << "frame " << i;
    }
    for (size_t i = 2 * ClipFrames; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f);
    EXPECT_EQ(audio->Stats().oneShotsStarted, 1u);
    EXPECT_EQ(audio->ActiveVoices(), 0);
}

TEST_F(MixingTest, OverlappingVoicesSum) {
    const auto other = Noise(ClipFrames, 0.4f, 99);
    WriteFloatClip("mix/other.wav", other);
    auto second = audio->LoadClip("mix/other.wav");
    ASSERT_NE(second, nullptr);
    audio->PlayOneShot(clip, 0.5f);
    audio->RenderFrames(128);
    audio->PlayOneShot(second, 0.25f);
    audio->RenderFrames(2 * ClipFrames);
    const auto& out = audio->Captured();
    for (size_t i = 0; i < ClipFrames + 128; ++i) {
        const float a = i < ClipFrames ? 0.5f * mono[i] : 0.0f;
        const float b = i >= 128 ? 0.25f * other[i - 128] : 0.0f;
        ASSERT_EQ(out[2 * i], a + b) << "frame " << i;
    }
}

TEST_F(MixingTest, LoudHitsTogetherAreLimitedUnderFullScaleNotClippedFlat) {
    // Three full-scale hits at once sum to three times full scale.
    std::vector<float> loud(ClipFrames);
    for (size_t i = 0; i < ClipFrames; ++i)
        loud[i] = (i % 2 ? -0.95f : 0.95f) * (1.0f - i / float(ClipFrames));
    WriteFloatClip("mix/loud.wav", loud);
    auto hit = audio->LoadClip("mix/loud.wav");
    ASSERT_NE(hit, nullptr);
    for (int i = 0; i < 3; ++i) audio->PlayOneShot(hit, 1.0f);
    const auto out = RenderAfter(ClipFrames);
    float peak = 0;
    for (float v : out) peak = std::max(peak, std::fabs(v));
    EXPECT_LE(peak, 0.98f + 1e-6f);
    EXPECT_GT(peak, 0.9f) << "limited, not silenced";
    // The waveform keeps its shape: no run of samples pinned at one value, as clipping would leave.
    int pinned = 0;
    for (size_t i = 2; i < out.size(); i += 2) pinned += out[i] == out[i - 2] && std::fabs(out[i]) > 0.5f;
    EXPECT_EQ(pinned, 0);
    // Once the hits have died away the gain comes back, and a quiet sound passes unchanged again.
    audio->RenderFrames(48000);
    audio->PlayOneShot(clip, 0.5f);
    const auto after = RenderAfter(ClipFrames);
    for (size_t i = 0; i < ClipFrames; ++i) ASSERT_EQ(after[2 * i], 0.5f * mono[i]) << "frame " << i;
}

TEST_F(MixingTest, PoolVolumesPerSideAndMinusOneMeansSameAsLeft) {
    SamplePool* pool = audio->MakePool(16);
    const int32_t id = pool->Load("mix/mono.wav", false);
    ASSERT_GT(id, 0);
    struct Case {
        float left, right, expectLeft, expectRight;
    };
    const Case cases[] = {
        {1.0f, -1.0f, 1.0f, 1.0f}, {0.6f, -1.0f, 0.6f, 0.6f}, {0.3f, 0.9f, 0.3f, 0.9f},
        {0.0f, 0.5f, 0.0f, 0.5f},  {2.0f, -1.0f, 1.0f, 1.0f},  // volumes are clamped to 0..1
    };
    for (const auto& c : cases) {
        audio->ClearCaptured();
        ASSERT_GT(pool->Play(id, c.left, c.right, 1, 0, 1.0f), 0);
        audio->RenderFrames(ClipFrames + 10);
        const auto& out = audio->Captured();
        for (size_t i = 0; i < ClipFrames; ++i) {
            ASSERT_EQ(out[2 * i], c.expectLeft * mono[i]) << "left " << c.left << " frame " << i;
            ASSERT_EQ(out[2 * i + 1], c.expectRight * mono[i]) << "right " << c.right << " frame " << i;
        }
    }
    const auto last = audio->Stats().lastPoolPlay;
    EXPECT_EQ(last.sampleId, id);
    EXPECT_EQ(last.leftVolume, 2.0f);
    EXPECT_EQ(last.rightVolume, -1.0f);
    EXPECT_EQ(last.priority, 1);
    EXPECT_EQ(last.loop, 0);
    EXPECT_EQ(last.rate, 1.0f);
}

TEST_F(MixingTest, StereoClipKeepsItsChannels) {
    const auto stereo = Noise(2 * ClipFrames, 0.5f, 3);
    WriteFloatClip("mix/stereo.wav", stereo, 2);
    auto wide = audio->LoadClip("mix/stereo.wav");
    ASSERT_NE(wide, nullptr);
    ASSERT_EQ(wide->Channels(), 2);
    audio->PlayOneShot(wide, 0.75f);
    audio->RenderFrames(ClipFrames);
    const auto& out = audio->Captured();
    for (size_t i = 0; i < 2 * ClipFrames; ++i) ASSERT_EQ(out[i], 0.75f * stereo[i]) << "sample " << i;
}

TEST_F(MixingTest, LoopsRepeatTheExactNumberOfTimes) {
    SamplePool* pool = audio->MakePool(4);
    const int32_t id = pool->Load("mix/mono.wav", false);
    for (int loop : {0, 1, 3}) {
        audio->ClearCaptured();
        ASSERT_GT(pool->Play(id, 1.0f, -1.0f, 1, loop, 1.0f), 0);
        const size_t copies = static_cast<size_t>(loop) + 1;
        audio->RenderFrames(static_cast<int>((copies + 1) * ClipFrames));
        const auto left = Channel(audio->Captured(), 0);
        for (size_t i = 0; i < copies * ClipFrames; ++i)
            ASSERT_EQ(left[i], mono[i % ClipFrames]) << "loop " << loop << " frame " << i;
        for (size_t i = copies * ClipFrames; i < left.size(); ++i)
            ASSERT_EQ(left[i], 0.0f) << "loop " << loop;
    }
}

TEST_F(MixingTest, LoopForeverPlaysUntilStopped) {
    SamplePool* pool = audio->MakePool(4);
    const int32_t id = pool->Load("mix/mono.wav", false);
    const int32_t stream = pool->Play(id, 1.0f, -1.0f, 1, -1, 1.0f);
    audio->RenderFrames(static_cast<int>(10 * ClipFrames + 37));
    const auto left = Channel(audio->Captured(), 0);
    for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], mono[i % ClipFrames]) << "frame " << i;
    EXPECT_EQ(audio->ActiveVoices(), 1);
    pool->Stop(stream);
    audio->RenderFrames(256);
    EXPECT_EQ(audio->ActiveVoices(), 0);
    EXPECT_EQ(pool->PlayingStreams(), 0);
}

TEST_F(MixingTest, RateChangesLengthAndIsClamped) {
    SamplePool* pool = audio->MakePool(4);
    const int32_t id = pool->Load("mix/mono.wav", false);
    struct Case {
        float rate;
        size_t frames;
    };
    for (const Case c : {Case{2.0f, ClipFrames / 2}, Case{4.0f, ClipFrames / 2}, Case{0.5f, 2 * ClipFrames},
                         Case{0.1f, 2 * ClipFrames}, Case{1.0f, ClipFrames}}) {
        audio->ClearCaptured();
        ASSERT_GT(pool->Play(id, 1.0f, -1.0f, 1, 0, c.rate), 0);
        audio->RenderFrames(static_cast<int>(3 * ClipFrames));
        const auto left = Channel(audio->Captured(), 0);
        size_t last = 0;
        for (size_t i = 0; i < left.size(); ++i)
            if (left[i] != 0.0f) last = i;
        EXPECT_NEAR(static_cast<double>(last + 1), static_cast<double>(c.frames), 1.0) << "rate " << c.rate;
        if (c.rate >= 2.0f) {
            // Twice the speed reads every other source frame, exactly.
            for (size_t i = 0; i < ClipFrames / 2; ++i) ASSERT_EQ(left[i], mono[2 * i]) << "frame " << i;
        }
        if (c.rate == 0.5f) {
            // Half speed lands between source frames every other output frame: the mean of the two.
            for (size_t i = 0; i + 2 < 2 * ClipFrames; i += 2) {
                ASSERT_EQ(left[i], mono[i / 2]);
                ASSERT_NEAR(left[i + 1], 0.5f * (mono[i / 2] + mono[i / 2 + 1]), 1e-6f);
            }
        }
    }
}

TEST_F(MixingTest, ClipAtAnotherRatePlaysAtItsOwnPitch) {
    // A clip made in code at 24 kHz lasts as long at the 48 kHz output: the voice steps half a frame.
    auto slow = AudioClip::FromSamples(mono, 1, 24000, "slow");
    ASSERT_NE(slow, nullptr);
    audio->PlayOneShot(slow, 1.0f);
    audio->RenderFrames(static_cast<int>(3 * ClipFrames));
    const auto left = Channel(audio->Captured(), 0);
    size_t last = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (left[i] != 0.0f) last = i;
    EXPECT_NEAR(static_cast<double>(last + 1), 2.0 * ClipFrames, 1.0);
}

}  // namespace
}  // namespace engine::audiotest
