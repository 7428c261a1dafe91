// How a pad's layers answer strikes: the hardest layer alone at full strength, softer layers for softer
// strikes in order, a crossfade zone whose upper share rises with velocity, and no two successive strikes
// at one velocity on the same recording, with takes of their own or with neighbouring layers.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kits/PadLayers.h"

namespace {

// A strike far away in velocity: the next strike starts its alternation afresh.
void Reset(PadLayers& layers, int velocity) {
    (void)layers.Choose(velocity > 64 ? 1 : 127);
}

TEST(PadLayersTest, FullStrengthIsTheHardestLayerAndSofterStrikesTakeSofterLayers) {
    for (std::size_t count : {2u, 3u, 4u}) {
        SCOPED_TRACE(count);
        PadLayers layers(std::vector<std::size_t>(count, 1));
        Reset(layers, 127);
        EXPECT_EQ(layers.Choose(127).layer, count - 1);
        Reset(layers, 1);
        EXPECT_EQ(layers.Choose(1).layer, 0u);
        std::size_t previous = 0;
        for (int v = 1; v <= 127; ++v) {
            Reset(layers, v);
            const std::size_t layer = layers.Choose(v).layer;
            // Within a crossfade zone either neighbour may sound, never one further off.
            EXPECT_GE(layer + 1, previous) << v;
            EXPECT_LT(layer, count);
            previous = std::max(previous, layer);
        }
        EXPECT_EQ(previous, count - 1);
    }
}

TEST(PadLayersTest, TheUpperLayersShareRisesAcrossACrossfadeZone) {
    PadLayers layers({1, 1});  // one zone, around velocity 64
    int previousShare = -1;
    for (int v : {52, 58, 64, 70, 76}) {
        int upper = 0;
        for (int i = 0; i < 200; ++i) {
            Reset(layers, v);
            upper += layers.Choose(v).layer == 1 ? 1 : 0;
        }
        // The share rises linearly across the zone, from none at its lower edge to all at its upper one.
        const double place = (v - 1) / 126.0;
        const double expected =
            std::clamp((place - (0.5 - PadLayers::kZone)) / (2 * PadLayers::kZone), 0.0, 1.0);
        EXPECT_NEAR(upper / 200.0, expected, 0.05) << v;
        EXPECT_GT(upper, previousShare) << v;
        previousShare = upper;
    }
}

TEST(PadLayersTest, NoTwoSuccessiveStrikesAtOneVelocitySoundTheSameRecording) {
    const struct {
        const char* name;
        std::vector<std::size_t> takes;
    } cases[] = {
        {"two layers", {1, 1}},
        {"four layers", {1, 1, 1, 1}},
        {"takes of their own", {3, 2}},
        {"one layer with takes", {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PadLayers layers(c.takes);
        for (int v = 1; v <= 127; v += 3) {
            Reset(layers, v);
            PadLayers::Voice before = layers.Choose(v);
            for (int i = 0; i < 8; ++i) {
                // Velocities a little apart count as one.
                const PadLayers::Voice now = layers.Choose(v + (i % 2));
                EXPECT_FALSE(now.layer == before.layer && now.take == before.take) << "velocity " << v;
                EXPECT_LT(now.layer, c.takes.size());
                EXPECT_LT(now.take, c.takes[now.layer]);
                before = now;
            }
        }
    }
}

TEST(PadLayersTest, ASingleRecordingIsAllThereIsAndNothingIsLayered) {
    PadLayers one({1});
    for (int v : {1, 64, 127, 127}) {
        const PadLayers::Voice voice = one.Choose(v);
        EXPECT_EQ(voice.layer, 0u);
        EXPECT_EQ(voice.take, 0u);
    }
    PadSound sound;
    sound.samples = {{5}};
    EXPECT_FALSE(sound.Layered());
    sound.samples = {{5}, {6}};
    EXPECT_TRUE(sound.Layered());
    sound.samples = {{5}, {0}};  // a layer that could not be loaded
    EXPECT_FALSE(sound.Layered());
}

}  // namespace
