// Dialogs laid out on phone, tablet and TV screens in both orientations: centred, inside the screen,
// buttons large enough to hit and texts large enough to read, every text fitting its place.
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/runtime/Engine.h"
#include "platform/ui/TextLabel.h"
#include "tests/popup/PopupTestSupport.h"

namespace {

class DialogLayoutTest : public popuptest::PopupTest, public ::testing::WithParamInterface<engine::Size> {};

// Each edge may stick out by half a pixel to absorb rounding: in an outer width of 1280 from x 0,
// a right edge at 1280.4 passes and one at 1280.6 does not.
bool Inside(const engine::RectF& inner, const engine::RectF& outer) {
    const float e = 0.5f;
    return inner.x >= outer.x - e && inner.y >= outer.y - e && inner.x + inner.w <= outer.x + outer.w + e &&
           inner.y + inner.h <= outer.y + outer.h + e;
}

TEST_P(DialogLayoutTest, ThreeButtonsAndALongMessageFitAndCanBeReadAndHit) {
    const engine::Size screen = GetParam();
    StartPopups(screen);
    Vantix::Show(
        "Update required",
        "A newer version of Pulvano is available in the store. Please update to keep playing with "
        "every kit and setting",
        "Update", "Not now", "Cancel", [] {}, [] {}, [] {}, 1);
    Step();
    VantixStd& d = Dialog();
    // The size limits below scale with the shorter side, so both orientations of a screen get the
    // same ones: 720 asks for texts of at least 18 pixels and buttons at least 60 high, 1080 for
    // 27 and 90.
    const float shorter = static_cast<float>(std::min(screen.w, screen.h));
    const engine::RectF whole{0, 0, static_cast<float>(screen.w), static_cast<float>(screen.h)};
    const engine::RectF panel = d.panelBox->ScreenRect();
    EXPECT_TRUE(Inside(panel, whole));
    EXPECT_NEAR(panel.x + panel.w / 2, screen.w / 2.f, 1) << "centred";
    EXPECT_NEAR(panel.y + panel.h / 2, screen.h / 2.f, 1);
    EXPECT_EQ(d.imageDimmer->ScreenRect(), whole) << "the dimmer covers the screen";

    // Measures the text at its on-screen pixel size with the backend's own font measuring and
    // compares that with the label's rectangle, allowing one pixel for rounding. The rectangle in
    // turn has to lie inside the panel.
    auto fits = [&](engine::TextLabel& label, const char* what) {
        const engine::RectF r = label.Object().ScreenRect();
        const float px = label.fontSize * label.Object().PixelScale();
        EXPECT_GE(px, shorter / 40) << what << " is readable";
        // A wrapping label is measured at the width of its rectangle, so a long text shows up as
        // too much height; the others are measured with 0 and show up as too wide.
        const engine::Vec2 size =
            App().GetBackend().MeasureText(label.text, label.font, px, label.wrap ? r.w : 0);
        // A measured size of zero would pass both of the following checks without proving
        // anything.
        EXPECT_GT(size.x, 0) << what << " is measured";
        EXPECT_LE(size.x, r.w + 1) << what << " fits across";
        EXPECT_LE(size.y, r.h + 1) << what << " fits down";
        EXPECT_TRUE(Inside(r, panel)) << what;
    };
    fits(*d.textTitle, "the title");
    fits(*d.textMessage, "the message");
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        const engine::RectF b = ButtonOf(d, k).ScreenRect();
        EXPECT_GE(b.h, shorter / 12) << "the button is large enough to hit";
        EXPECT_TRUE(Inside(b, panel));
        fits(*ButtonOf(d, k).GetComponentInChildren<engine::TextLabel>(), "the button's label");
    }
    // A single button sits in the middle.
    Vantix::Show("One", "m");
    Step();
    // The first dialog is still open, so Dialog() now means the second one while d still refers to
    // the first.
    const engine::RectF one = Dialog().button1->ScreenRect();
    EXPECT_NEAR(one.x + one.w / 2, screen.w / 2.f, 1);
}

// Phones, tablets and TVs, landscape and portrait, and a square window.
INSTANTIATE_TEST_SUITE_P(
    Screens, DialogLayoutTest,
    ::testing::Values(engine::Size{2400, 1080}, engine::Size{1080, 2400}, engine::Size{1280, 720},
                      engine::Size{720, 1280}, engine::Size{2048, 1536}, engine::Size{1536, 2048},
                      engine::Size{1920, 1080}, engine::Size{3840, 2160}, engine::Size{800, 800}),
    [](const auto& info) { return std::to_string(info.param.w) + "x" + std::to_string(info.param.h); });

}  // namespace
