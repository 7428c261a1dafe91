// The interface click and the reverb pause around it, on the real main scene: the click sounds, and while
// reverb is on it switches the reverb filter off for half a second, counted down in frame time.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "AppTestSupport.h"
#include "core/GeneralAudio.h"
#include "core/Globals.h"
#include "platform/sceneaudio/ReverbFilter.h"

namespace {

class GeneralAudioTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // 1/64 s frames are exact in binary, so 32 of them take the countdown to exactly zero.
        fixedFps = 64;
        StartApp();
        Step();
        audio = Object("GeneralAudio")->GetComponent<GeneralAudio>();
        filter = Object("ReverbFilter")->GetComponent<engine::ReverbFilter>();
        ASSERT_TRUE(audio && filter);
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) Step();
    }

    // The reverb on, as the settings panel switches it.
    void ReverbOn() {
        Globals::ReverbOn = true;
        filter->SetEnabled(true);
    }

    bool FilterOn() {
        EXPECT_EQ(filter->Enabled(), Audio().ReverbEnabled()) << "the component and the mixer agree";
        return filter->Enabled();
    }

    GeneralAudio* audio = nullptr;
    engine::ReverbFilter* filter = nullptr;
};

TEST_F(GeneralAudioTest, TheAppStartsWithNoReverb) {
    EXPECT_FALSE(Globals::ReverbOn);
    EXPECT_FALSE(FilterOn());
    EXPECT_EQ(audio->TurnBackOnReverb(), GeneralAudio::kIdle);
}

TEST_F(GeneralAudioTest, AClickWithReverbOffPlaysAndLeavesFilterAndCountdownAlone) {
    auto before = Stats().oneShotsStarted;
    audio->PlayClick();
    Step();
    EXPECT_EQ(Stats().oneShotsStarted, before + 1);
    EXPECT_FALSE(FilterOn());
    EXPECT_EQ(audio->TurnBackOnReverb(), GeneralAudio::kIdle);
}

TEST_F(GeneralAudioTest, TheClickIsHeard) {
    Audio().ClearCaptured();
    audio->PlayClick();
    Frames(4);
    float peak = 0;
    for (float s : Audio().Captured()) peak = std::max(peak, std::abs(s));
    EXPECT_GT(peak, 0.05f) << "the click asset is decoded and played";
}

TEST_F(GeneralAudioTest, AClickWithReverbOnPausesItForHalfASecond) {
    ReverbOn();
    auto before = Stats().oneShotsStarted;
    audio->PlayClick();
    EXPECT_FALSE(FilterOn()) << "switched off at once";
    EXPECT_EQ(audio->TurnBackOnReverb(), 0.5f);
    Frames(32);
    EXPECT_EQ(audio->TurnBackOnReverb(), 0.0f) << "exactly zero waits for the next frame";
    EXPECT_FALSE(FilterOn());
    Step();
    EXPECT_EQ(audio->TurnBackOnReverb(), GeneralAudio::kIdle);
    EXPECT_TRUE(FilterOn());
    EXPECT_EQ(Stats().oneShotsStarted, before + 1);
}

TEST_F(GeneralAudioTest, ASecondClickRestartsTheCountdown) {
    ReverbOn();
    audio->PlayClick();
    Frames(19);  // about 0.3 s
    audio->PlayClick();
    EXPECT_EQ(audio->TurnBackOnReverb(), 0.5f);
    Frames(32);
    EXPECT_FALSE(FilterOn()) << "half a second after the second click, not the first";
    Step();
    EXPECT_TRUE(FilterOn());
}

TEST_F(GeneralAudioTest, ReverbSwitchedOffDuringTheCountdownStaysOff) {
    ReverbOn();
    audio->PlayClick();
    Frames(10);
    Globals::ReverbOn = false;
    Frames(40);
    EXPECT_EQ(audio->TurnBackOnReverb(), GeneralAudio::kIdle);
    EXPECT_FALSE(FilterOn());
}

TEST_F(GeneralAudioTest, AClickWithReverbOffLeavesARunningCountdownAlone) {
    ReverbOn();
    audio->PlayClick();
    Frames(8);
    Globals::ReverbOn = false;
    float left = audio->TurnBackOnReverb();
    audio->PlayClick();
    EXPECT_EQ(audio->TurnBackOnReverb(), left);
    Globals::ReverbOn = true;  // switched back on before the countdown ends
    Frames(24);
    EXPECT_FALSE(FilterOn());
    Step();
    EXPECT_TRUE(FilterOn()) << "the first countdown ran on to its end";
}

}  // namespace
