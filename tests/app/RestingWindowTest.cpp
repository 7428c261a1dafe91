// The real main scene in a window's frame loop, which rests between inputs and looks again only at its
// heartbeat, on a clock the test controls: what counts time in a frame step still counts it as it passes.
// The reverb comes back half a second after a click whatever the click did (close a panel, rate the app),
// and a MIDI hit's struck picture lasts its tenth of a second though the hit came in the middle of a rest.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "core/Globals.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/sceneaudio/ReverbFilter.h"
#include "tests/support/SimulatedWindow.h"

namespace {

using engine::InputEvent;
using engine::testsupport::SimulatedWindow;

class RestingWindowTest : public apptest::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        Store({apptest::RecommendationAcknowledged()});
        engine::EngineOptions options;
        options.headless = false;
        options.screen = {800, 450};
        options.settingsPath = SettingsFile();
        options.midi = false;
        auto owned = std::make_unique<SimulatedWindow>(engine::CreateHeadlessBackend(options.screen));
        window = owned.get();
        app = std::make_unique<engine::Engine>(options, std::move(owned));
        app->SetClock([w = window] { return w->Now(); });
        auto started = app->Start();
        ASSERT_TRUE(started) << started.ErrorText();
    }

    // A mouse click on an object as it is laid out when the press comes: down at `seconds`, up 80 ms later.
    void ClickAt(double seconds, const std::string& path) {
        auto at = [this, path](InputEvent::Type type) {
            return [this, path, type] {
                InputEvent e;
                e.type = type;
                e.time = std::chrono::steady_clock::now();
                const engine::Vec2 centre = Centre(path);
                e.x = centre.x;
                e.y = centre.y;
                return e;
            };
        };
        window->At(seconds, at(InputEvent::Type::MouseDown));
        window->At(seconds + 0.08, at(InputEvent::Type::MouseUp));
    }

    bool ReverbOn() { return Object("ReverbFilter")->GetComponent<engine::ReverbFilter>()->Enabled(); }

    SimulatedWindow* window = nullptr;
};

// The reverb is switched on in the settings panel as a user does (lag optimisation off, reverb on), then
// one more click: the first frame
// that finds the filter on again comes half a second after that click's release, give or take a frame.
struct LastClick {
    const char* name;
    const char* path;
};

class ReverbPauseTest : public RestingWindowTest, public ::testing::WithParamInterface<LastClick> {};

TEST_P(ReverbPauseTest, TheReverbComesBackHalfASecondAfterAClickThatLetsTheLoopRest) {
    ClickAt(1.0, "Controls/MenuButton");
    ClickAt(2.5, "MainMenu/Panel/SettingsButton");
    ClickAt(4.0, "Settings/Panel/settingslagopt_img");  // lag optimisation off shows the reverb switch
    ClickAt(5.0, "Settings/Panel/ReverbSwitch");
    const double clicked = 7.0 + 0.08;
    ClickAt(7.0, GetParam().path);
    window->QuitAt(10.0);
    double offAt = -1, backAt = -1;
    window->onWait = [&] {
        if (window->Seconds() < clicked) return;
        if (!ReverbOn() && offAt < 0) offAt = window->Seconds();
        if (ReverbOn() && offAt >= 0 && backAt < 0) backAt = window->Seconds();
    };
    EXPECT_EQ(app->Run(), 0);
    EXPECT_TRUE(Globals::ReverbOn) << "the switch was on";
    ASSERT_GE(offAt, 0) << "the click switched the reverb off";
    ASSERT_GE(backAt, 0) << "the reverb never came back";
    std::printf("%s: the reverb is back %.3f s after the click\n", GetParam().name, backAt - clicked);
    EXPECT_GE(backAt - clicked, 0.5);
    EXPECT_LE(backAt - clicked, 0.5 + 3.0 / 60) << "back within a frame or two of half a second";
    EXPECT_GT(window->longestWait, std::chrono::milliseconds(400)) << "the loop did rest";
}

INSTANTIATE_TEST_SUITE_P(Clicks, ReverbPauseTest,
                         ::testing::Values(LastClick{"ClosingTheSettingsPanel", "Settings/Panel/CloseButton"},
                                           LastClick{"Rate", "Settings/Panel/RateButton"},
                                           LastClick{"SocialPage", "Settings/Panel/FacebookButton"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A MIDI note arriving a second and a half into a rest: its pad shows the struck picture for 0.1 s, not
// for one frame, and the loop rests again afterwards.
TEST_F(RestingWindowTest, AMidiHitInTheMiddleOfARestShowsItsPadStruckForATenthOfASecond) {
    const std::string pad = "Main/Rockset/snare1";
    window->At(2.0, [] {
        InputEvent e;
        e.type = InputEvent::Type::MidiNote;
        e.note = 38;
        e.value = 127;
        e.time = std::chrono::steady_clock::now();
        return e;
    });
    window->QuitAt(4.0);
    double struckAt = -1, restAt = -1;
    window->onWait = [&] {
        const bool struck = SpriteOf(pad).find("_hit.svg") != std::string::npos;
        if (struck && struckAt < 0) struckAt = window->Seconds();
        if (!struck && struckAt >= 0 && restAt < 0) restAt = window->Seconds();
    };
    EXPECT_EQ(app->Run(), 0);
    ASSERT_GE(struckAt, 0);
    ASSERT_GE(restAt, 0);
    std::printf("struck at %.3f s for %.3f s\n", struckAt, restAt - struckAt);
    EXPECT_NEAR(struckAt, 2.0, 1e-6) << "struck as the note came";
    EXPECT_GE(restAt - struckAt, 0.1 - 1e-4);
    EXPECT_LE(restAt - struckAt, 0.1 + 3.0 / 60);
}

}  // namespace
