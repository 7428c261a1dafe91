// All 39 pads of the three kits on the real main scene, as each kit's own table lists them: each is bound to
// its four handlers, a touch on it shows its own hit picture and plays the sample loaded from its own file,
// and the kits loaded their samples in the order of their sample tables.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "core/Globals.h"
#include "kits/DrumKit.h"
#include "platform/mixer/SamplePool.h"

using apptest::Stored;

namespace {

struct KitCase {
    const char* name;  // the kit object and component, and the stored kit name's source
    const char* stored;
    const char* art;
    size_t pads;
};

// Failures name the case.
void PrintTo(const KitCase& c, std::ostream* os) {
    *os << c.name;
}

// clang-format off
const KitCase kKitCases[] = {
    {"Rockset", "ROCK", "Rock", 11},
    {"Jazzset", "JAZZ", "Jazz", 14},
    {"Metalset", "METAL", "Metal", 14},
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
    // The kit's own table of pads: the one the kit registers its fields and handlers from, loads its
    // samples by, and tools/make-scene writes its part of the scene from.
    std::span<const PadEntry> Table() {
        engine::SceneObject* kit = Object(std::string("Main/") + GetParam().name);
        for (const auto& component : kit->Components())
            if (auto* drums = dynamic_cast<DrumKit*>(component.get())) return drums->Table();
        ADD_FAILURE() << "no kit component on " << GetParam().name;
        return {};
    }
    std::string PadPath(const PadEntry& row) {
        return std::string("Main/") + GetParam().name + "/" + row.object;
    }
    std::string Picture(const PadEntry& row, const char* state) {
        return std::string("Art/") + GetParam().art + "/" + row.sprites + "_" + state + ".svg";
    }
};

TEST_P(KitCatalogueTest, EveryPadIsBoundToItsFourHandlers) {
    const KitCase& kit = GetParam();
    int pads = 0;
    ASSERT_EQ(Table().size(), kit.pads);
    for (const PadEntry& row : Table()) {
        engine::SceneObject* pad = Object(PadPath(row));
        ASSERT_TRUE(pad);
        const std::pair<engine::PointerEvent, const char*> expected[] = {
            {engine::PointerEvent::Down, row.play},
            {engine::PointerEvent::Up, row.release},
            {engine::PointerEvent::Enter, row.enter},
            {engine::PointerEvent::Exit, row.exit}};
        for (auto& [event, op] : expected) {
            const engine::Binding* b = pad->BindingFor(event);
            ASSERT_TRUE(b) << row.object << " " << engine::PointerEventName(event);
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
    int32_t previousId = 0;
    ASSERT_FALSE(Table().empty());
    for (const PadEntry& row : Table()) {
        SCOPED_TRACE(row.object);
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

// Runs the three tests for each kit, named after it. The test library needs these names to be
// unique and made of letters, digits or underscores, which the kit names are.
INSTANTIATE_TEST_SUITE_P(Kits, KitCatalogueTest, ::testing::ValuesIn(kKitCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
