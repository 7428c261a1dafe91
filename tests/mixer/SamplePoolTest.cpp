// The sample pool's policies: which stream makes way when all are busy, how stopped and stolen streams
// fade, what a released pool still does, loading from both folders and the completion callback.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/base/Log.h"
#include "platform/mixer/AudioEngine.h"
#include "tests/support/TestAudio.h"
#include "tests/support/WavFixture.h"

namespace engine::audiotest {
namespace {

// Drives a sample pool inside a headless engine and judges it by the rendered output, the returned
// ids and the engine's counters. The fixture loads seventeen constant clips; a test then plays,
// stops or replaces streams, renders some frames and reads the captured stereo samples back. A
// change can only be heard once frames have been rendered, so a render stands between an action
// and the check of its sound. Clearing the capture first makes sample 0 the first one after the
// action.
constexpr int Streams = 16;
// 10 ms at 48 kHz. The samples are constant, so the seam of the loop leaves no mark on the level.
constexpr size_t DcFrames = 480;

class SamplePoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        audio = MakeHeadless();
        pool = audio->MakePool(Streams);
        // Seventeen looping constant clips, each with its own power of two, so the output level says
        // exactly which streams are sounding.
        for (int k = 0; k <= Streams; ++k) {
            const std::string path = "pool/dc" + std::to_string(k) + ".wav";
            WriteFloatClip(path, std::vector<float>(DcFrames, Level(k)));
            // Index k links the three: ids[k] plays the clip whose level is Level(k).
            ids.push_back(pool->Load(path, false));
            ASSERT_GT(ids.back(), 0);
        }
    }

    // Gives 1/64 for clip 0 down to 2^-22 for clip 16. A sum of these spans at most 17 binary
    // digits, within a float's 24, so it is exact and can be compared with EXPECT_EQ, and two
    // different sets of clips never add up to the same level.
    static float Level(int k) { return std::ldexp(1.0f, -(k + 6)); }

    // The left level once every fade has finished.
    float SettledLevel() {
        // 256 frames last over 5 ms, longer than the 2 ms in which a stopped or stolen stream must
        // fall silent.
        audio->RenderFrames(256);
        audio->ClearCaptured();
        audio->RenderFrames(128);
        // Left and right samples alternate, so this is the left one of frame 64, in the middle of
        // the block.
        return audio->Captured()[2 * 64];
    }

    float LevelOf(std::initializer_list<int> sounding) {
        float sum = 0.0f;
        for (int k : sounding) sum += Level(k);
        return sum;
    }

    std::unique_ptr<AudioEngine> audio;
    SamplePool* pool = nullptr;
    std::vector<int32_t> ids;
};

// Each stream plays a sample of its own, so no sample takes over its own older stream and the
// choice rests on priority and age alone. With priorities 2 except for 1 at indices 4 and 7, a new
// play at 9 takes index 4, the older of the two lowest.
TEST_F(SamplePoolTest, SeventeenthPlayStealsAsPrioritiesAllow) {
    struct Case {
        const char* name;
        std::vector<int> priorities;  // of the sixteen playing streams, in start order
        int newPriority;
        int stolen;  // index of the stream that makes way, or -1 when refused
    };
    const Case cases[] = {
        {"equal priorities: the oldest goes", std::vector<int>(Streams, 1), 1, 0},
        {"the oldest of the lowest goes",
         [] {
             std::vector<int> p(Streams, 1);
             p[0] = 5;
             return p;
         }(),
         1, 1},
        {"a newer lower-priority stream goes first",
         [] {
             std::vector<int> p(Streams, 3);
             p[9] = 2;
             return p;
         }(),
         3, 9},
        {"a higher new play takes the lowest",
         [] {
             std::vector<int> p(Streams, 2);
             p[4] = 1;
             p[7] = 1;
             return p;
         }(),
         9, 4},
        {"a lower new play is refused", std::vector<int>(Streams, 5), 1, -1},
        {"never a higher stream for a lower play",
         [] {
             std::vector<int> p(Streams, 4);
             p[3] = 3;
             return p;
         }(),
         2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<int32_t> streams;
        // The start order makes index 0 the oldest, and the endless loop (-1) keeps all sixteen
        // busy until the extra play arrives.
        for (int k = 0; k < Streams; ++k)
            streams.push_back(pool->Play(ids[k], 1.0f, -1.0f, c.priorities[k], -1, 1.0f));
        for (int32_t s : streams) ASSERT_GT(s, 0);
        audio->RenderFrames(128);
        // The counters run on from case to case, so only the difference across the extra play
        // counts.
        const auto before = audio->Stats();
        const int32_t extra = pool->Play(ids[Streams], 1.0f, -1.0f, c.newPriority, -1, 1.0f);
        const auto after = audio->Stats();
        float expected = 0.0f;
        for (int k = 0; k < Streams; ++k)
            if (k != c.stolen) expected += Level(k);
        if (c.stolen < 0) {
            EXPECT_EQ(extra, 0);
            EXPECT_EQ(after.poolPlaysRefused, before.poolPlaysRefused + 1);
        } else {
            EXPECT_GT(extra, 0);
            expected += Level(Streams);
            EXPECT_EQ(after.poolStreamsStolen, before.poolStreamsStolen + 1);
        }
        // When the oldest is stolen, clips 1 to 16 sound: 2^-7 + ... + 2^-22 = 2^-6 - 2^-22. A
        // refused play leaves clips 0 to 15: 2^-5 - 2^-21. Another victim would give another sum.
        EXPECT_EQ(SettledLevel(), expected);
        EXPECT_EQ(pool->PlayingStreams(), Streams);
        // The next case uses the same pool and needs it empty. The list still holds the stolen
        // stream's id, and extra is 0 after a refusal, so Stop must accept both.
        for (int32_t s : streams) pool->Stop(s);
        pool->Stop(extra);
        EXPECT_EQ(SettledLevel(), 0.0f);
    }
}

TEST_F(SamplePoolTest, StoppedAndStolenStreamsFadeWithinTwoMilliseconds) {
    for (const bool steal : {false, true}) {
        SCOPED_TRACE(steal ? "stolen" : "stopped");
        // With a single stream, the second play has no free one to use and must steal.
        SamplePool* small = audio->MakePool(1);
        WriteFloatClip("pool/half.wav", std::vector<float>(DcFrames, 0.5f));
        const int32_t half = small->Load("pool/half.wav", false);
        const int32_t stream = small->Play(half, 1.0f, -1.0f, 1, -1, 1.0f);
        audio->RenderFrames(128);
        audio->ClearCaptured();
        if (steal) {
            // The thief is silent, so what is heard after the steal is only the fade of the old
            // stream.
            WriteFloatClip("pool/silent.wav", std::vector<float>(DcFrames, 0.0f));
            ASSERT_GT(small->Play(small->Load("pool/silent.wav", false), 1.0f, -1.0f, 1, 0, 1.0f), 0);
        } else {
            small->Stop(stream);
        }
        audio->RenderFrames(256);
        const auto left = Channel(audio->Captured(), 0);
        // A ramp down, no step larger than a ramp of 1 ms would take, silent after 2 ms (96 frames).
        float previous = 0.5f;
        // From 0.5, steps of at most 0.5 / 48 need at least 48 frames to reach zero, so the ramp
        // has to last between about 1 ms and 2 ms.
        for (size_t i = 0; i < 96; ++i) {
            ASSERT_LE(left[i], previous) << "frame " << i;
            ASSERT_LE(previous - left[i], 0.5f / 48.0f) << "frame " << i;
            previous = left[i];
        }
        EXPECT_GT(left[10], 0.0f);  // It fades rather than stopping dead.
        for (size_t i = 96; i < left.size(); ++i) ASSERT_EQ(left[i], 0.0f) << "frame " << i;
    }
}

// The ramp has to begin in the first frame after the change but move less than a tenth there. It
// is still above the new level at frame 40 and has reached it exactly by frame 200.
TEST_F(SamplePoolTest, VolumeChangesAreRamped) {
    const int32_t stream = pool->Play(ids[0], 1.0f, -1.0f, 1, -1, 1.0f);
    audio->RenderFrames(128);
    audio->ClearCaptured();
    pool->SetVolume(stream, 0.5f, -1.0f);
    audio->RenderFrames(256);
    const auto left = Channel(audio->Captured(), 0);
    EXPECT_LT(left[0], Level(0));
    EXPECT_GT(left[0], 0.9f * Level(0));
    EXPECT_GT(left[40], 0.5f * Level(0));
    EXPECT_EQ(left[200], 0.5f * Level(0));
}

// The pool object is still called after Release, so it has to stay valid and answer with 0 instead
// of going away.
TEST_F(SamplePoolTest, ReleasedPoolPlaysNothingAndRefusesItsIds) {
    const int32_t stream = pool->Play(ids[0], 1.0f, -1.0f, 1, -1, 1.0f);
    audio->RenderFrames(128);
    pool->Release();
    EXPECT_TRUE(pool->Released());
    EXPECT_EQ(pool->Play(ids[1], 1.0f, -1.0f, 1, 0, 1.0f), 0);
    EXPECT_EQ(SettledLevel(), 0.0f);
    EXPECT_EQ(audio->ActiveVoices(), 0);
    pool->Stop(stream);  // harmless
    {
        LogCapture log;
        EXPECT_EQ(pool->Load("pool/dc0.wav", false), 0);
        EXPECT_TRUE(log.Contains("pool/dc0.wav", LogLevel::Error));
    }
    // A new pool knows nothing of the old one's sample ids.
    SamplePool* next = audio->MakePool(Streams);
    EXPECT_EQ(next->Play(ids[0], 1.0f, -1.0f, 1, 0, 1.0f), 0);
    const int32_t fresh = next->Load("pool/dc0.wav", false);
    EXPECT_GT(fresh, 0);
    // Ids are not used again by a later pool, so a stale one cannot play a different sample by
    // accident.
    EXPECT_NE(fresh, ids[0]);
    EXPECT_GT(next->Play(fresh, 1.0f, -1.0f, 1, 0, 1.0f), 0);
    // One refusal came from the released pool and one from the new pool given the old id; the
    // counter belongs to the engine and outlives both.
    EXPECT_EQ(audio->Stats().poolPlaysRefused, 2u);
}

TEST_F(SamplePoolTest, MakingAnotherPoolReleasesThePrevious) {
    ASSERT_GT(pool->Play(ids[0], 1.0f, -1.0f, 1, -1, 1.0f), 0);
    audio->RenderFrames(128);
    SamplePool* next = audio->MakePool(8);
    // The old pointer is read after its replacement was made, so the engine must keep a replaced
    // pool's object alive.
    EXPECT_TRUE(pool->Released());
    EXPECT_EQ(audio->Pool(), next);
    EXPECT_EQ(next->MaxStreamCount(), 8);
    EXPECT_EQ(SettledLevel(), 0.0f);
}

TEST_F(SamplePoolTest, PoolAndClipsShareOneDecodedCopy) {
    auto clip = audio->LoadClip("pool/dc3.wav");
    ASSERT_NE(clip, nullptr);
    // This compares the clip objects, not their samples: loading the same file twice must give the
    // same clip. The "./" below checks that the path is normalised before the lookup.
    EXPECT_EQ(pool->Sample(ids[3]), clip);
    EXPECT_EQ(audio->LoadClip("pool/./dc3.wav"), clip);
}

TEST_F(SamplePoolTest, LoadsFromTheUserDataFolderAndCallsBackOnUpdate) {
    const auto data = ScratchFolder() / "xdg";
    ASSERT_EQ(setenv("XDG_DATA_HOME", data.c_str(), 1), 0);
    WriteFile("xdg/pulvano/mine.wav", MakeWav({3, 1, 48000, 32, false}, std::vector<float>(64, 0.25f)));
    std::vector<int32_t> called;
    const int32_t id = pool->Load("mine.wav", true, [&](int32_t loaded) { called.push_back(loaded); });
    ASSERT_GT(id, 0);
    // Load returns the id before the callback runs. The callback waits for Update and runs once,
    // so the second Update adds nothing.
    EXPECT_TRUE(called.empty());
    audio->Update();
    EXPECT_EQ(called, std::vector<int32_t>{id});
    audio->Update();
    EXPECT_EQ(called.size(), 1u);
    // The same name is not found among the assets.
    LogCapture log;
    EXPECT_EQ(pool->Load("mine.wav", false), 0);
    EXPECT_TRUE(log.Contains("mine.wav", LogLevel::Error));
}

TEST_F(SamplePoolTest, PathsOutsideTheirFolderAreRefused) {
    // The last path starts inside a real folder: the first ".." only returns to the root, the
    // second leaves it. Looking at the start of the path alone would miss that.
    for (const char* path : {"../outside.wav", "/etc/passwd", "", "pool/../../x.wav"}) {
        for (const bool persistent : {false, true}) {
            LogCapture log;
            EXPECT_EQ(pool->Load(path, persistent), 0) << path;
            // Built piece by piece: "\"" + std::string(...) draws a false -Wrestrict from GCC 12.
            std::string quoted = "\"";
            quoted += path;
            quoted += '"';
            EXPECT_TRUE(log.Contains(quoted, LogLevel::Error)) << path;
        }
    }
    LogCapture log;
    EXPECT_EQ(audio->LoadClip("../outside.wav"), nullptr);
    EXPECT_TRUE(log.Contains("../outside.wav", LogLevel::Error));
}

TEST_F(SamplePoolTest, UnknownIdsAreRefused) {
    for (int32_t id : {0, -1, 12345}) EXPECT_EQ(pool->Play(id, 1.0f, -1.0f, 1, 0, 1.0f), 0) << id;
    EXPECT_EQ(audio->Stats().poolPlaysRefused, 3u);
    // Refused plays are recorded too, so the last id in the loop is the one found here.
    EXPECT_EQ(audio->Stats().lastPoolPlay.sampleId, 12345);
}

}  // namespace
}  // namespace engine::audiotest
