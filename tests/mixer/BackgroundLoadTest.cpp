// Samples loaded on the engine's worker: headless they come in at the second Update after the call, in the
// order asked, shared with the clip cache and playable in the pool; a file that cannot be loaded gives no
// clip and an error naming it; an engine destroyed while its worker decodes stops without waiting for the
// rest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "platform/mixer/SamplePool.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

TEST(BackgroundLoadTest, HeadlessTheClipsComeInAtTheSecondUpdateInTheOrderAsked) {
    auto audio = MakeHeadless();
    WriteFloatClip("background/a.wav", Noise(300, 0.5f, 1));
    WriteFloatClip("background/b.wav", Noise(500, 0.5f, 2), 2);
    auto cached = audio->LoadClip("background/b.wav");
    ASSERT_NE(cached, nullptr);
    LogCapture log;
    std::vector<std::shared_ptr<const AudioClip>> got;
    int calls = 0;
    audio->LoadClipsInBackground({"background/a.wav", "background/missing.wav", "background/b.wav"},
                                 [&](std::vector<std::shared_ptr<const AudioClip>> clips) {
                                     got = std::move(clips);
                                     calls++;
                                 });
    EXPECT_EQ(audio->BackgroundLoads(), 1);
    audio->Update();
    EXPECT_EQ(calls, 0) << "not before the second Update, however soon the worker finished";
    audio->Update();
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(audio->BackgroundLoads(), 0);
    ASSERT_EQ(got.size(), 3u);
    ASSERT_NE(got[0], nullptr);
    EXPECT_EQ(got[0]->Frames(), 300);
    EXPECT_EQ(got[1], nullptr);
    EXPECT_TRUE(log.Contains("background/missing.wav", LogLevel::Error));
    EXPECT_EQ(got[2], cached) << "a clip already decoded is shared";
    EXPECT_EQ(audio->LoadClip("background/a.wav"), got[0]) << "the worker's clips enter the cache";
    audio->Update();
    EXPECT_EQ(calls, 1);
}

TEST(BackgroundLoadTest, ThePoolGivesEachFileAnIdAndPlaysItUnderItsGroup) {
    auto audio = MakeHeadless();
    WriteFloatClip("background/own.wav", Noise(2000, 0.5f, 3));
    WriteFloatClip("background/layer.wav", Noise(2000, 0.5f, 4));
    SamplePool* pool = audio->MakePool(8);
    const int32_t own = pool->Load("background/own.wav", false);
    ASSERT_GT(own, 0);
    std::vector<int32_t> ids;
    pool->LoadInBackground({"background/layer.wav", "background/nothing.wav"},
                           [&](std::vector<int32_t> loaded) { ids = std::move(loaded); });
    audio->Update();
    audio->Update();
    ASSERT_EQ(ids.size(), 2u);
    ASSERT_GT(ids[0], 0);
    EXPECT_EQ(ids[1], 0);
    // A layer played under the pad's own id counts for it and falls to its choke.
    ASSERT_GT(pool->Play(ids[0], 1.0f, -1.0f, 1, 0, 1.0f, own), 0);
    ASSERT_GT(pool->Play(own, 1.0f, -1.0f, 1, 0, 1.0f), 0);
    audio->RenderFrames(256);
    EXPECT_EQ(pool->Choke(own, 0.002f), 2);
    audio->RenderFrames(512);
    EXPECT_EQ(pool->PlayingStreams(), 0);
}

TEST(BackgroundLoadTest, AnEngineGoingAwayStopsItsWorker) {
    std::vector<std::string> paths;
    for (int i = 0; i < 40; ++i) {
        paths.push_back("background/many" + std::to_string(i) + ".wav");
        WriteFloatClip(paths.back(), Noise(48000, 0.5f, static_cast<uint32_t>(i)));
    }
    bool called = false;
    {
        auto audio = MakeHeadless();
        audio->LoadClipsInBackground(paths, [&](auto) { called = true; });
    }
    EXPECT_FALSE(called) << "nothing is handed over once the engine has gone";
}

}  // namespace
}  // namespace engine::audiotest
