// The two small controls: a toggle button that swaps its picture and reports each new state, and the
// power button on the kit screen, which clicks and ends the app without a question.
#include <gtest/gtest.h>

#include <fstream>
#include <vector>

#include "MenuTestSupport.h"
#include "menus/ButtonToggle.h"
#include "platform/mixer/SamplePool.h"

namespace {

// Writes a scene with one toggle into the scratch folder and starts the app on it, so the button,
// its click wiring and the component are built from JSON as in a real scene.
class ButtonToggleTest : public apptest::MenuTest {
protected:
    // The extra text is pasted straight after the imageOff field, so it must be empty or begin
    // with a comma, as in `, "isON": false`.
    void StartWithToggle(const char* extra) {
        auto scene = Scratch() / "Toggle.json";
        std::ofstream(scene)
            << R"({"objects": [{"name": "EventSystem", "components": [{"type": "EventSystem"}]},
            {"name": "Toggle", "rect": {"anchor": [0.5, 0.5], "size": [300, 150]}, "components": [
              {"type": "Image", "sprite": "Art/UI/button.svg"}, {"type": "Button"},
              {"type": "ButtonToggle", "imageOn": "Art/UI/switchon.svg", "imageOff": "Art/UI/switchoff.svg")"
            << extra << R"(}],
             "on": {"click": "ButtonToggle.Toggle"}}]})";
        // The stream above is a temporary that closes at the end of its statement, so the scene is
        // fully on disk before the app reads it.
        StartApp(scene.string());
        toggle = Object("Toggle")->GetComponent<ButtonToggle>();
        ASSERT_TRUE(toggle);
    }
    ButtonToggle* toggle = nullptr;
};

TEST_F(ButtonToggleTest, AFreshToggleShowsItsOnPictureFromTheFirstFrame) {
    StartWithToggle("");
    Step();
    EXPECT_TRUE(toggle->isON);
    EXPECT_EQ(SpriteOf("Toggle"), "Art/UI/switchon.svg");
}

TEST_F(ButtonToggleTest, TheSceneMayStartItOff) {
    StartWithToggle(R"(, "isON": false)");
    Step();
    EXPECT_EQ(SpriteOf("Toggle"), "Art/UI/switchoff.svg");
}

TEST_F(ButtonToggleTest, TwoTogglesReturnToTheStartAndReportFalseThenTrue) {
    StartWithToggle("");
    Step();
    std::vector<bool> reported;
    // Attached after the first frame, so the list holds what the two clicks report: on to off
    // gives false, off to on gives true.
    toggle->onToggle = [&](bool on) { reported.push_back(on); };
    Click("Toggle");
    EXPECT_EQ(SpriteOf("Toggle"), "Art/UI/switchoff.svg");
    Click("Toggle");
    EXPECT_EQ(SpriteOf("Toggle"), "Art/UI/switchon.svg");
    EXPECT_EQ(reported, (std::vector<bool>{false, true}));
}

TEST_F(ButtonToggleTest, WithoutACallbackItStillFlipsAndRedraws) {
    StartWithToggle("");
    Step();
    Click("Toggle");
    EXPECT_FALSE(toggle->isON);
    EXPECT_EQ(SpriteOf("Toggle"), "Art/UI/switchoff.svg");
}

class PowerIconTest : public apptest::MenuTest {};

TEST_F(PowerIconTest, ThePowerButtonClicksAndEndsTheAppWithoutAQuestion) {
    StartApp();
    Step();
    // Taken just before the press and compared as a difference, so clicks counted earlier do not
    // matter.
    auto before = Clicks();
    engine::Vec2 at = Centre("Controls/PowerButton");
    MouseDown(at);
    MouseUp(at);
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_TRUE(App().QuitRequested());
    // The button just requests the quit; the test runs the shutdown itself, and the pool must
    // still exist afterwards to be asked whether it was released.
    app->Shutdown();
    ASSERT_TRUE(Audio().Pool());
    EXPECT_TRUE(Audio().Pool()->Released()) << "the exit steps ran";
}

}  // namespace
