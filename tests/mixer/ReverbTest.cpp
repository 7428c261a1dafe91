// The reverb on the engine mixer bus: a decaying room tail when on, the signal untouched when off,
// no click either way, and the pool's streams never sent through it.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/mixer/AudioEngine.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

constexpr size_t Ms = 48;  // frames per millisecond

class ReverbTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = MakeHeadless();
        std::vector<float> click(64, 0.0f);
        click[0] = 0.75f;  // values a 16-bit clip holds exactly
        click[1] = -0.375f;
        WriteFloatClip("reverb/click.wav", click);
        clickClip = audio->LoadClip("reverb/click.wav");
        ASSERT_NE(clickClip, nullptr);
    }

    std::unique_ptr<AudioEngine> audio;
    std::shared_ptr<const AudioClip> clickClip;
};

TEST_F(ReverbTest, StartsOffAndPassesTheSignalUnchanged) {
    EXPECT_FALSE(audio->ReverbEnabled());
    audio->PlayOneShot(clickClip, 1.0f);
    audio->RenderFrames(48000);
    const auto& out = audio->Captured();
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[2], -0.375f);
    for (size_t i = 4; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << "sample " << i;
}

TEST_F(ReverbTest, OnGivesADecayingTailAfterAClick) {
    audio->SetReverbEnabled(true);
    EXPECT_TRUE(audio->ReverbEnabled());
    audio->RenderFrames(20 * Ms);  // past the 5 ms fade-in
    audio->ClearCaptured();
    audio->PlayOneShot(clickClip, 1.0f);
    audio->RenderFrames(2 * 48000);
    const auto& out = audio->Captured();
    const double early = Rms(out, 0, 50 * Ms, 100 * Ms);
    const double middle = Rms(out, 0, 500 * Ms, 100 * Ms);
    const double late = Rms(out, 0, 1500 * Ms, 100 * Ms);
    EXPECT_GT(early, 1e-3);
    EXPECT_LT(middle, early * 0.5);
    EXPECT_LT(late, middle * 0.2);
    EXPECT_GT(late, 0.0);
    // Both channels ring, differently: the room is stereo.
    EXPECT_GT(Rms(out, 1, 50 * Ms, 100 * Ms), 1e-3);
    EXPECT_NE(Channel(out, 0, 50 * Ms, 100), Channel(out, 1, 50 * Ms, 100));
}

TEST_F(ReverbTest, SwitchingOffCutsTheTailWithinAFewMillisecondsThenPassesUnchanged) {
    audio->SetReverbEnabled(true);
    audio->RenderFrames(20 * Ms);
    audio->PlayOneShot(clickClip, 1.0f);
    audio->RenderFrames(100 * Ms);
    audio->SetReverbEnabled(false);
    audio->ClearCaptured();
    audio->PlayOneShot(clickClip, 1.0f);
    audio->RenderFrames(200 * Ms);
    const auto& out = audio->Captured();
    // After the 5 ms crossfade the second click comes out exactly as it went in, with no tail at all.
    for (size_t f = 6 * Ms; f < out.size() / 2; ++f) ASSERT_EQ(out[2 * f], 0.0f) << "frame " << f;
    EXPECT_GT(Rms(out, 0, 2, 4 * Ms), 0.0);  // the tail fades rather than vanishing at once
}

TEST_F(ReverbTest, SwitchingNeverClicks) {
    // A steady sine through the bus; switching in either direction must not make a step larger than
    // the sine's own steepest one plus a little.
    const size_t frames = 48000;
    std::vector<float> sine(frames);
    for (size_t i = 0; i < frames; ++i)
        sine[i] = 0.4f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 220.0 * i / 48000.0));
    WriteFloatClip("reverb/sine.wav", sine);
    auto tone = audio->LoadClip("reverb/sine.wav");
    ASSERT_NE(tone, nullptr);
    audio->PlayOneShot(tone, 1.0f);
    audio->RenderFrames(200 * Ms);
    audio->SetReverbEnabled(true);
    audio->RenderFrames(300 * Ms);
    audio->SetReverbEnabled(false);
    audio->RenderFrames(100 * Ms);
    const auto left = Channel(audio->Captured(), 0);
    const double sineStep = 0.4 * 2.0 * std::numbers::pi * 220.0 / 48000.0;
    double worst = 0.0;
    for (size_t i = 1; i < left.size(); ++i)
        worst = std::max(worst, std::abs(static_cast<double>(left[i] - left[i - 1])));
    EXPECT_LT(worst, 1.5 * sineStep);
}

TEST_F(ReverbTest, PoolStreamsBypassIt) {
    audio->SetReverbEnabled(true);
    audio->RenderFrames(20 * Ms);
    audio->ClearCaptured();
    SamplePool* pool = audio->MakePool(16);
    const int32_t id = pool->Load("reverb/click.wav", false);
    ASSERT_GT(pool->Play(id, 1.0f, -1.0f, 1, 0, 1.0f), 0);
    audio->RenderFrames(500 * Ms);
    const auto& out = audio->Captured();
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(out[2], -0.375f);
    for (size_t i = 4; i < out.size(); ++i) ASSERT_EQ(out[i], 0.0f) << "sample " << i;
}

}  // namespace
}  // namespace engine::audiotest
