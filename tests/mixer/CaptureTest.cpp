// Capturing what is mixed: the WAV file holds exactly what went out in the extensible float format, a
// file that cannot be written is reported, and the one-shot voice limit steals the oldest voice with a
// fade.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/WavDecoder.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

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
    EXPECT_EQ(decoded.clip->Frames(), 1100);
    const std::vector<float> firstPart(audio->Captured().begin(), audio->Captured().begin() + 2 * 1100);
    // The decoder keeps 16 bits of the float file: each sample within a step and a half of what was mixed
    // (rounding with dither), and the silence before the sound exact.
    const std::vector<float> read = decoded.clip->ToFloat();
    ASSERT_EQ(read.size(), firstPart.size());
    for (size_t i = 0; i < read.size(); ++i) {
        ASSERT_NEAR(read[i], firstPart[i], 1.5f / 32768.0f) << "sample " << i;
        if (firstPart[i] == 0.0f) {
            ASSERT_EQ(read[i], 0.0f) << "sample " << i;
        }
    }
    EXPECT_EQ(audio->Stats().framesCaptured, 1600u);
}

// The header, byte for byte: an extensible format chunk (WAVE_FORMAT_EXTENSIBLE, 22 bytes of extension,
// 32 valid bits, front left and right, the IEEE float subformat), then the samples as they were mixed.
TEST(CaptureTest, TheFileIsAnExtensibleFloatWav) {
    const auto file = ScratchFolder() / "capture/format.wav";
    std::filesystem::create_directories(file.parent_path());
    AudioConfig config;
    config.capturePath = file.string();
    auto audio = MakeHeadless(config);
    audio->RenderFrames(256);
    ASSERT_TRUE(audio->FinishCapture());

    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GE(bytes.size(), 12u);
    auto u16 = [&](size_t at) { return static_cast<unsigned>(bytes[at] | bytes[at + 1] << 8); };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    ASSERT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    ASSERT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "WAVE");
    EXPECT_EQ(u32(4), bytes.size() - 8);
    size_t fmt = 0, data = 0, dataSize = 0;
    for (size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4) + (u32(at + 4) & 1)) {
        const std::string id(bytes.begin() + static_cast<long>(at),
                             bytes.begin() + static_cast<long>(at) + 4);
        if (id == "fmt ") fmt = at;
        if (id == "data") {
            data = at + 8;
            dataSize = u32(at + 4);
        }
    }
    ASSERT_NE(fmt, 0u);
    ASSERT_NE(data, 0u);
    EXPECT_EQ(u32(fmt + 4), 40u) << "the format chunk with its extension";
    EXPECT_EQ(u16(fmt + 8), 0xFFFEu) << "WAVE_FORMAT_EXTENSIBLE";
    EXPECT_EQ(u16(fmt + 10), 2u);
    EXPECT_EQ(u32(fmt + 12), 48000u);
    EXPECT_EQ(u32(fmt + 16), 48000u * 8);
    EXPECT_EQ(u16(fmt + 20), 8u);
    EXPECT_EQ(u16(fmt + 22), 32u);
    EXPECT_EQ(u16(fmt + 24), 22u) << "the size of the extension";
    EXPECT_EQ(u16(fmt + 26), 32u) << "valid bits";
    EXPECT_EQ(u32(fmt + 28), 3u) << "front left and front right";
    const uint8_t floatSubformat[16] = {0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x10, 0x00,
                                        0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71};
    EXPECT_TRUE(std::equal(floatSubformat, floatSubformat + 16, bytes.begin() + static_cast<long>(fmt) + 32));
    ASSERT_EQ(dataSize, 256u * 8);
    ASSERT_LE(data + dataSize, bytes.size());
    std::vector<float> samples(256 * 2);
    std::memcpy(samples.data(), bytes.data() + data, dataSize);
    EXPECT_EQ(samples, audio->Captured());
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
