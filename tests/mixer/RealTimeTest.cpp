// The audio thread's rules, proved by counting: during a burst of 10,000 hits on the one-shot path and
// the pool, headless and on a real SDL device (the dummy driver), the mixing code makes no allocation,
// no free and no lock call. Also: with no device at all, the engine still runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/backend/sdl/SdlAudioDevice.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/mixer/AudioEngine.h"
#include "tests/support/AllocationProbe.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

constexpr int Hits = 10000;

using testsupport::ScopedEnv;

// Plays `Hits` hits alternating between the one-shot source and the pool, with stops, volume changes
// and reverb switches among them; `pace` runs every few hits (render a block, or let the device run).
void Burst(AudioEngine& audio, const std::function<void()>& pace) {
    WriteFloatClip("rt/hit.wav", Noise(3000, 0.3f, 11));
    WriteFloatClip("rt/hit2.wav", Noise(2000, 0.3f, 12), 2);
    auto clip = audio.LoadClip("rt/hit.wav");
    ASSERT_NE(clip, nullptr);
    SamplePool* pool = audio.MakePool(16);
    const int32_t ids[] = {pool->Load("rt/hit.wav", false), pool->Load("rt/hit2.wav", false)};
    ASSERT_GT(ids[0], 0);
    ASSERT_GT(ids[1], 0);
    int32_t lastStream = 0;
    for (int i = 0; i < Hits; ++i) {
        // Most hits carry an event time, as those of the input do, so the device clock and the placement
        // of stamped starts run too.
        if (i % 3 != 0)
            audio.SetEventTime(std::chrono::steady_clock::now());
        else
            audio.SetEventTime(std::nullopt);
        if (i % 2 == 0) {
            audio.PlayOneShot(clip, 0.5f);
        } else {
            const float rate = i % 10 == 1 ? 1.5f : 1.0f;
            lastStream = pool->Play(ids[(i / 2) % 2], 1.0f, -1.0f, i % 3, i % 50 == 1 ? -1 : 0, rate);
        }
        if (i % 97 == 0) pool->Stop(lastStream);
        if (i % 89 == 0) pool->SetVolume(lastStream, 0.5f, -1.0f);
        if (i % 1000 == 999) audio.SetReverbEnabled(!audio.ReverbEnabled());
        if (i % 10 == 9) pace();
    }
    audio.SetEventTime(std::nullopt);
    pool->Release();
}

TEST(RealTimeTest, ProbeSeesAllocationsAndLocksWhereTheyHappen) {
    // Without this, zero counts below could mean the hooks never ran.
    AllocationProbe::Reset();
    std::mutex m;
    ProbeMarkThread(true);
    // Through a volatile pointer, so that the compiler cannot leave the pairs out.
    static int* volatile kept;
    kept = new int(3);
    delete kept;
    static void* volatile raw;
    raw = std::malloc(16);
    std::free(raw);
    m.lock();
    m.unlock();
    ProbeMarkThread(false);
    const auto counts = AllocationProbe::Counts();
    EXPECT_GE(counts.allocations, 2u);
    EXPECT_GE(counts.frees, 2u);
    EXPECT_GE(counts.locks, 1u);
    std::thread([] {
        kept = new int(4);
        delete kept;
    }).join();  // another thread, not marked
    EXPECT_EQ(AllocationProbe::Counts().allocations, counts.allocations);
}

// The app's limiter, with its look-ahead, in both.
constexpr float LookAheadSeconds = 0.0015f;

TEST(RealTimeTest, HeadlessBurstMakesNoAllocationOrLockWhileMixing) {
    AudioConfig lookAhead;
    lookAhead.limiterLookAheadSeconds = LookAheadSeconds;
    auto audio = MakeHeadless(lookAhead);
    AllocationProbe probe;
    AllocationProbe::Reset();
    audio->SetRenderObserver(&probe);
    Burst(*audio, [&] { audio->RenderFrames(128); });
    audio->RenderFrames(48000);
    audio->SetRenderObserver(nullptr);
    const auto counts = AllocationProbe::Counts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.locks, 0u);
    EXPECT_GT(counts.blocks, 1000u);
    const auto stats = audio->Stats();
    EXPECT_EQ(stats.oneShotsStarted, static_cast<uint64_t>(Hits / 2));
    EXPECT_EQ(stats.poolPlaysAccepted + stats.poolPlaysRefused, static_cast<uint64_t>(Hits / 2));
    // Two samples in sixteen streams: each takes over its own oldest stream once it holds four.
    EXPECT_GT(stats.poolOwnVoicesReplaced, 0u);
    EXPECT_EQ(stats.commandsDropped, 0u);
    EXPECT_EQ(audio->ActiveVoices(), 0);
}

TEST(RealTimeTest, DeviceBurstMakesNoAllocationOrLockInTheCallback) {
    ScopedEnv driver("SDL_AUDIODRIVER", "dummy");
    SetAssetRoot(ScratchFolder());
    AudioConfig config;
    config.openDevice = OpenSdlAudioDevice;
    config.capturePath = (ScratchFolder() / "rt-device.wav").string();
    config.limiterLookAheadSeconds = LookAheadSeconds;
    auto audio = AudioEngine::Create(config);
    ASSERT_TRUE(audio->HasOutput());
    EXPECT_EQ(audio->SampleRate(), 48000);
    AllocationProbe probe;
    AllocationProbe::Reset();
    audio->SetRenderObserver(&probe);
    int paced = 0;
    Burst(*audio, [&] {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        audio->Update();
        // Every 200 hits, wait for the device to take a block, so that a starved audio thread on a busy
        // machine cannot let the command queue fill up and turn the test into a test of the scheduler.
        if (++paced % 20 == 0) {
            const uint64_t seen = AllocationProbe::Counts().blocks;
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (AllocationProbe::Counts().blocks == seen && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    audio->Update();
    audio->SetRenderObserver(nullptr);
    const auto counts = AllocationProbe::Counts();
    EXPECT_EQ(counts.allocations, 0u);
    EXPECT_EQ(counts.frees, 0u);
    EXPECT_EQ(counts.locks, 0u);
    EXPECT_GT(counts.blocks, 10u);
    const auto stats = audio->Stats();
    EXPECT_EQ(stats.oneShotsStarted, static_cast<uint64_t>(Hits / 2));
    EXPECT_EQ(stats.commandsDropped, 0u);
    // The engine has looked at what the audio thread runs at (real-time or not, as the system allows).
    EXPECT_FALSE(audio->AudioThreadPriority().empty());
    // The callback handed what it mixed to this thread through the capture ring.
    ASSERT_TRUE(audio->FinishCapture());
    const auto& mixed = audio->Captured();
    EXPECT_GT(mixed.size(), 2u * 48000 / 100);
    EXPECT_TRUE(std::any_of(mixed.begin(), mixed.end(), [](float s) { return s != 0.0f; }));
}

TEST(RealTimeTest, WithoutADeviceTheEngineRunsOnSilently) {
    ScopedEnv driver("SDL_AUDIODRIVER", "no-such-driver");
    SetAssetRoot(ScratchFolder());
    LogCapture log;
    AudioConfig config;
    config.openDevice = OpenSdlAudioDevice;
    config.keepMixed = true;
    auto audio = AudioEngine::Create(config);
    ASSERT_NE(audio, nullptr);
    EXPECT_FALSE(audio->HasOutput());
    EXPECT_TRUE(log.Contains("running without sound output", LogLevel::Error));

    const auto samples = Noise(480, 0.5f, 21);
    WriteFloatClip("rt/quiet.wav", samples);
    auto clip = audio->LoadClip("rt/quiet.wav");
    ASSERT_NE(clip, nullptr);
    audio->PlayOneShot(clip, 1.0f);
    // The mixer keeps running at the device's pace, so the clip is mixed and its voice ends.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    auto heard = [&] {
        const auto& m = audio->Captured();
        for (size_t f = 0; f + samples.size() <= m.size() / 2; ++f)
            if (m[2 * f] == samples[0] && m[2 * (f + samples.size() - 1)] == samples.back()) return true;
        return false;
    };
    while (!heard() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        audio->Update();
    }
    EXPECT_TRUE(heard());
    EXPECT_EQ(audio->ActiveVoices(), 0);
}

}  // namespace
}  // namespace engine::audiotest
