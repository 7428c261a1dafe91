// The menus without a pointer, as on a TV box: the arrow keys (a controller's D-pad) reveal and move a
// visible focus among the shown buttons of the topmost panel, Enter (the A button) presses the focused
// one, and nothing moves while a modal layer such as a popup is open.
#include <gtest/gtest.h>

#include "MenuTestSupport.h"
#include "core/Globals.h"

namespace {

// Starts each test on the kit screen after one frame, with no button focused until an arrow key is
// pressed.
class FocusNavigationTest : public apptest::MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        StartApp();
        Step();
    }
    // Sends the key and runs one frame, after which the tests read the new focus. One frame does
    // not finish a panel's slide, so tests that open or close a panel add a Wait.
    void Press(engine::Key key) {
        Key(key);
        Step();
    }
    // Turns a missing focus into readable text, so that one string comparison covers both cases
    // and a failure prints the path.
    std::string Focused() {
        engine::SceneObject* o = App().Focus().Focused();
        return o ? o->Path() : "(none)";
    }
};

TEST_F(FocusNavigationTest, ThePointerUserSeesNoFocus) {
    OpenMenu();
    EXPECT_EQ(Focused(), "(none)");
}

// Walks the whole route: menu button, panel, jazz button, and back to the kit screen. Up from the
// settings button must return to jazz, the button the focus came from.
TEST_F(FocusNavigationTest, KeysChooseAKitFromTheKitScreen) {
    Press(engine::Key::Down);
    EXPECT_EQ(Focused(), "Controls/MenuButton") << "the first key shows the focus on the first button";
    Press(engine::Key::Right);
    EXPECT_EQ(Focused(), "Controls/PowerButton");
    Press(engine::Key::Left);
    EXPECT_EQ(Focused(), "Controls/MenuButton");
    Press(engine::Key::Enter);
    EXPECT_EQ(StateOf("MainMenu"), "SlideIn");
    // Gives the panel time to slide in before the focus is read from it.
    Wait(0.4f);
    EXPECT_EQ(Focused(), "MainMenu/Panel/CloseButton") << "the panel on top takes the focus";
    Press(engine::Key::Down);
    EXPECT_EQ(Focused(), "MainMenu/Panel/MetalButton");
    Press(engine::Key::Left);
    EXPECT_EQ(Focused(), "MainMenu/Panel/JazzButton");
    Press(engine::Key::Down);
    EXPECT_EQ(Focused(), "MainMenu/Panel/SettingsButton");
    Press(engine::Key::Up);
    EXPECT_EQ(Focused(), "MainMenu/Panel/JazzButton");
    // Compared as a difference, since the Enter that opened the menu may already have been
    // counted.
    auto before = Clicks();
    Press(engine::Key::Enter);
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_EQ(Globals::drumset, Globals::DrumSet::JAZZ);
    EXPECT_EQ(StoredText("drumset"), "JAZZ");
    Wait(0.4f);
    EXPECT_EQ(Focused(), "Controls/MenuButton") << "the focus goes back to the kit screen";
}

TEST_F(FocusNavigationTest, TheSettingsPanelOnTopOfTheMenuTakesTheKeys) {
    OpenSettings();
    Press(engine::Key::Down);
    EXPECT_TRUE(Focused().starts_with("Settings/Panel/")) << Focused();
    // Further presses try to push the focus past the panel's buttons; wherever it lands, it must
    // still be inside the settings panel.
    Press(engine::Key::Down);
    Press(engine::Key::Down);
    EXPECT_TRUE(Focused().starts_with("Settings/Panel/")) << "the menu below never gets the focus";
}

TEST_F(FocusNavigationTest, TheFocusIsDrawnAroundTheFocusedButton) {
    Press(engine::Key::Down);
    const engine::RectF& r = Object("Controls/MenuButton")->ScreenRect();
    int sides = 0;
    for (auto& cmd : App().LastDrawList().commands) {
        // Picks out the frame by colour: filled rectangles with red of at least 0.9 and blue of at
        // most 0.5. Another fill of such a colour near the button would be counted too.
        if (cmd.kind != engine::DrawCommand::Kind::Fill || cmd.color.b > 0.5f || cmd.color.r < 0.9f) continue;
        // Near the button: the rectangle overlaps the button's own rectangle grown by 40 on all
        // sides.
        bool around = cmd.rect.x < r.x + r.w + 40 && cmd.rect.x + cmd.rect.w > r.x - 40 &&
                      cmd.rect.y < r.y + r.h + 40 && cmd.rect.y + cmd.rect.h > r.y - 40;
        // Wholly past one side, with half a pixel of overlap allowed. For a button from x 100 to
        // 200, a strip ending at 100.5 counts, but one reaching from 98 to 110 at mid-height does
        // not.
        bool outside = cmd.rect.x + cmd.rect.w <= r.x + 0.5f || cmd.rect.x >= r.x + r.w - 0.5f ||
                       cmd.rect.y + cmd.rect.h <= r.y + 0.5f || cmd.rect.y >= r.y + r.h - 0.5f;
        if (around && outside) ++sides;
    }
    EXPECT_EQ(sides, 4) << "a frame just outside the button, not over it";
}

TEST_F(FocusNavigationTest, NothingMovesWhileAModalLayerIsOpen) {
    Press(engine::Key::Down);
    ASSERT_EQ(Focused(), "Controls/MenuButton");
    // Its address merely identifies the layer; Open and Close must be given the same pointer.
    int popup = 0;
    App().Modal().Open(&popup);
    Press(engine::Key::Right);
    EXPECT_EQ(Focused(), "(none)") << "no focus shows under a popup";
    Press(engine::Key::Enter);
    // Long enough for a wrongly opened menu to have left its OffScreen state.
    Wait(0.4f);
    EXPECT_EQ(StateOf("MainMenu"), "OffScreen") << "Enter belongs to the popup";
    App().Modal().Close(&popup);
    Step();
    // The focus was hidden, not lost: it returns to the same button, and the Right pressed under
    // the popup has not moved it.
    EXPECT_EQ(Focused(), "Controls/MenuButton");
    Press(engine::Key::Right);
    EXPECT_EQ(Focused(), "Controls/PowerButton");
}

TEST_F(FocusNavigationTest, ALayerWhoseOwnerLeavesTheSceneCloses) {
    Press(engine::Key::Down);
    engine::SceneObject* owner = Object("PlatformHelper");
    // The layer is owned by a component here, not by a plain address, so the app can notice when
    // its owner goes. The object needs at least one component for front() to be valid.
    App().Modal().Open(owner->Components().front().get());
    Step();
    ASSERT_EQ(Focused(), "(none)");
    owner->Destroy();
    Step();
    EXPECT_FALSE(App().Modal().AnyOpen());
    // The layer has closed by the frame after the destroy; the focus is read one frame later.
    Step();
    EXPECT_EQ(Focused(), "Controls/MenuButton");
}

}  // namespace
