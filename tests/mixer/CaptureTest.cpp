// Capturing what is mixed: the WAV file holds exactly what went out, a file that cannot be written is
// reported, and the one-shot voice limit steals the oldest voice with a fade.
#include <gtest/gtest.h>

#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/WavDecoder.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

// Each test builds a headless engine from an AudioConfig, plays one-shots and renders a set number
// of frames. The output can be read in two places: the WAV file named by capturePath, which ends
// at FinishCapture, and the samples in memory behind Captured, which go on growing until cleared.
// The tests compare the two, check the failure path, and read levels from memory to follow a
// stolen voice.
TEST(CaptureTest, FileHoldsExactlyWhatWasMixed) {
    const auto file = ScratchFolder() / "capture/headless.wav";
    std::filesystem::create_directories(file.parent_path());
    AudioConfig config;
    config.capturePath = file.string();
    auto audio = MakeHeadless(config);
    WriteFloatClip("capture/hit.wav", Noise(700, 0.5f, 4), 2);
    auto clip = audio->LoadClip("capture/hit.wav");
    ASSERT_NE(clip, nullptr);
    audio->RenderFrames(100);
    audio->PlayOneShot(clip, 0.8f);
    audio->RenderFrames(1000);
    ASSERT_TRUE(audio->FinishCapture());
    audio->RenderFrames(500);  // not written any more

    const auto decoded = DecodeWavFile(file, 48000, "capture");
    ASSERT_NE(decoded.clip, nullptr) << decoded.error;
    EXPECT_EQ(decoded.clip->Channels(), 2);
    // 100 silent frames plus 1000 after the hit; the 500 rendered after FinishCapture stay out of
    // the file.
    EXPECT_EQ(decoded.clip->Frames(), 1100);
    const std::vector<float> firstPart(audio->Captured().begin(), audio->Captured().begin() + 2 * 1100);
    EXPECT_EQ(decoded.clip->Samples(), firstPart);
    // This counter follows the memory capture, not the file: 100 + 1000 + 500.
    EXPECT_EQ(audio->Stats().framesCaptured, 1600u);
}

TEST(CaptureTest, UnwritableFileIsReportedAndTheEngineRunsOn) {
    // Must exist before the engine, since the error is expected by the time MakeHeadless returns.
    LogCapture log;
    AudioConfig config;
    config.capturePath = (ScratchFolder() / "no/such/folder/out.wav").string();
    auto audio = MakeHeadless(config);
    EXPECT_TRUE(log.Contains(config.capturePath, LogLevel::Error));
    audio->RenderFrames(256);
    EXPECT_FALSE(audio->FinishCapture());
}

TEST(CaptureTest, OneShotBeyondTheVoiceLimitStealsTheOldestWithAFade) {
    AudioConfig config;
    config.maxOneShotVoices = 2;
    auto audio = MakeHeadless(config);
    // Powers of two add without rounding in float, so the settled sum can be compared exactly.
    const float levels[] = {0.25f, 0.125f, 0.0625f};
    std::vector<std::shared_ptr<const AudioClip>> clips;
    for (int k = 0; k < 3; ++k) {
        const std::string path = "capture/dc" + std::to_string(k) + ".wav";
        WriteFloatClip(path, std::vector<float>(4800, levels[k]));
        clips.push_back(audio->LoadClip(path));
    }
    audio->PlayOneShot(clips[0], 1.0f);
    audio->RenderFrames(128);
    audio->PlayOneShot(clips[1], 1.0f);
    audio->RenderFrames(128);
    // Makes index 0 below the first frame rendered after the third hit.
    audio->ClearCaptured();
    audio->PlayOneShot(clips[2], 1.0f);
    audio->RenderFrames(256);
    const auto left = Channel(audio->Captured(), 0);
    EXPECT_GT(left[1], levels[1] + levels[2]);  // the oldest still fading
    // Strictly between 0.1875 and 0.4375: the fade has begun by the second frame but is not over.
    EXPECT_LT(left[1], levels[0] + levels[1] + levels[2]);
    EXPECT_EQ(left[200], levels[1] + levels[2]);  // and gone after 1.5 ms
    EXPECT_EQ(audio->Stats().oneShotsStolen, 1u);
    EXPECT_EQ(audio->Stats().oneShotsStarted, 3u);
}

}  // namespace
}  // namespace engine::audiotest
