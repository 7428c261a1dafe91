// Buttons tint their image by state and fade between state colours over the fade time.
#include <gtest/gtest.h>

#include "TestAssets.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"

namespace {

// Runs a headless engine on one button that fills the screen, and reads the tint the button puts
// on the image beside it.
class ButtonTest : public enginetest::AssetFolder {
protected:
    void SetUp() override {
        AssetFolder::SetUp();
        Write("Scenes/Main.json", R"({"reference": [100, 100], "objects": [
          {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
          {"name": "ok", "rect": "stretch", "components": [{"type": "Image", "color": [1, 1, 1, 1]},
            {"type": "Button", "colors": {"normal": [1, 1, 1, 1], "highlighted": [0.5, 0.5, 0.5, 1],
                                          "pressed": [0, 0, 0, 1], "disabled": [1, 0, 0, 0.5],
                                          "colorMultiplier": 1, "fadeDuration": 0.1}}]}]})");
        engine::EngineOptions options;
        options.headless = true;
        options.fixedFps = 100;  // 0.01 s a frame: the fade takes ten
        options.settingsPath = root / "settings.db";
        // The same size as the scene's reference, so the stretched button covers 0 to 100 on both
        // axes and the mouse at 50, 50 lands in its middle.
        options.screen = {100, 100};
        e = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend(options.screen));
        auto started = e->Start();
        ASSERT_TRUE(started) << started.ErrorText();
        // One frame passes before the pointers are taken. Both belong to the scene inside the
        // engine, so they must not be used once the engine is gone.
        e->Step();
        image = e->GetScene().FindPath("ok")->GetComponent<engine::Image>();
        button = e->GetScene().FindPath("ok")->GetComponent<engine::Button>();
    }
    // Hands the event straight to the engine. The button's state changes at once, without a step,
    // while the tint needs frames to follow.
    void Mouse(engine::InputEvent::Type type) {
        engine::InputEvent ev;
        ev.type = type;
        ev.x = ev.y = 50;
        e->Dispatch(ev);
    }
    std::unique_ptr<engine::Engine> e;
    engine::Image* image = nullptr;
    engine::Button* button = nullptr;
};

using T = engine::InputEvent::Type;

TEST_F(ButtonTest, HoverAndPressFadeTheTintToTheirStateColours) {
    EXPECT_EQ(image->stateTint, (engine::Color{1, 1, 1, 1}));
    Mouse(T::MouseMove);
    EXPECT_EQ(button->CurrentState(), engine::Button::State::Highlighted);
    // Five frames of 0.01 s are half of the 0.1 s fade, so the tint is midway between 1 and 0.5,
    // which is 0.75.
    for (int i = 0; i < 5; ++i) e->Step();
    EXPECT_NEAR(image->stateTint.r, 0.75f, 0.02f) << "halfway through the fade";
    // Six more make eleven frames, one beyond the ten the fade needs, so rounding in the summed
    // time cannot leave it just short of its end.
    for (int i = 0; i < 6; ++i) e->Step();
    EXPECT_NEAR(image->stateTint.r, 0.5f, 1e-5f);
    // The press starts a new fade from the highlighted 0.5 down to the pressed 0.
    Mouse(T::MouseDown);
    EXPECT_EQ(button->CurrentState(), engine::Button::State::Pressed);
    for (int i = 0; i < 11; ++i) e->Step();
    EXPECT_NEAR(image->stateTint.r, 0.f, 1e-5f);
    // The image's own colour is left alone: the tint multiplies it when drawn.
    EXPECT_EQ(image->color, (engine::Color{1, 1, 1, 1}));
}

TEST_F(ButtonTest, ADisabledButtonShowsItsDisabledColourAndDoesNotClick) {
    int clicks = 0;
    button->AddOnClick([&] { ++clicks; });
    // A press and a release over the same spot make one click. This proves the callback works
    // before the button is disabled.
    Mouse(T::MouseDown);
    Mouse(T::MouseUp);
    EXPECT_EQ(clicks, 1);
    button->SetInteractable(false);
    // Alpha fades along with the colour, from 1 to 0.5, and eleven frames again see it finished.
    for (int i = 0; i < 11; ++i) e->Step();
    EXPECT_EQ(image->stateTint, (engine::Color{1, 0, 0, 0.5f}));
    Mouse(T::MouseDown);
    Mouse(T::MouseUp);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
