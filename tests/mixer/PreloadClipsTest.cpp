// Clips decoded together ahead of their loads: each enters the clip cache, so the LoadClip that follows
// hands out the clip decoded then, even once the file has changed on disk; a path named twice is decoded
// once; what LoadClip refuses or cannot decode (a link out of the asset folder, a missing or broken file) is
// still refused by it, with its error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

TEST(PreloadClipsTest, TheClipsEnterTheCacheForTheLoadsThatFollow) {
    auto audio = MakeHeadless();
    std::vector<std::string> paths;
    std::vector<std::vector<float>> sounds;
    for (int i = 0; i < 6; ++i) {
        sounds.push_back(Noise(200 + 50 * static_cast<std::size_t>(i), 0.5f, 10 + i));
        paths.push_back(WriteFloatClip("preload/clip" + std::to_string(i) + ".wav", sounds.back()));
    }
    std::vector<std::string> asked = paths;
    asked.push_back(paths[2]);  // named twice
    audio->PreloadClips(asked);
    // What is on disk now is not what is handed out: the clips were decoded by the preload.
    for (const auto& path : paths) WriteFloatClip(path, Noise(40, 0.5f, 99));
    for (std::size_t i = 0; i < paths.size(); ++i) {
        auto clip = audio->LoadClip(paths[i]);
        ASSERT_NE(clip, nullptr) << paths[i];
        EXPECT_EQ(clip->Frames(), static_cast<int64_t>(sounds[i].size())) << paths[i];
        EXPECT_EQ(audio->LoadClip(paths[i]), clip) << "one clip per file";
    }
}

TEST(PreloadClipsTest, WhatLoadClipRefusesStaysRefused) {
    auto audio = MakeHeadless();
    const std::string good = WriteFloatClip("preload/good.wav", Noise(300, 0.5f, 3));
    const std::string outside = WriteFloatClip("../preload-outside.wav", Noise(300, 0.5f, 4));
    std::filesystem::create_directories(ScratchFolder() / "preload");
    const auto link = ScratchFolder() / "preload" / "link.wav";
    std::filesystem::remove(link);
    std::filesystem::create_symlink(ScratchFolder() / outside, link);
    WriteFile("preload/broken.wav", {'R', 'I', 'F', 'F', 1, 2, 3});
    LogCapture log;
    audio->PreloadClips({"preload/link.wav", "preload/broken.wav", "preload/missing.wav", good});
    EXPECT_EQ(audio->LoadClip("preload/link.wav"), nullptr);
    EXPECT_TRUE(log.Contains("leads out of the asset folder", LogLevel::Error));
    EXPECT_EQ(audio->LoadClip("preload/broken.wav"), nullptr);
    EXPECT_TRUE(log.Contains("preload/broken.wav", LogLevel::Error));
    EXPECT_EQ(audio->LoadClip("preload/missing.wav"), nullptr);
    EXPECT_TRUE(log.Contains("preload/missing.wav", LogLevel::Error));
    auto clip = audio->LoadClip(good);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->Frames(), 300);
}

}  // namespace
}  // namespace engine::audiotest
