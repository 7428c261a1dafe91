// Kit selection through the main menu of the real main scene: opening marks the kit on screen, choosing
// another kit clicks once, slides the kits, stores the choice and closes the menu; choosing the kit on
// screen does nothing at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "MenuTestSupport.h"
#include "core/Globals.h"
#include "menus/MainMenu.h"

using apptest::Stored;

namespace {

// Each test stores its settings first and then calls StartApp and Step, because the scene's
// objects are looked up by path and exist only once the app has loaded. MenuTest has already
// stored the acknowledged recommendation, so no dialog lies over the menu.
class MainMenuTest : public apptest::MenuTest {
protected:
    // Dereferences both lookups without a check, so it may be called only after StartApp.
    MainMenu& Menu() { return *Object("MainMenu")->GetComponent<MainMenu>(); }
};

TEST_F(MainMenuTest, TheMenuStartsOutOfViewAndOpensWithTheShownKitMarked) {
    // METAL rather than ROCK, because Rockset is the kit shown when nothing is stored; only a mark
    // read from the settings can land on the metal button.
    Store({Stored::Text("drumset", "METAL")});
    StartApp();
    Step();
    EXPECT_FALSE(OnScreen("MainMenu/Panel"));
    // OnScreen is also false for an inactive object, so this shows that the menu itself is active
    // while its panel is out of view.
    EXPECT_TRUE(Object("MainMenu")->ActiveInHierarchy());
    auto before = Clicks();
    engine::Vec2 at = Centre("Controls/MenuButton");
    // Pressed by hand, since Click would run the frames of the slide and the state before it could
    // not be seen.
    MouseDown(at);
    MouseUp(at);
    // Marked before the slide has begun.
    EXPECT_EQ(SpriteOf("MainMenu/Panel/MetalButton"), "Art/UI/metalset_sel.svg");
    EXPECT_EQ(SpriteOf("MainMenu/Panel/RockButton"), "Art/UI/rockset.svg");
    EXPECT_EQ(SpriteOf("MainMenu/Panel/JazzButton"), "Art/UI/jazzset.svg");
    EXPECT_EQ(StateOf("MainMenu"), "SlideIn");
    Wait(0.4f);
    EXPECT_TRUE(OnScreen("MainMenu/Panel"));
    EXPECT_EQ(Clicks(), before + 1);
}

TEST_F(MainMenuTest, ChoosingTheKitOnScreenDoesNothingAtAll) {
    StartApp();
    Step();
    OpenMenu();
    // Counted after OpenMenu, because opening the menu is itself a click.
    auto before = Clicks();
    Click("MainMenu/Panel/RockButton");
    EXPECT_EQ(Clicks(), before) << "no click";
    EXPECT_EQ(StateOf("MainMenu"), "SlideIn") << "the menu stays open";
    EXPECT_EQ(StateOf("Main/Rockset"), "InScreen");
    // OffScreen, not SlideOut: the kits were sent no change at all, not even one that leaves them
    // where they are.
    EXPECT_EQ(StateOf("Main/Jazzset"), "OffScreen");
    EXPECT_EQ(StateOf("Main/Metalset"), "OffScreen");
    EXPECT_EQ(StoredText("drumset"), "(missing)") << "nothing saved";
}

TEST_F(MainMenuTest, ChoosingJazzFromRockSlidesTheKitsStoresTheChoiceAndClosesTheMenu) {
    // StoredInt answers -99 for a missing key, so the zeros expected below also prove that both
    // keys survived the save.
    Store({Stored::Int("LagOpt", 0), Stored::Int("ShowearphonesMSG", 0)});
    StartApp();
    Step();
    OpenMenu();
    auto before = Clicks();
    Click("MainMenu/Panel/JazzButton");
    // Click has already waited 0.4 seconds, so the slides are over here, though the states keep
    // the names SlideIn and SlideOut.
    EXPECT_EQ(Clicks(), before + 1) << "one click";
    EXPECT_EQ(Globals::drumset, Globals::DrumSet::JAZZ);
    EXPECT_EQ(StateOf("Main/Rockset"), "SlideOut");
    EXPECT_EQ(StateOf("Main/Metalset"), "SlideOut") << "the kit already off screen gets SlideOut too";
    EXPECT_EQ(StateOf("Main/Jazzset"), "SlideIn");
    EXPECT_TRUE(OnScreen("Main/Jazzset"));
    EXPECT_EQ(StoredText("drumset"), "JAZZ");
    EXPECT_EQ(StoredInt("LagOpt"), 0) << "the other settings are stored as they were";
    EXPECT_EQ(StoredInt("ShowearphonesMSG"), 0);
    EXPECT_EQ(SpriteOf("MainMenu/Panel/JazzButton"), "Art/UI/jazzset_sel.svg");
    EXPECT_EQ(SpriteOf("MainMenu/Panel/RockButton"), "Art/UI/rockset.svg");
    EXPECT_EQ(SpriteOf("MainMenu/Panel/MetalButton"), "Art/UI/metalset.svg");
    EXPECT_EQ(StateOf("MainMenu"), "SlideOut");
    EXPECT_FALSE(OnScreen("MainMenu/Panel"));
}

// Every change between two kits, from the menu's buttons: the chosen kit slides in, both others slide
// out, its name is stored and only its icon is marked.
TEST_F(MainMenuTest, EveryKitChangeSlidesTheKitsStoresTheNameAndMarksOneIcon) {
    struct Kit {
        const char* name;
        const char* path;
        const char* button;
        // Without its ending: "_sel.svg" is added for the marked kit and ".svg" for the others.
        const char* icon;
    };
    const Kit kits[] = {
        {"ROCK", "Main/Rockset", "MainMenu/Panel/RockButton", "Art/UI/rockset"},
        {"JAZZ", "Main/Jazzset", "MainMenu/Panel/JazzButton", "Art/UI/jazzset"},
        {"METAL", "Main/Metalset", "MainMenu/Panel/MetalButton", "Art/UI/metalset"},
    };
    for (const Kit& from : kits) {
        for (const Kit& to : kits) {
            // Both loops refer into the same array, so equal addresses mean the same kit; three
            // kits leave six ordered changes.
            if (&from == &to) continue;
            SCOPED_TRACE(std::string(from.name) + " to " + to.name);
            // Run by hand so that each pair gets a fresh app and settings. googletest calls SetUp
            // before the first pair and TearDown after the last, so the calls stay balanced.
            TearDown();
            SetUp();
            Store({Stored::Text("drumset", from.name)});
            StartApp();
            Step();
            OpenMenu();
            auto before = Clicks();
            Click(to.button);
            EXPECT_EQ(Clicks(), before + 1);
            EXPECT_EQ(StoredText("drumset"), to.name);
            // Includes the kit that is neither left nor chosen, which must get SlideOut as well.
            for (const Kit& kit : kits) {
                EXPECT_EQ(StateOf(kit.path), &kit == &to ? "SlideIn" : "SlideOut") << kit.path;
                EXPECT_EQ(OnScreen(kit.path), &kit == &to) << kit.path;
                EXPECT_EQ(SpriteOf(kit.button), std::string(kit.icon) + (&kit == &to ? "_sel.svg" : ".svg"));
            }
            EXPECT_EQ(StateOf("MainMenu"), "SlideOut");
        }
    }
}

TEST_F(MainMenuTest, TheCloseButtonClicksAndSlidesTheMenuOut) {
    StartApp();
    Step();
    OpenMenu();
    auto before = Clicks();
    Click("MainMenu/Panel/CloseButton");
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_EQ(StateOf("MainMenu"), "SlideOut");
    EXPECT_EQ(StateOf("Main/Rockset"), "InScreen") << "the kit stays";
}

TEST_F(MainMenuTest, ExitMainMenuClicksOnly) {
    StartApp();
    Step();
    OpenMenu();
    auto before = Clicks();
    Menu().ExitMainMenu();
    // Calling the method directly runs no frames, so wait as long as Click does; a slide out would
    // have moved the panel from view by then.
    Wait(0.4f);
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_EQ(StateOf("MainMenu"), "SlideIn");
    EXPECT_TRUE(OnScreen("MainMenu/Panel"));
}

TEST_F(MainMenuTest, SettingsClicksAndSlidesThePanelInOverTheOpenMenu) {
    StartApp();
    Step();
    OpenMenu();
    auto before = Clicks();
    Click("MainMenu/Panel/SettingsButton");
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_EQ(StateOf("Settings"), "SlideIn");
    EXPECT_TRUE(OnScreen("Settings/Panel"));
    EXPECT_EQ(StateOf("MainMenu"), "SlideIn");
}

TEST_F(MainMenuTest, SlidesAreEasedAndLastBetweenAFifthAndHalfASecond) {
    StartApp();
    Step();
    engine::Vec2 at = Centre("Controls/MenuButton");
    MouseDown(at);
    MouseUp(at);
    // The panel's top edge, frame by frame: it moves every frame, without a jump at the start or end.
    std::vector<float> tops;
    // Each sample follows one frame, so neighbouring samples differ by the movement of a single
    // frame.
    for (int i = 0; i < 40; ++i) {
        Step();
        tops.push_back(Object("MainMenu/Panel")->ScreenRect().y);
    }
    int moving = 0;
    float largest = 0;
    for (size_t i = 1; i < tops.size(); ++i) {
        float step = std::abs(tops[i] - tops[i - 1]);
        // Differences up to 0.01 count as standing still, so rounding does not lengthen the
        // measured slide.
        if (step > 0.01f) ++moving;
        largest = std::max(largest, step);
    }
    float seconds = static_cast<float>(moving) / static_cast<float>(fixedFps);
    EXPECT_GE(seconds, 0.2f - 0.02f);
    EXPECT_LE(seconds, 0.5f + 0.02f);
    float travel = std::abs(tops.back() - tops.front());
    // Without real travel the comparisons of step sizes below would mean nothing.
    ASSERT_GT(travel, 100);
    float first = std::abs(tops[1] - tops[0]), last = 0;
    // Searches backwards past the frames in which the panel already rests, to the last step that
    // moved it.
    for (size_t i = tops.size() - 1; i > 0; --i) {
        if (std::abs(tops[i] - tops[i - 1]) > 0.01f) {
            last = std::abs(tops[i] - tops[i - 1]);
            break;
        }
    }
    // At constant speed every step would equal the largest: 300 units in 10 frames gives steps of
    // 30, and 30 is not below 30 / 3 = 10.
    EXPECT_LT(first, largest / 3) << "eased in";
    EXPECT_LT(last, largest / 3) << "eased out";
}

}  // namespace
