// Popup dialogs drawn over the real app: one, two and three buttons in landscape and in portrait, each
// frame captured to PNG with its scene dump beside it (test-tmp/render/dialog-pictures-*) for a person
// to look at, and the dimmer checked to darken the kit around the panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "app/AppComponents.h"
#include "apptools/popup/Vantix.h"
#include "platform/backend/sdl/HeadlessBackend.h"
#include "platform/runtime/Engine.h"
#include "platform/runtime/EngineComponents.h"
#include "platform/runtime/SceneDump.h"
#include "platform/scene/SceneObject.h"
#include "platform/settings/SettingsStore.h"
#include "tests/render/RenderTestSupport.h"

namespace {

// The brightness of every pixel outside a rectangle, summed.
double LightOutside(const SDL_Surface* s, const engine::RectF& keep) {
    double sum = 0;
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x) {
            // A pixel is judged by its centre: with a left edge at 10.6, pixel 10 (centre 10.5)
            // counts as outside and pixel 11 (centre 11.5) as inside.
            if (keep.Contains({x + 0.5f, y + 0.5f})) continue;
            rendertest::Rgba c = rendertest::PixelAt(s, x, y);
            sum += c.r + c.g + c.b;
        }
    return sum;
}

class DialogPictures : public ::testing::TestWithParam<engine::Size> {};

// Captures the app without a dialog as the baseline, then opens, measures and closes a dialog with
// one, two and three buttons in turn on the same running engine. Each round must leave no dialog
// behind, or the next would measure the wrong one.
TEST_P(DialogPictures, OneTwoAndThreeButtonsOverTheDimmedKit) {
    const engine::Size screen = GetParam();
    const std::string size = std::to_string(screen.w) + "x" + std::to_string(screen.h);
    engine::RegisterEngineComponents();
    RegisterAppComponents();
    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.screen = screen;
    const std::filesystem::path pictures = rendertest::ScratchFolder("dialog-pictures-" + size);
    options.settingsPath = pictures / "settings.db";
    {
        // The recommendation acknowledged, so the dialogs below are the only ones.
        auto store = engine::SettingsStore::Open(options.settingsPath);
        // Saved before the engine is built on the same path, so the setting is already there when
        // the app starts.
        ASSERT_TRUE(store && store->SetInt("ShowearphonesMSG", 0) && store->Save());
    }
    auto owned = engine::HeadlessBackend::Create(screen);
    ASSERT_TRUE(owned);
    // Taken before the move below empties the pointer. The engine owns the backend from then on,
    // so this reference is good only while app lives.
    engine::HeadlessBackend& backend = *owned;
    engine::Engine app(options, std::move(owned));
    ASSERT_TRUE(app.Start());
    for (int i = 0; i < 3; ++i) app.Step();
    // The steps put the scene's pictures in the draw list; after the wait one more step draws with
    // them ready, and WaitForFrame lets that frame finish before it is captured.
    backend.WaitForPreparedSprites();
    app.Step();
    backend.WaitForFrame();
    auto bare = rendertest::CaptureFrame(backend, "dialog-none-" + size);
    ASSERT_TRUE(bare);

    const auto none = [] {};
    for (int buttons = 1; buttons <= 3; ++buttons) {
        SCOPED_TRACE(buttons);
        if (buttons == 1)
            Vantix::Show(
                "Recommended",
                "To enjoy Pulvano audio at its best, it is recommended to connect speakers or earphones",
                "OK", none);
        if (buttons == 2)
            Vantix::Show("Update required", "A newer version is in the store. Update now to keep playing?",
                         "Update", "Quit", none, none, 1);
        // The last argument is the button selected at first, counted from 1: 2 here, so one press
        // of Right below must lead to 3.
        if (buttons == 3)
            Vantix::Show("Save your kit?", "The kit you picked can be kept for the next start.", "Keep",
                         "Not now", "Cancel", none, none, none, 2);
        // Half a second at the fixed 60 frames per second.
        for (int i = 0; i < 30; ++i) app.Step();  // the fade-in is over
        backend.WaitForPreparedSprites();
        app.Step();
        backend.WaitForFrame();
        const std::string name = "dialog-" + std::to_string(buttons) + "-" + size;
        auto shot = rendertest::CaptureFrame(backend, name);
        ASSERT_TRUE(shot);
        ASSERT_TRUE(backend.CaptureFrame(pictures / (name + ".png")));
        // Taken with no step since the capture, so its rectangles describe the frame in the
        // picture.
        const std::string dump = engine::SceneDumpJson(app.GetScene(), screen);
        std::ofstream(pictures / (name + ".json")) << dump;
        // On the dump's own figures: every shown button at least 1/12 of the shorter side high, every
        // text of the dialog at least 1/40 of it.
        const float shorter = static_cast<float>(std::min(screen.w, screen.h));
        // Both screens have a shorter side of 720, so a button must be at least 60 high and a text
        // at least 18.
        int shownButtons = 0, texts = 0;
        const nlohmann::json parsed = nlohmann::json::parse(dump);
        for (const auto& o : parsed["objects"]) {
            const std::string path = o["path"];
            if (!path.starts_with("Vantix/") || !o["active"].get<bool>()) continue;
            // Matching the end of the path counts the button itself and not the objects below it,
            // such as its label.
            if (path.ends_with("/Buttons/Button1") || path.ends_with("/Buttons/Button2") ||
                path.ends_with("/Buttons/Button3")) {
                ++shownButtons;
                EXPECT_GE(o["rect"][3].get<float>(), shorter / 12) << path;
            }
            if (o.contains("fontPx")) {
                ++texts;
                EXPECT_GE(o["fontPx"].get<float>(), shorter / 40) << path;
                // The font size alone is not enough: a large font in too low a rectangle fails
                // here.
                EXPECT_GE(o["rect"][3].get<float>(), shorter / 40) << path;
            }
        }
        EXPECT_EQ(shownButtons, buttons);
        // The title, the message and one label for each button, so 5 texts with three buttons.
        EXPECT_EQ(texts, 2 + buttons);

        engine::SceneObject& dialog = *app.GetScene().FindPath("Vantix")->Child(0);
        if (buttons == 3) {
            // Right from the default second button: the third takes the highlight colour.
            engine::InputEvent right;
            right.type = engine::InputEvent::Type::KeyDown;
            right.key = engine::Key::Right;
            app.Dispatch(right);
            // These steps come after shot was captured, so the brightness comparison below still
            // uses the frame with the default selection.
            for (int i = 0; i < 10; ++i) app.Step();
            backend.WaitForFrame();
            ASSERT_TRUE(backend.CaptureFrame(pictures / ("dialog-3-selected-" + size + ".png")));
            EXPECT_EQ(dialog.GetComponent<VantixStd>()->SelectedBtnIndex(), 3);
        }
        const engine::RectF panel = dialog.FindChild("PanelBox")->ScreenRect();
        // The panel's area is left out of both frames, so its own brightness can't hide or imitate
        // the dimming. If the bare frame sums to 1,000,000, the dimmed one must stay below 500,000
        // yet above 0.
        const double before = LightOutside(bare.get(), panel), after = LightOutside(shot.get(), panel);
        EXPECT_GT(before, 0) << "the kit shows around the panel";
        EXPECT_LT(after, before * 0.5) << "the dimmer darkens it";
        EXPECT_GT(after, 0) << "but the kit stays visible behind it";

        // Closing takes some frames, so the engine is stepped for a quarter of a second before the
        // check that no dialog is active. A failure there ends the test before another dialog is
        // opened.
        dialog.GetComponent<VantixStd>()->ExitDialog();
        for (int i = 0; i < 15; ++i) app.Step();
        ASSERT_FALSE(Vantix::IsActive());
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, DialogPictures,
                         ::testing::Values(engine::Size{1280, 720}, engine::Size{720, 1280}),
                         [](const auto& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, hence 1280x720 with a plain x.
                             return std::to_string(info.param.w) + "x" + std::to_string(info.param.h);
                         });

}  // namespace
