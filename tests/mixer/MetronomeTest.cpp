// The metronome and the placed plays, on the audio clock: the mixer driven directly, block by block, as a
// device would drive it, and every click found in what it mixed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/mixer/AudioClip.h"
#include "platform/mixer/MixKernels.h"
#include "platform/mixer/Mixer.h"
#include "tests/support/ClickCommand.h"

namespace engine::audiotest {
namespace {

constexpr int Rate = 48000;
constexpr int Block = 128;

struct Onset {
    int64_t frame;
    float peak;  // the first sample's size: the accent is louder
};

class ClickRig {
public:
    ClickRig() : mixer(Rate, Mixer::Limits{}, commands, events, Mixer::Timing{false, Block, Block}) {}

    void Metronome(bool on, int bpm, int beats, float level, bool restart, uint32_t tag = 0) {
        AudioCommand c;
        c.type = AudioCommandType::SetMetronome;
        c.enabled = on;
        c.id = static_cast<uint32_t>(bpm);
        c.slot = beats;
        c.left = level;
        c.generation = restart ? 1 : 0;
        c.tag = tag;
        ASSERT_TRUE(commands.TryPush(c));
    }

    // Mixes `frames` frames in device blocks of `block`, noting every sound that starts after silence
    // (a click lasts 30 ms, far less than the shortest beat, so silence always comes between two).
    void Render(int64_t frames, int block = Block) {
        std::vector<float> out(static_cast<size_t>(block) * 2);
        while (frames > 0) {
            const int n = static_cast<int>(std::min<int64_t>(frames, block));
            mixer.Render(out.data(), n);
            for (int i = 0; i < n; ++i) {
                const float s = out[2 * static_cast<size_t>(i)];
                if (s != 0.0f && silent >= 64) onsets.push_back({rendered + i, s});
                silent = s == 0.0f ? silent + 1 : 0;
            }
            rendered += n;
            frames -= n;
        }
    }

    SpscQueue<AudioCommand> commands{256};
    SpscQueue<AudioEvent> events{1024};
    Mixer mixer;
    std::vector<Onset> onsets;
    int64_t rendered = 0;
    int64_t silent = 1 << 20;
};

TEST(Metronome, TenMinutesAt120BpmEveryClickOnItsSample) {
    ClickRig rig;
    rig.Metronome(true, 120, 4, 0.7f, true);
    // Ten minutes and a little, so beat 1,200 itself is heard; device blocks of an odd size, so beat
    // places fall anywhere inside a block.
    rig.Render(int64_t{10} * 60 * Rate + 100, 117);
    ASSERT_EQ(rig.onsets.size(), 1201u);
    for (size_t k = 0; k < rig.onsets.size(); ++k) {
        ASSERT_EQ(rig.onsets[k].frame, static_cast<int64_t>(k) * 24000) << "beat " << k;
        const bool accent = k % 4 == 0;
        EXPECT_EQ(rig.onsets[k].peak > 0.5f, accent) << "beat " << k;
    }
}

TEST(Metronome, TempiThatDoNotDivideTheRateNeverDrift) {
    for (int bpm : {40, 77, 97, 139, 240}) {
        ClickRig rig;
        rig.Metronome(true, bpm, 3, 1.0f, true);
        rig.Render(int64_t{3} * 60 * Rate);
        ASSERT_EQ(rig.onsets.size(), static_cast<size_t>(3 * bpm)) << bpm << " BPM";
        for (size_t k = 0; k < rig.onsets.size(); ++k)
            ASSERT_EQ(rig.onsets[k].frame, static_cast<int64_t>(k) * 60 * Rate / bpm)
                << bpm << " BPM beat " << k;
    }
}

TEST(Metronome, ATempoChangeKeepsTheNextBeatAndItsPlaceInTheBar) {
    ClickRig rig;
    rig.Metronome(true, 120, 4, 0.7f, true);
    rig.Render(30000);  // beats 0 and 1 at 0 and 24000; beat 2 is due at 48000
    rig.Metronome(true, 60, 4, 0.7f, false);
    rig.Render(48000 + 48000 * 2 + 10);
    ASSERT_EQ(rig.onsets.size(), 5u);
    const int64_t expected[] = {0, 24000, 48000, 96000, 144000};
    for (size_t k = 0; k < 5; ++k) EXPECT_EQ(rig.onsets[k].frame, expected[k]);
    // Beat 4 (the fifth) opens the next bar.
    EXPECT_GT(rig.onsets[4].peak, 0.5f);
    EXPECT_LT(rig.onsets[3].peak, 0.5f);
}

TEST(Metronome, ARestartBeginsABarWithTheNextBlockAndReportsIt) {
    ClickRig rig;
    rig.Metronome(true, 100, 3, 0.7f, true);
    rig.Render(Block * 100);
    rig.Metronome(true, 100, 3, 0.7f, true, 42);
    rig.Render(Rate * 2);
    VoicePlacement placed;
    ASSERT_TRUE(rig.mixer.PopPlacement(placed));
    EXPECT_EQ(placed.tag, 42u);
    EXPECT_EQ(placed.frame, Block * 100);
    ASSERT_GE(rig.onsets.size(), 3u);
    const auto restarted = std::find_if(rig.onsets.begin(), rig.onsets.end(),
                                        [&](const Onset& o) { return o.frame == Block * 100; });
    ASSERT_NE(restarted, rig.onsets.end());
    EXPECT_GT(restarted->peak, 0.5f);
    EXPECT_EQ((restarted + 1)->frame, Block * 100 + 28800);
}

TEST(Metronome, OffStopsTheClicksAndLevelScalesThem) {
    ClickRig rig;
    rig.Metronome(true, 120, 4, 0.25f, true);
    rig.Render(30000);
    rig.Metronome(false, 120, 4, 0.25f, false);
    rig.Render(Rate * 2);
    ASSERT_EQ(rig.onsets.size(), 2u);
    EXPECT_NEAR(rig.onsets[0].peak, 0.25f * 0.8f, 1e-5f);
}

TEST(PlacedPlays, AFrameAheadStartsExactlyThereAndTaggedPlaysReportTheirFrame) {
    ClickRig rig;
    const int64_t places[] = {1000, 5 * Block, 24000 + 3};
    uint32_t tag = 1;
    for (int64_t at : places) {
        AudioCommand c = audiotest::ClickCommand(AudioCommandType::PlayStream);
        c.slot = static_cast<int32_t>(tag);
        c.id = tag;
        c.atFrame = at;
        c.tag = 100 + tag++;
        ASSERT_TRUE(rig.commands.TryPush(c));
    }
    // A play without a place, tagged: it starts with the block and says so.
    AudioCommand now = audiotest::ClickCommand(AudioCommandType::PlayOneShot);
    now.tag = 7;
    rig.Render(Block * 3);
    ASSERT_TRUE(rig.commands.TryPush(now));
    rig.Render(Rate);
    std::vector<int64_t> heard;
    for (const Onset& o : rig.onsets) heard.push_back(o.frame);
    EXPECT_EQ(heard, (std::vector<int64_t>{Block * 3, 5 * Block, 1000, 24003}));
    std::vector<std::pair<uint32_t, int64_t>> reported;
    VoicePlacement p;
    while (rig.mixer.PopPlacement(p)) reported.emplace_back(p.tag, p.frame);
    EXPECT_EQ(reported, (std::vector<std::pair<uint32_t, int64_t>>{
                            {101, 1000}, {102, 5 * Block}, {103, 24003}, {7, Block * 3}}));
    EXPECT_EQ(rig.mixer.FramesMixed(), Block * 3 + Rate);
}

}  // namespace
}  // namespace engine::audiotest
