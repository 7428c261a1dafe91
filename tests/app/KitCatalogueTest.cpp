// All 39 pads of the three kits on the real main scene: each is bound to its four handlers, a touch on
// it shows its own hit picture and plays the sample loaded from its own file, and the kits loaded their
// samples in the order of their sample tables.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "core/Globals.h"
#include "platform/mixer/SamplePool.h"

using apptest::Stored;

namespace {

struct PadRow {
    const char* pad;
    const char* play;
    const char* release;
    const char* enter;
    const char* exit;
    const char* picture;  // the sprite pair's name: Art/<Kit>/<picture>_normal.svg and _hit.svg
    const char* sample;
};

// Each kit's pads in the order its samples are loaded.
// clang-format off
const PadRow kRockPads[] = {
    {"bassdrum", "PlayBassDrum", "ReleaseBassDrum", "EnterBassDrum", "ExitBassDrum", "bassdrum",
     "Audio/Rock/rock_bass.wav"},
    {"snare1", "PlaySnare1", "ReleaseSnare1", "EnterSnare1", "ExitSnare1", "snare1",
     "Audio/Rock/rock_snare1.wav"},
    {"snare2", "PlaySnare2", "ReleaseSnare2", "EnterSnare2", "ExitSnare2", "snare1",
     "Audio/Rock/rock_snare2.wav"},
    {"splash", "PlaySplash", "ReleaseSplash", "EnterSplash", "ExitSplash", "splash",
     "Audio/Rock/rock_splash.wav"},
    {"crash1", "PlayCrash1", "ReleaseCrash1", "EnterCrash1", "ExitCrash1", "crash1",
     "Audio/Rock/rock_crash1.wav"},
    {"crash2", "PlayCrash2", "ReleaseCrash2", "EnterCrash2", "ExitCrash2", "crash2",
     "Audio/Rock/rock_crash2.wav"},
    {"tom1", "PlayTom1", "ReleaseTom1", "EnterTom1", "ExitTom1", "tom1", "Audio/Rock/rock_tom1.wav"},
    {"tom2", "PlayTom2", "ReleaseTom2", "EnterTom2", "ExitTom2", "tom2", "Audio/Rock/rock_tom2.wav"},
    {"ride", "PlayRide", "ReleaseRide", "EnterRide", "ExitRide", "ride", "Audio/Rock/rock_ride.wav"},
    {"china", "PlayChina", "ReleaseChina", "EnterChina", "ExitChina", "china", "Audio/Rock/rock_china.wav"},
    {"hihat", "PlayHiHat", "ReleaseHiHat", "EnterHiHat", "ExitHiHat", "hihat", "Audio/Rock/rock_hihat.wav"},
};
// clang-format on

// clang-format off
const PadRow kJazzPads[] = {
    {"bassdrum", "PlayBassDrum", "ReleaseBassDrum", "EnterBassDrum", "ExitBassDrum", "bassdrum",
     "Audio/Jazz/jazz_bassdrum.wav"},
    {"china", "PlayChina", "ReleaseChina", "EnterChina", "ExitChina", "china", "Audio/Jazz/jazz_china.wav"},
    {"crash1", "PlayCrash1", "ReleaseCrash1", "EnterCrash1", "ExitCrash1", "crash1",
     "Audio/Jazz/jazz_crash1.wav"},
    {"crash2", "PlayCrash2", "ReleaseCrash2", "EnterCrash2", "ExitCrash2", "crash2",
     "Audio/Jazz/jazz_crash2.wav"},
    {"crash3", "PlayCrash3", "ReleaseCrash3", "EnterCrash3", "ExitCrash3", "crash3",
     "Audio/Jazz/jazz_crash3.wav"},
    {"hihat", "PlayHiHat", "ReleaseHiHat", "EnterHiHat", "ExitHiHat", "hihat", "Audio/Jazz/jazz_hihat.wav"},
    {"ride", "PlayRide", "ReleaseRide", "EnterRide", "ExitRide", "ride", "Audio/Jazz/jazz_ride.wav"},
    {"snare", "PlaySnare", "ReleaseSnare", "EnterSnare", "ExitSnare", "snare", "Audio/Jazz/jazz_snare.wav"},
    {"splash", "PlaySplash", "ReleaseSplash", "EnterSplash", "ExitSplash", "splash",
     "Audio/Jazz/jazz_splash.wav"},
    {"tom1", "PlayTom1", "ReleaseTom1", "EnterTom1", "ExitTom1", "tom1", "Audio/Jazz/jazz_tom1.wav"},
    {"tom2", "PlayTom2", "ReleaseTom2", "EnterTom2", "ExitTom2", "tom2", "Audio/Jazz/jazz_tom2.wav"},
    {"tom3", "PlayTom3", "ReleaseTom3", "EnterTom3", "ExitTom3", "tom3", "Audio/Jazz/jazz_tom3.wav"},
    {"tom4", "PlayTom4", "ReleaseTom4", "EnterTom4", "ExitTom4", "tom4", "Audio/Jazz/jazz_tom4.wav"},
    {"tom5", "PlayTom5", "ReleaseTom5", "EnterTom5", "ExitTom5", "tom5", "Audio/Jazz/jazz_tom5.wav"},
};
// clang-format on

// clang-format off
// The metal kit spells its bass drums' down handlers with one s and its hi-hat handlers with a small h.
const PadRow kMetalPads[] = {
    {"bassdrum1", "PlayBasdrum1", "ReleaseBassdrum1", "EnterBassdrum1", "ExitBassdrum1", "bassdrum1",
     "Audio/Metal/metal_bassdrum1.wav"},
    {"bassdrum2", "PlayBasdrum2", "ReleaseBassdrum2", "EnterBassdrum2", "ExitBassdrum2", "bassdrum2",
     "Audio/Metal/metal_bassdrum2.wav"},
    {"tom1", "PlayTom1", "ReleaseTom1", "EnterTom1", "ExitTom1", "metaltom1", "Audio/Metal/metal_tom1.wav"},
    {"tom2", "PlayTom2", "ReleaseTom2", "EnterTom2", "ExitTom2", "metaltom2", "Audio/Metal/metal_tom2.wav"},
    {"tom3", "PlayTom3", "ReleaseTom3", "EnterTom3", "ExitTom3", "metaltom3", "Audio/Metal/metal_tom3.wav"},
    {"tom4", "PlayTom4", "ReleaseTom4", "EnterTom4", "ExitTom4", "metaltom4", "Audio/Metal/metal_tom4.wav"},
    {"snare", "PlaySnare", "ReleaseSnare", "EnterSnare", "ExitSnare", "metalsnare",
     "Audio/Metal/metal_snare.wav"},
    {"crash1", "PlayCrash1", "ReleaseCrash1", "EnterCrash1", "ExitCrash1", "metalcrash1",
     "Audio/Metal/metal_crash1.wav"},
    {"crash2", "PlayCrash2", "ReleaseCrash2", "EnterCrash2", "ExitCrash2", "metalcrash2",
     "Audio/Metal/metal_crash2.wav"},
    {"crash3", "PlayCrash3", "ReleaseCrash3", "EnterCrash3", "ExitCrash3", "metalcrash3",
     "Audio/Metal/metal_crash3.wav"},
    {"china1", "PlayChina1", "ReleaseChina1", "EnterChina1", "ExitChina1", "metalchina1",
     "Audio/Metal/metal_china1.wav"},
    {"china2", "PlayChina2", "ReleaseChina2", "EnterChina2", "ExitChina2", "metalchina2",
     "Audio/Metal/metal_china2.wav"},
    {"ride", "PlayRide", "ReleaseRide", "EnterRide", "ExitRide", "metalride", "Audio/Metal/metal_ride.wav"},
    {"hihat", "PlayHihat", "ReleaseHihat", "EnterHihat", "ExitHihat", "metalhihat",
     "Audio/Metal/metal_hihat.wav"},
};
// clang-format on

struct KitCase {
    const char* name;  // the kit object and component, and the stored kit name's source
    const char* stored;
    const char* art;
    const PadRow* rows;
    size_t count;
};

// Failures name the case.
void PrintTo(const KitCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const KitCase kKitCases[] = {
    {"Rockset", "ROCK", "Rock", kRockPads, std::size(kRockPads)},
    {"Jazzset", "JAZZ", "Jazz", kJazzPads, std::size(kJazzPads)},
    {"Metalset", "METAL", "Metal", kMetalPads, std::size(kMetalPads)},
};
// clang-format on

class KitCatalogueTest : public apptest::AppTest, public ::testing::WithParamInterface<KitCase> {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Store({Stored::Text("drumset", GetParam().stored), apptest::RecommendationAcknowledged()});
        StartApp();
        Step();
        Globals::LagOpt = true;
    }
    std::string PadPath(const PadRow& row) { return std::string("Main/") + GetParam().name + "/" + row.pad; }
    std::string Picture(const PadRow& row, const char* state) {
        return std::string("Art/") + GetParam().art + "/" + row.picture + "_" + state + ".svg";
    }
};

TEST_P(KitCatalogueTest, EveryPadIsBoundToItsFourHandlers) {
    const KitCase& kit = GetParam();
    int pads = 0;
    for (size_t i = 0; i < kit.count; ++i) {
        const PadRow& row = kit.rows[i];
        engine::SceneObject* pad = Object(PadPath(row));
        ASSERT_TRUE(pad);
        const std::pair<engine::PointerEvent, const char*> expected[] = {
            {engine::PointerEvent::Down, row.play},
            {engine::PointerEvent::Up, row.release},
            {engine::PointerEvent::Enter, row.enter},
            {engine::PointerEvent::Exit, row.exit}};
        for (auto& [event, op] : expected) {
            const engine::Binding* b = pad->BindingFor(event);
            ASSERT_TRUE(b) << row.pad << " " << engine::PointerEventName(event);
            EXPECT_EQ(b->label, std::string(kit.name) + "." + op);
            EXPECT_EQ(b->target->TypeName(), kit.name);
        }
        EXPECT_EQ(SpriteOf(PadPath(row)), Picture(row, "normal")) << "a pad starts at rest";
        ++pads;
    }
    // The scene has no pads beyond these (and the kit's one-shot source).
    EXPECT_EQ(Object(std::string("Main/") + kit.name)->ChildCount(), pads + 1);
}

TEST_P(KitCatalogueTest, EveryPadShowsItsPictureAndPlaysItsOwnSampleLoadedInTableOrder) {
    const KitCase& kit = GetParam();
    int32_t previousId = 0;
    for (size_t i = 0; i < kit.count; ++i) {
        const PadRow& row = kit.rows[i];
        SCOPED_TRACE(row.pad);
        const engine::Vec2 at = Centre(PadPath(row));
        const uint64_t plays = Stats().poolPlaysAccepted;
        TouchDown(7, at);
        EXPECT_EQ(SpriteOf(PadPath(row)), Picture(row, "hit"));
        const engine::AudioStats stats = Stats();
        EXPECT_EQ(stats.poolPlaysAccepted, plays + 1);
        const int32_t id = stats.lastPoolPlay.sampleId;
        auto sample = Audio().Pool()->Sample(id);
        ASSERT_TRUE(sample);
        EXPECT_EQ(sample->Name(), row.sample);
        // The very clip the scene decoded for the one-shot source: one decode per file.
        EXPECT_EQ(sample.get(), Audio().LoadClip(row.sample).get());
        EXPECT_GT(id, previousId) << "samples load in the order of the kit's table";
        previousId = id;
        TouchUp(7, at);
        EXPECT_EQ(SpriteOf(PadPath(row)), Picture(row, "normal"));
        Step();
    }
}

TEST_P(KitCatalogueTest, TheSlidesMoveTheKitOnAndOffTheScreen) {
    const std::string kit = std::string("Main/") + GetParam().name;
    const float width = static_cast<float>(App().ScreenSize().w);
    auto onScreen = [&] {
        const engine::RectF& r = Object(kit)->ScreenRect();
        return r.x >= 0 && r.x + r.w <= width + 0.5f;
    };
    auto offScreen = [&] {
        const engine::RectF& r = Object(kit)->ScreenRect();
        return r.x + r.w <= 0 || r.x >= width;
    };
    ASSERT_TRUE(onScreen());
    Step();  // the velocity layers are in from the second frame
    const uint64_t loads = Stats().poolLoads;
    Invoke(kit, "SlideOut");
    EXPECT_EQ(StateOf(kit), "SlideOut");
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_TRUE(offScreen());
    Invoke(kit, "SlideIn");
    EXPECT_EQ(StateOf(kit), "SlideIn");
    Step();
    EXPECT_FALSE(onScreen()) << "a slide takes time";
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_TRUE(onScreen());
    EXPECT_EQ(Stats().poolLoads, loads) << "a kit change loads nothing";
}

INSTANTIATE_TEST_SUITE_P(Kits, KitCatalogueTest, ::testing::ValuesIn(kKitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
