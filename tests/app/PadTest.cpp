// Pads on the real main scene as touches and the mouse strike them: which picture each shows and which
// path its sound takes (the one-shot source or the low-latency pool), for touches with lag
// optimisation on and off, clicks, hovering, drags and slides from pad to pad.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "AppTestSupport.h"
#include "core/Globals.h"
#include "platform/mixer/SamplePool.h"
#include "platform/runtime/EngineOptions.h"

namespace {

const std::string kRock = "Main/Rockset/";

enum class Do { TouchDown, TouchMove, TouchUp, SecondTouchDown, MouseMove, MouseDown, MouseUp, LagOff };

struct Action {
    Do what;
    const char* pad = nullptr;  // a rock pad; the action happens at its centre
};

struct PadCase {
    const char* name;
    bool lagOpt;
    std::vector<Action> actions;
    std::vector<const char*> hit;     // pads showing their hit picture at the end
    std::vector<const char*> normal;  // pads showing their normal picture at the end
    int oneShots;
    int poolPlays;
    const char* lastSample;  // the file of the last pool play, if any
};

// Failures name the case.
void PrintTo(const PadCase& c, std::ostream* os) {
    *os << c.name;
}

class PadTest : public apptest::AppTest, public ::testing::WithParamInterface<PadCase> {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Store({apptest::RecommendationAcknowledged()});
        StartApp();
        Step();
    }

    std::string NormalOf(const std::string& pad) { return "Art/Rock/" + Picture(pad) + "_normal.svg"; }
    std::string HitOf(const std::string& pad) { return "Art/Rock/" + Picture(pad) + "_hit.svg"; }
    // Both rock snares show the first snare's pictures.
    static std::string Picture(const std::string& pad) { return pad == "snare2" ? "snare1" : pad; }
};

TEST_P(PadTest, ShowsAndSoundsAsThePointerSays) {
    const PadCase& c = GetParam();
    Globals::LagOpt = c.lagOpt;
    const engine::AudioStats before = Stats();
    for (const Action& a : c.actions) {
        engine::Vec2 at = a.pad ? Centre(kRock + a.pad) : engine::Vec2{};
        switch (a.what) {
            case Do::TouchDown:
                TouchDown(1, at);
                break;
            case Do::TouchMove:
                TouchMove(1, at);
                break;
            case Do::TouchUp:
                TouchUp(1, at);
                break;
            case Do::SecondTouchDown:
                TouchDown(2, at);
                break;
            case Do::MouseMove:
                MouseMove(at);
                break;
            case Do::MouseDown:
                MouseDown(at);
                break;
            case Do::MouseUp:
                MouseUp(at);
                break;
            case Do::LagOff:
                Globals::LagOpt = false;
                break;
        }
    }
    for (const char* pad : c.hit) EXPECT_EQ(SpriteOf(kRock + pad), HitOf(pad)) << pad;
    for (const char* pad : c.normal) EXPECT_EQ(SpriteOf(kRock + pad), NormalOf(pad)) << pad;

    const engine::AudioStats after = Stats();
    EXPECT_EQ(after.oneShotsStarted - before.oneShotsStarted, static_cast<uint64_t>(c.oneShots));
    EXPECT_EQ(after.poolPlaysAccepted - before.poolPlaysAccepted, static_cast<uint64_t>(c.poolPlays));
    EXPECT_EQ(after.poolPlaysRefused, before.poolPlaysRefused);
    if (c.poolPlays > 0) {
        const engine::PoolPlayRecord& p = after.lastPoolPlay;
        EXPECT_EQ(p.leftVolume, 1.0f);
        EXPECT_EQ(p.rightVolume, -1.0f);
        EXPECT_EQ(p.priority, 1);
        EXPECT_EQ(p.loop, 0);
        EXPECT_EQ(p.rate, 1.0f);
        EXPECT_GT(p.streamId, 0);
        auto sample = Audio().Pool()->Sample(p.sampleId);
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->Name(), c.lastSample);
    }
}

// clang-format off
const PadCase kPadCases[] = {
    {"TouchWithLagOnPlaysOnePoolStream", true, {{Do::TouchDown, "snare1"}}, {"snare1"}, {}, 0, 1,
     "Audio/Rock/rock_snare1.wav"},
    {"TouchWithLagOffPlaysOneOneShot", false, {{Do::TouchDown, "snare1"}}, {"snare1"}, {}, 1, 0, nullptr},
    {"LiftedTouchRestoresThePadAndSoundsNoMore", true, {{Do::TouchDown, "ride"}, {Do::TouchUp, "ride"}}, {},
     {"ride"}, 0, 1, "Audio/Rock/rock_ride.wav"},
    {"MouseClickWithLagOnUsesTheOneShotSource", true, {{Do::MouseMove, "crash1"}, {Do::MouseDown, "crash1"}},
     {"crash1"}, {}, 1, 0, nullptr},
    {"MouseReleaseRestoresThePad", true,
     {{Do::MouseMove, "crash1"}, {Do::MouseDown, "crash1"}, {Do::MouseUp, "crash1"}}, {}, {"crash1"}, 1, 0,
     nullptr},
    {"HoverWithoutAButtonDoesNothing", true, {{Do::MouseMove, "tom1"}, {Do::MouseMove, "snare1"}}, {},
     {"tom1", "snare1"}, 0, 0, nullptr},
    // The press sounds the first pad; entering the second with the button held sounds it once more.
    {"MouseDragFromPadToPad", true,
     {{Do::MouseMove, "tom1"}, {Do::MouseDown, "tom1"}, {Do::MouseMove, "tom2"}}, {"tom2"}, {"tom1"}, 2, 0,
     nullptr},
    {"TouchSlidFromPadToPad", true, {{Do::TouchDown, "hihat"}, {Do::TouchMove, "snare1"}}, {"snare1"},
     {"hihat"}, 0, 2, "Audio/Rock/rock_snare1.wav"},
    {"TwoFingersOnTwoPads", true, {{Do::TouchDown, "bassdrum"}, {Do::SecondTouchDown, "crash2"}},
     {"bassdrum", "crash2"}, {}, 0, 2, "Audio/Rock/rock_crash2.wav"},
    // Lag optimisation is read at every hit: switched off between two touches, the second is a one-shot.
    {"LagOptimisationIsReadAtEveryHit", true,
     {{Do::TouchDown, "china"}, {Do::TouchUp, "china"}, {Do::LagOff}, {Do::SecondTouchDown, "splash"}},
     {"splash"}, {"china"}, 1, 1, "Audio/Rock/rock_china.wav"},
    {"SecondSnareShowsTheFirstSnaresPicturesAndPlaysItsOwnSample", true, {{Do::TouchDown, "snare2"}},
     {"snare2"}, {"snare1"}, 0, 1, "Audio/Rock/rock_snare2.wav"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Pointers, PadTest, ::testing::ValuesIn(kPadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The one-shot path: what is heard is the pad's own clip, from the first sample of the next block.
class PadSoundTest : public apptest::AppTest {};

TEST_F(PadSoundTest, AClickOnTheSecondSnareIsHeardAsItsOwnClip) {
    Store({apptest::RecommendationAcknowledged()});
    StartApp();
    Step();
    for (int i = 0; i < 3; ++i) Step();  // nothing sounds yet
    // The capture is aligned with the mix, whose next block starts at the frames mixed so far (the capture
    // itself is that much minus the output's delay, still on its way out).
    const auto start = static_cast<size_t>(Audio().FramesMixed());
    MouseMove(Centre(kRock + "snare2"));
    MouseDown(Centre(kRock + "snare2"));
    Step();
    const std::vector<float>& mixed = Audio().Captured();
    ASSERT_GE(mixed.size() / 2, start + 512);
    auto own = Audio().LoadClip("Audio/Rock/rock_snare2.wav");
    auto other = Audio().LoadClip("Audio/Rock/rock_snare1.wav");
    ASSERT_TRUE(own && other);
    ASSERT_EQ(own->Channels(), 1);
    // Mono clips feed both channels at the one-shot's volume of 1, under the mix's headroom.
    const float headroom = engine::EngineOptions{}.audioHeadroom;
    double ownError = 0, otherError = 0;
    for (size_t i = 0; i < 512; ++i) {
        float left = mixed[2 * (start + i)], right = mixed[2 * (start + i) + 1];
        EXPECT_EQ(left, right);
        ownError += std::fabs(left - headroom * own->SampleAt(i));
        otherError += std::fabs(left - headroom * other->SampleAt(i));
    }
    EXPECT_LT(ownError, 1e-3);
    EXPECT_GT(otherError, 1.0);
}

// A tap that begins and ends between two frames, as the device delivers it: heard at once, and the struck
// picture is in the next drawn frame before the pad shows its normal picture again.
class PadTapTest : public apptest::AppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PadTapTest, ATapShorterThanAFrameShowsTheStruckPictureInOneDrawnFrame) {
    const bool mouse = GetParam();
    Store({apptest::RecommendationAcknowledged()});
    StartApp();
    Step();
    const engine::Vec2 at = Centre(kRock + "tom1");
    auto post = [&](engine::InputEvent::Type type) {
        engine::InputEvent e;
        e.type = type;
        e.x = at.x;
        e.y = at.y;
        e.pointerId = 4;
        App().GetBackend().PostEvent(e);
    };
    using T = engine::InputEvent::Type;
    if (mouse) post(T::MouseMove);
    post(mouse ? T::MouseDown : T::TouchDown);
    post(mouse ? T::MouseUp : T::TouchUp);
    const engine::AudioStats before = Stats();
    App().DispatchUntil(std::chrono::steady_clock::now());
    const engine::AudioStats after = Stats();
    EXPECT_EQ(after.oneShotsStarted + after.poolPlaysAccepted,
              before.oneShotsStarted + before.poolPlaysAccepted + 1)
        << "heard when pressed, before any frame";

    auto drawn = [&](const std::string& sprite) {
        for (const auto& command : App().LastDrawList().commands)
            if (command.kind == engine::DrawCommand::Kind::Sprite && command.sprite == sprite) return true;
        return false;
    };
    Step();
    EXPECT_TRUE(drawn("Art/Rock/tom1_hit.svg"));
    EXPECT_FALSE(drawn("Art/Rock/tom1_normal.svg"));
    Step();
    EXPECT_FALSE(drawn("Art/Rock/tom1_hit.svg"));
    EXPECT_TRUE(drawn("Art/Rock/tom1_normal.svg"));
}

INSTANTIATE_TEST_SUITE_P(Pointers, PadTapTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Mouse" : "Touch"; });

}  // namespace
