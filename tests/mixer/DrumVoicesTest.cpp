// The pool's drum-aware voices: a pad's own oldest stream makes way once it holds its limit, before any
// other pad's stream is taken; a ringing cymbal lives through a fast roll on another pad; a choke fades.
// The one-shot bus keeps an instrument's voices apart the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/mixer/AudioEngine.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

constexpr int Streams = 16;
constexpr int Rate = 48000;

// Looping constant clips, each pad at its own power of two, so the settled level says which pads sound
// and how many streams each holds.
class DrumVoicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = MakeHeadless();
        pool = audio->MakePool(Streams);
        for (int k = 0; k < 6; ++k) {
            const std::string path = "drumvoices/pad" + std::to_string(k) + ".wav";
            WriteFloatClip(path, std::vector<float>(480, Level(k)));
            pads.push_back(pool->Load(path, false));
            ASSERT_GT(pads.back(), 0);
        }
    }

    static float Level(int k) { return std::ldexp(1.0f, -(k + 8)); }

    float SettledLevel() {
        audio->RenderFrames(512);
        audio->ClearCaptured();
        audio->RenderFrames(128);
        return audio->Captured()[2 * 64];
    }

    std::unique_ptr<AudioEngine> audio;
    SamplePool* pool = nullptr;
    std::vector<int32_t> pads;
};

TEST_F(DrumVoicesTest, APadsOwnOldestVoiceMakesWayBeforeAnotherPadsVoice) {
    struct Case {
        const char* name;
        std::vector<int> hits;         // pads struck, in order, each with priority 1
        std::vector<int> streamsHeld;  // streams each pad 0..5 holds afterwards
        int stolen;                    // streams taken from another pad
    };
    const Case cases[] = {
        {"four hits of one pad all ring", {0, 0, 0, 0}, {4, 0, 0, 0, 0, 0}, 0},
        {"a fifth hit replaces the pad's own oldest, with streams free",
         {0, 0, 0, 0, 0},
         {4, 0, 0, 0, 0, 0},
         0},
        {"a roll of forty on one pad leaves the others alone",
         [] {
             std::vector<int> h = {1, 2};
             for (int i = 0; i < 40; ++i) h.push_back(0);
             return h;
         }(),
         {4, 1, 1, 0, 0, 0},
         0},
        {"four full pads: a fifth pad takes the oldest stream of all",
         {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4},
         {3, 4, 4, 4, 1, 0},
         1},
        {"four full pads: a full pad struck again takes its own, not another's",
         {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 3},
         {4, 4, 4, 4, 0, 0},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = audio->Stats();
        for (int pad : c.hits) {
            ASSERT_GT(pool->Play(pads[pad], 1.0f, -1.0f, 1, -1, 1.0f), 0);
            audio->RenderFrames(128);
        }
        float expected = 0.0f;
        int held = 0;
        for (int k = 0; k < 6; ++k) {
            expected += static_cast<float>(c.streamsHeld[k]) * Level(k);
            held += c.streamsHeld[k];
        }
        EXPECT_EQ(SettledLevel(), expected);
        EXPECT_EQ(pool->PlayingStreams(), held);
        EXPECT_EQ(audio->Stats().poolStreamsStolen - before.poolStreamsStolen,
                  static_cast<uint64_t>(c.stolen));
        for (int32_t pad : pads) pool->Choke(pad, 0.0f);
        EXPECT_EQ(SettledLevel(), 0.0f);
    }
}

TEST_F(DrumVoicesTest, TheVoiceLimitIsKeptWithinThePool) {
    const struct { int asked, kept; } cases[] = {{0, 1}, {1, 1}, {4, 4}, {16, 16}, {100, Streams}};
    for (const auto& c : cases) {
        pool->SetVoicesPerSample(c.asked);
        EXPECT_EQ(pool->VoicesPerSample(), c.kept) << c.asked;
    }
}

// A crash left to ring under a snare roll of one hit every frame at 60 frames a second: the sound with
// the crash, minus the same roll alone, is the crash itself all the way through. Before the pool knew
// its pads, the sixteenth snare took the crash's stream after 0.27 s.
TEST(DrumVoicesRollTest, ACrashRingsOnUnderASixtyPerSecondSnareRoll) {
    const size_t crashFrames = 3 * Rate;
    std::vector<float> crash = Noise(crashFrames, 0.2f, 7);
    // Decaying, and kept on the 16-bit grid, so that the clip holds it exactly.
    for (size_t i = 0; i < crashFrames; ++i)
        crash[i] = std::nearbyint(crash[i] * std::exp(-static_cast<float>(i) / Rate) * 32768.0f) / 32768.0f;
    WriteFloatClip("drumvoices/crash.wav", crash);
    WriteFloatClip("drumvoices/snare.wav", Noise(Rate / 4, 0.1f, 9));

    const int rollHits = 120;  // two seconds
    const int framesPerHit = Rate / 60;
    auto run = [&](bool withCrash) {
        auto audio = MakeHeadless();
        SamplePool* pool = audio->MakePool(Streams);
        const int32_t crashId = pool->Load("drumvoices/crash.wav", false);
        const int32_t snareId = pool->Load("drumvoices/snare.wav", false);
        if (withCrash) {
            EXPECT_GT(pool->Play(crashId, 1.0f, -1.0f, 1, 0, 1.0f), 0);
        }
        for (int i = 0; i < rollHits; ++i) {
            EXPECT_GT(pool->Play(snareId, 1.0f, -1.0f, 1, 0, 1.0f), 0);
            audio->RenderFrames(framesPerHit);
        }
        return Channel(audio->Captured(), 0);
    };
    const auto both = run(true);
    const auto rollOnly = run(false);
    ASSERT_EQ(both.size(), rollOnly.size());
    ASSERT_EQ(both.size(), static_cast<size_t>(rollHits * framesPerHit));

    // Checked in quarter-second windows: the tail at the end of the roll as much as its start.
    for (size_t start = 0; start + Rate / 4 <= both.size(); start += Rate / 4) {
        double error = 0, energy = 0;
        for (size_t i = start; i < start + Rate / 4; ++i) {
            const double heard = static_cast<double>(both[i]) - rollOnly[i];
            error += (heard - crash[i]) * (heard - crash[i]);
            energy += static_cast<double>(crash[i]) * crash[i];
        }
        EXPECT_LT(std::sqrt(error / energy), 1e-4)
            << "window at " << static_cast<double>(start) / Rate << " s";
        EXPECT_GT(energy, 0.0);
    }
}

// A cymbal grabbed while it rings loud: the choke fades it over its time with no step between two
// samples larger than the fade's own slope (a cut would step by the whole level), then it is silent.
TEST(DrumVoicesChokeTest, AChokedCymbalFadesWithoutAClick) {
    auto audio = MakeHeadless();
    SamplePool* pool = audio->MakePool(Streams);
    WriteFloatClip("drumvoices/loud.wav", std::vector<float>(4800, 0.5f));
    const int32_t cymbal = pool->Load("drumvoices/loud.wav", false);
    WriteFloatClip("drumvoices/other.wav", std::vector<float>(480, 0.25f));
    const int32_t other = pool->Load("drumvoices/other.wav", false);
    for (int i = 0; i < 3; ++i) ASSERT_GT(pool->Play(cymbal, 0.5f, -1.0f, 1, -1, 1.0f), 0);
    audio->RenderFrames(1024);
    EXPECT_EQ(pool->Choke(other, 0.05f), 0);  // nothing of it rings
    audio->ClearCaptured();
    EXPECT_EQ(pool->Choke(cymbal, 0.05f), 3);
    audio->RenderFrames(Rate / 10);
    const auto left = Channel(audio->Captured(), 0);
    ASSERT_NEAR(left.front(), 0.75f, 0.01f);
    const float slope = 0.75f / (0.05f * Rate);
    float largestStep = 0.0f;
    for (size_t i = 1; i < left.size(); ++i)
        largestStep = std::max(largestStep, std::fabs(left[i] - left[i - 1]));
    EXPECT_LT(largestStep, 2 * slope);
    // Still fading halfway through the fade, silent once it is over.
    EXPECT_NEAR(left[Rate / 40], 0.375f, 0.02f);
    for (size_t i = Rate / 20 + 64; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f) << i;
    EXPECT_EQ(pool->PlayingStreams(), 0);
    EXPECT_EQ(audio->Stats().voicesCut, 0u);
}

// The one-shot bus keeps a group's voices apart the same way: a group beyond its limit fades out its own
// oldest voice in 5 ms, another group's voice rings on, and stopping a group fades out only its voices.
// Long constant clips at a power of two per group, so the level says how many voices each holds.
TEST(DrumVoicesOneShotTest, AGroupsOwnOldestOneShotMakesWayAndAStopFadesOnlyItsGroup) {
    auto audio = MakeHeadless();
    const float snareLevel = std::ldexp(1.0f, -8), crashLevel = std::ldexp(1.0f, -4);
    WriteFloatClip("drumvoices/snare.wav", std::vector<float>(Rate, snareLevel));
    WriteFloatClip("drumvoices/crash.wav", std::vector<float>(Rate, crashLevel));
    auto snareClip = audio->LoadClip("drumvoices/snare.wav");
    auto crashClip = audio->LoadClip("drumvoices/crash.wav");
    ASSERT_TRUE(snareClip && crashClip);
    const int snare = 0, crash = 0;  // two instruments, named by two addresses
    auto level = [&] {
        audio->RenderFrames(512);  // past every 5 ms fade
        audio->ClearCaptured();
        audio->RenderFrames(128);
        return audio->Captured()[2 * 64];
    };
    audio->PlayOneShot(crashClip, 1.0f, &crash);
    for (int hit = 0; hit < 7; ++hit) {
        audio->PlayOneShot(snareClip, 1.0f, &snare);
        audio->RenderFrames(64);
    }
    EXPECT_FLOAT_EQ(level(), crashLevel + 4 * snareLevel) << "four snare voices and the crash";
    EXPECT_EQ(audio->RingingOneShots(&snare), AudioEngine::OneShotVoicesPerGroup);
    EXPECT_EQ(audio->Stats().oneShotOwnVoicesReplaced, 3u);
    EXPECT_EQ(audio->ActiveVoices(), 5);

    // A voice without a group is never taken for a group's play.
    audio->PlayOneShot(snareClip, 1.0f);
    audio->PlayOneShot(snareClip, 1.0f, &snare);
    EXPECT_FLOAT_EQ(level(), crashLevel + 5 * snareLevel);

    EXPECT_EQ(audio->StopOneShots(&crash, 0.05f), 1);
    EXPECT_EQ(audio->StopOneShots(&crash, 0.05f), 0) << "nothing left to stop";
    // 50 ms is 2,400 frames: halfway through, the crash is still fading.
    audio->ClearCaptured();
    audio->RenderFrames(1200);
    const float halfway = audio->Captured()[2 * 1199];
    EXPECT_GT(halfway, 5 * snareLevel + 0.3f * crashLevel);
    EXPECT_LT(halfway, 5 * snareLevel + 0.7f * crashLevel);
    audio->RenderFrames(1200);
    EXPECT_FLOAT_EQ(level(), 5 * snareLevel) << "the crash has gone, the snares ring on";
    EXPECT_EQ(audio->Stats().oneShotsChoked, 1u);
    EXPECT_EQ(audio->Stats().voicesCut, 0u);
}

}  // namespace
}  // namespace engine::audiotest
