// Two apps in one process, each the real headless engine on the real main scene with a settings file of
// its own: what one is given (a touch, a key) is heard and acted on by that one alone, whichever was
// made last.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "AppTestSupport.h"
#include "core/Globals.h"
#include "platform/backend/sdl/SdlBackends.h"

namespace {

class TwoAppsTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Store({apptest::RecommendationAcknowledged()});
        // The second app starts from the same stored values, in a file of its own.
        std::filesystem::copy_file(SettingsFile(), SecondSettings());
        StartApp();
        engine::EngineOptions options;
        options.headless = true;
        options.fixedFps = fixedFps;
        options.screen = {800, 450};
        options.settingsPath = SecondSettings();
        options.captureAudio = Scratch() / "second capture.wav";
        second = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend(options.screen));
        auto started = second->Start();
        ASSERT_TRUE(started) << started.ErrorText();
        Step();
        second->Step();
    }
    void TearDown() override {
        second.reset();
        AppTest::TearDown();
    }

    std::filesystem::path SecondSettings() const { return Scratch() / "second settings.db"; }

    void TouchSecond(engine::Vec2 at) {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::TouchDown;
        e.x = at.x;
        e.y = at.y;
        e.pointerId = 1;
        second->Dispatch(e);
    }
    void KeySecond(engine::Key key) {
        engine::InputEvent e;
        e.type = engine::InputEvent::Type::KeyDown;
        e.key = key;
        second->Dispatch(e);
    }

    std::unique_ptr<engine::Engine> second;
};

TEST_F(TwoAppsTest, ATouchSoundsInThePoolOfTheAppItWasGivenTo) {
    Globals::LagOpt = true;
    const engine::Vec2 snare = Centre("Main/Rockset/snare1");
    const uint64_t firstBefore = Stats().poolPlaysAccepted;
    const uint64_t secondBefore = second->Audio()->Stats().poolPlaysAccepted;

    TouchDown(1, snare);
    EXPECT_EQ(Stats().poolPlaysAccepted, firstBefore + 1);
    EXPECT_EQ(second->Audio()->Stats().poolPlaysAccepted, secondBefore)
        << "the app made last heard the touch";

    TouchSecond(snare);
    EXPECT_EQ(second->Audio()->Stats().poolPlaysAccepted, secondBefore + 1);
    EXPECT_EQ(Stats().poolPlaysAccepted, firstBefore + 1);
}

TEST_F(TwoAppsTest, EscapeQuitsOnlyTheAppThatWasGivenIt) {
    KeySecond(engine::Key::Escape);
    second->Step();
    Step();
    EXPECT_TRUE(second->QuitRequested());
    EXPECT_FALSE(App().QuitRequested());

    Key(engine::Key::Escape);
    Step();
    EXPECT_TRUE(App().QuitRequested());
}

}  // namespace
