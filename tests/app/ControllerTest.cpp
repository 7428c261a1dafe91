// Start-up and exit through the application controller on the real main scene: the remembered kit is
// put on screen and the others stay off it, the pool is made before the kits load into it, Escape
// quits at once and the pool is released on the way out.
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "core/Globals.h"
#include "platform/mixer/SamplePool.h"

using apptest::Stored;

namespace {

// Scene paths of the kit objects the start test walks over. Paths are compared as text with a
// case's onScreen, so the spelling must match there.
const char* const kKits[] = {"Main/Rockset", "Main/Jazzset", "Main/Metalset"};

// One stored state and the kit it must bring up. An empty store and the lower-case "jazz" both
// lead to the rock kit, so the stored name is matched by case and an unknown one falls back
// instead of failing.
struct StartCase {
    const char* name;
    std::vector<Stored> stored;
    const char* onScreen;
};

// Failures name the case.
void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class ControllerStartTest : public apptest::AppTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(ControllerStartTest, OnlyTheRememberedKitComesOnScreen) {
    const StartCase& c = GetParam();
    Store(c.stored);
    StartApp();
    Step();
    // Read after the first frame, so that the kits' rectangles and the screen size come from the
    // same laid-out state.
    const engine::Size screen = App().ScreenSize();
    for (const char* kit : kKits) {
        SCOPED_TRACE(kit);
        ASSERT_TRUE(Object(kit));
        const engine::RectF& r = Object(kit)->ScreenRect();
        // The std::string makes this a comparison of text; two const char* would compare
        // addresses.
        if (std::string(kit) == c.onScreen) {
            EXPECT_EQ(StateOf(kit), "InScreen");
            EXPECT_GE(r.x, 0);
            EXPECT_GE(r.y, 0);
            // Half a pixel of slack absorbs float rounding in the layout.
            EXPECT_LE(r.x + r.w, screen.w + 0.5f);
            EXPECT_LE(r.y + r.h, screen.h + 0.5f);
            EXPECT_GT(r.w, screen.w * 0.8f) << "a landscape screen is filled across";
        } else {
            EXPECT_EQ(StateOf(kit), "OffScreen");
            // Lying wholly beyond one edge is enough, and touching the edge counts as off: on a
            // 1920 wide screen a left side at 1920 passes, while 1919 must be clear of another
            // edge.
            EXPECT_TRUE(r.x + r.w <= 0 || r.x >= screen.w || r.y + r.h <= 0 || r.y >= screen.h)
                << "an off-screen kit must not catch touches";
        }
    }
}

// clang-format off
const StartCase kStartCases[] = {
    {"FirstRun", {}, "Main/Rockset"},
    {"Rock", {Stored::Text("drumset", "ROCK")}, "Main/Rockset"},
    {"Jazz", {Stored::Text("drumset", "JAZZ")}, "Main/Jazzset"},
    {"Metal", {Stored::Text("drumset", "METAL")}, "Main/Metalset"},
    {"LowerCaseJazz", {Stored::Text("drumset", "jazz")}, "Main/Rockset"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Stores, ControllerStartTest, ::testing::ValuesIn(kStartCases),
                         [](const auto& info) { return std::string(info.param.name); });

class ControllerTest : public apptest::AppTest {};

TEST_F(ControllerTest, TheSettingsAreLoadedWhenTheSceneIsCreated) {
    // The stored zeros must come back as false flags, which also proves that an Int entry is read
    // into a bool.
    Store({Stored::Text("drumset", "METAL"), Stored::Int("ShowearphonesMSG", 0), Stored::Int("LagOpt", 0)});
    StartApp();
    // Before any first-frame step has run.
    EXPECT_EQ(Globals::drumset, Globals::DrumSet::METAL);
    EXPECT_FALSE(Globals::ShowEarphonesMsg);
    EXPECT_FALSE(Globals::LagOpt);
}

TEST_F(ControllerTest, ThePoolIsMadeBeforeTheKitsLoadAll39Samples) {
    StartApp();
    EXPECT_EQ(Audio().Pool(), nullptr);
    Step();
    ASSERT_NE(Audio().Pool(), nullptr);
    EXPECT_EQ(Audio().Pool()->MaxStreamCount(), 16);
    EXPECT_EQ(Stats().poolLoads, 39u);
    Step();
    // The velocity layers come from the engine's worker; headless, the second frame waits for them.
    const uint64_t withLayers = Stats().poolLoads;
    EXPECT_GT(withLayers, 39u) << "no velocity layers came in (tools/setup makes them)";
    Step();
    EXPECT_EQ(Stats().poolLoads, withLayers) << "samples are loaded once";
}

TEST_F(ControllerTest, EscapeQuitsAtOnceAndThePoolIsReleasedOnTheWayOut) {
    StartApp();
    Step();
    Step();
    EXPECT_FALSE(App().QuitRequested());
    // Kept as a raw pointer because Released() is read again after Shutdown, so the pool object
    // has to outlive that call.
    engine::SamplePool* pool = Audio().Pool();
    ASSERT_NE(pool, nullptr);
    Key(engine::Key::Escape);
    Step();
    EXPECT_TRUE(App().QuitRequested()) << "the frame after the key quits";
    EXPECT_FALSE(pool->Released());
    // Called by hand, while the app object still exists, so that the release can be told apart
    // from destruction.
    App().Shutdown();
    EXPECT_TRUE(pool->Released());
}

TEST_F(ControllerTest, ARunWithoutChangesWritesNothingToTheStore) {
    StartApp();
    for (int i = 0; i < 3; ++i) Step();
    // The app is destroyed before the file is opened, so anything it wrote while closing would be
    // found as well.
    app.reset();
    auto store = engine::SettingsStore::Open(SettingsFile());
    ASSERT_TRUE(store);
    // Looks for the keys, not their values: a default written back unchanged would fail too.
    for (const char* key : {"drumset", "ShowearphonesMSG", "LagOpt"}) EXPECT_FALSE(store->HasKey(key)) << key;
}

}  // namespace
