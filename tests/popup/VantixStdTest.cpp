// The dialog view: the selection and its highlight colours, presses by touch, by keys and by the
// navigation operations, closing without callbacks, and the input a closing dialog no longer takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>

#include "platform/anim/Animator.h"
#include "platform/runtime/App.h"
#include "platform/runtime/Engine.h"
#include "platform/ui/Button.h"
#include "tests/popup/PopupTestSupport.h"

namespace {

using popuptest::PopupTest;

enum class Move { Left, Right, Centre };

struct SelectionCase {
    const char* name;
    int buttons;
    int defaultButton;
    std::vector<Move> moves;
    int selected;  // after the moves
    int pressed;   // the button whose callback ran, 0 for none
    bool closes;   // the dialog was pressed (a hidden button has no callback to run)
};

// clang-format off
const SelectionCase kSelectionCases[] = {
    {"OneButtonStaysAtOne", 1, 1, {Move::Left, Move::Right, Move::Right}, 1, 0, false},
    {"OneButtonCentrePressesIt", 1, 1, {Move::Right, Move::Centre}, 1, 1, true},
    {"TwoButtonsRightThenStays", 2, 1, {Move::Right, Move::Right}, 2, 0, false},
    {"TwoButtonsBackToOneAndStays", 2, 1, {Move::Right, Move::Left, Move::Left}, 1, 0, false},
    {"ThreeButtonsStayAtThree", 3, 3, {Move::Right}, 3, 0, false},
    {"ThreeButtonsCentrePressesTheSelected", 3, 1, {Move::Right, Move::Centre}, 2, 2, true},
    {"DefaultZeroCentrePressesNothing", 2, 0, {Move::Centre}, 0, 0, false},
    {"DefaultZeroRightSelectsOne", 2, 0, {Move::Right}, 1, 0, false},
    {"DefaultZeroLeftSelectsOne", 2, 0, {Move::Left}, 1, 0, false},
    // Centre on a number without a shown button presses that hidden button, which closes the dialog.
    {"DefaultPastTheButtonsPressesTheHiddenOne", 2, 3, {Move::Centre}, 3, 0, true},
    {"DefaultFarPastTheButtonsPressesNothing", 2, 4, {Move::Centre}, 4, 0, false},
    {"DefaultPastTheButtonsRightComesBack", 2, 3, {Move::Right, Move::Centre}, 2, 2, true},
    // The extremes of the default's range move like any other number, without overflowing.
    {"DefaultAtTheTopRightComesBack", 2, std::numeric_limits<std::int32_t>::max(), {Move::Right}, 2, 0,
     false},
    {"DefaultAtTheBottomLeftSelectsOne", 3, std::numeric_limits<std::int32_t>::min(), {Move::Left}, 1, 0,
     false},
};
// clang-format on

class SelectionTest : public PopupTest, public ::testing::WithParamInterface<SelectionCase> {};

TEST_P(SelectionTest, MovesWithoutWrappingAndCentrePressesTheSelectedNumber) {
    const SelectionCase& c = GetParam();
    StartPopups();
    int pressed = 0;
    auto press = [&pressed](int k) { return [&pressed, k] { pressed = k; }; };
    if (c.buttons == 1) Vantix::Show("T", "m", "A", press(1));
    if (c.buttons == 2) Vantix::Show("T", "m", "A", "B", press(1), press(2), c.defaultButton);
    if (c.buttons == 3) Vantix::Show("T", "m", "A", "B", "C", press(1), press(2), press(3), c.defaultButton);
    VantixStd& d = Dialog();
    EXPECT_EQ(d.DefaultButtonIndex(), c.defaultButton) << "stored unchanged";
    for (Move m : c.moves) {
        if (m == Move::Left) VantixStdAccess::Left(d);
        if (m == Move::Right) VantixStdAccess::Right(d);
        if (m == Move::Centre) VantixStdAccess::Centre(d);
    }
    EXPECT_EQ(d.SelectedBtnIndex(), c.selected);
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(d.IsClosing(), c.closes);
}

INSTANTIATE_TEST_SUITE_P(Dialogs, SelectionTest, ::testing::ValuesIn(kSelectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

engine::Color NormalOf(engine::SceneObject* button) {
    return button->GetComponent<engine::Button>()->Colors().normalColor;
}

TEST_F(PopupTest, TheSelectedButtonTakesTheHighlightOnceTheSelectionMoves) {
    StartPopups();
    Vantix::Show(
        "T", "m", "A", "B", [] {}, [] {}, 2);
    VantixStd& d = Dialog();
    // Channels chosen to land on a half: 128.5 and 3.5 go to the even 128 and 4, 127.5 to 128; out of
    // range values clamp.
    d.btnColor = {128.5f / 255.f, 3.5f / 255.f, 1.5f, -0.25f};
    d.btnColorHilite = {0.5f, 2.5f / 255.f, 1, 1};
    const engine::Color plain{128 / 255.f, 4 / 255.f, 1, 0}, hilite{128 / 255.f, 2 / 255.f, 1, 1};
    const engine::Color shown = NormalOf(d.button1);
    EXPECT_EQ(NormalOf(d.button2), shown) << "the fade-in recolours nothing";

    VantixStdAccess::Left(d);
    EXPECT_EQ(NormalOf(d.button1), hilite);
    EXPECT_EQ(NormalOf(d.button2), plain);
    EXPECT_EQ(NormalOf(d.button3), plain) << "the hidden third button too";
    VantixStdAccess::Right(d);
    EXPECT_EQ(NormalOf(d.button1), plain);
    EXPECT_EQ(NormalOf(d.button2), hilite);
    // The other state colours stay button 1's.
    EXPECT_EQ(d.button2->GetComponent<engine::Button>()->Colors().pressedColor,
              d.button1->GetComponent<engine::Button>()->Colors().pressedColor);
}

TEST_F(PopupTest, AOneButtonDialogIsNeverRecoloured) {
    StartPopups();
    Vantix::Show("T", "m", "A", [] {});
    VantixStd& d = Dialog();
    const engine::Color shown = NormalOf(d.button1);
    VantixStdAccess::Right(d);
    VantixStdAccess::Left(d);
    EXPECT_EQ(NormalOf(d.button1), shown);
}

TEST_F(PopupTest, BackAndExitCloseWithoutAnyCallback) {
    StartPopups();
    int calls = 0;
    const std::function<void(VantixStd&)> closers[] = {[](VantixStd& d) { VantixStdAccess::Back(d); },
                                                       [](VantixStd& d) { d.ExitDialog(); }};
    for (auto& close : closers) {
        Vantix::Show(
            "T", "m", "A", "B", [&] { ++calls; }, [&] { ++calls; }, 1);
        VantixStd& d = Dialog();
        close(d);
        EXPECT_TRUE(d.IsClosing());
        EXPECT_EQ(d.animator->CurrentState(), "FadeOut");
        EXPECT_EQ(d.ReturnNoOfActiveButtons(), 2) << "still two while it fades out";
        Seconds(0.2f);
        EXPECT_EQ(DialogCount(), 0);
    }
    EXPECT_EQ(calls, 0);
}

TEST_F(PopupTest, AButtonWithoutACallbackOnlyCloses) {
    StartPopups();
    // Button 1 may come without one; button 2 without one is the caller's slip and still only closes.
    for (int k : {1, 2}) {
        Vantix::Show("T", "m", "A", "B", nullptr, nullptr, k);
        Step();
        Tap(Dialog(), k);
        EXPECT_TRUE(Dialog().IsClosing());
        Seconds(0.2f);
        EXPECT_EQ(DialogCount(), 0);
    }
}

TEST_F(PopupTest, KeysDriveTheNewestOpenDialog) {
    StartPopups();
    std::vector<std::string> pressed;
    Vantix::Show(
        "Below", "m", "X", "Y", [&] { pressed.push_back("below-x"); }, [&] { pressed.push_back("below-y"); },
        1);
    Vantix::Show(
        "Top", "m", "A", "B", [&] { pressed.push_back("top-a"); }, [&] { pressed.push_back("top-b"); }, 1);
    Key(engine::Key::Right);
    Step();
    EXPECT_EQ(Dialog(1).SelectedBtnIndex(), 2);
    EXPECT_EQ(Dialog(0).SelectedBtnIndex(), 1) << "the older dialog stays where it was";
    Key(engine::Key::Enter);
    Step();
    // While the pressed dialog fades out, it still covers the one below, which takes no keys.
    for (engine::Key k : {engine::Key::Enter, engine::Key::Right, engine::Key::Enter}) {
        Key(k);
        Step();
    }
    EXPECT_EQ(pressed, (std::vector<std::string>{"top-b"}));
    EXPECT_EQ(Dialog(0).SelectedBtnIndex(), 1);
    EXPECT_FALSE(Dialog(0).IsClosing());
    Seconds(0.2f);
    ASSERT_EQ(DialogCount(), 1);
    Key(engine::Key::Enter);
    Step();
    EXPECT_EQ(pressed, (std::vector<std::string>{"top-b", "below-x"})) << "once it is gone, the one below";
    Key(engine::Key::Enter);
    Step();
    EXPECT_EQ(pressed.size(), 2u) << "closing dialogs take no keys";
    Seconds(0.2f);
    EXPECT_FALSE(Vantix::IsActive());
}

// A dialog shown with no callback, or with more than three, shows no button; centre still presses the
// selected (hidden) one, so the keys close it as they close any other.
TEST_F(PopupTest, ADialogWithoutShownButtonsClosesByKeys) {
    StartPopups();
    int ran = 0;
    const auto count = [&ran] { ++ran; };
    for (std::size_t callbacks : {0u, 4u}) {
        SCOPED_TRACE(callbacks);
        ran = 0;
        VantixAccess::ShowList(std::vector<std::string>(callbacks, "B"),
                               std::vector<Vantix::Callback>(callbacks, count), 1);
        ASSERT_EQ(Dialog().ReturnNoOfActiveButtons(), 0);
        Step();
        Key(engine::Key::Enter);
        Step();
        EXPECT_TRUE(Dialog().IsClosing());
        EXPECT_EQ(ran, 0) << "a hidden button of such a dialog has no callback";
        Seconds(0.2f);
        EXPECT_EQ(DialogCount(), 0);
    }
}

TEST_F(PopupTest, EnterTwiceOrATapAfterItRunsTheCallbackOnce) {
    StartPopups();
    int ok = 0;
    Vantix::Show("T", "m", "OK", [&] { ++ok; });
    Step();
    Key(engine::Key::Enter);
    Key(engine::Key::Enter);
    Step();
    Tap(Dialog(), 1);
    Key(engine::Key::Enter);
    Step();
    EXPECT_EQ(ok, 1);
}

TEST_F(PopupTest, AKeyOfTheFrameThatShowsADialogDoesNotPressIt) {
    // The recommendation comes up in the first frame's steps, with Enter down for that frame.
    StartApp();
    Key(engine::Key::Enter);
    Step();
    ASSERT_TRUE(Vantix::IsActive());
    Seconds(0.5f);
    EXPECT_FALSE(Object("Vantix")->GetComponentInChildren<VantixStd>()->IsClosing());
    Key(engine::Key::Enter);
    Step();
    EXPECT_TRUE(Object("Vantix")->GetComponentInChildren<VantixStd>()->IsClosing());
}

TEST_F(PopupTest, AKeyOfTheFrameThatShowsADialogDoesNotReachTheOneBelowIt) {
    // A dialog is already up when the recommendation comes in the first frame's steps, with Enter down
    // for that frame: the key is not passed on to the older dialog, which the new one covers.
    StartApp();
    int older = 0;
    Vantix::Show("Older", "m", "OK", [&] { ++older; });
    Key(engine::Key::Enter);
    Step();
    ASSERT_EQ(DialogCount(), 2);
    EXPECT_EQ(older, 0);
    EXPECT_FALSE(Dialog(0).IsClosing());
    EXPECT_FALSE(Dialog(1).IsClosing());
    Key(engine::Key::Enter);
    Step();
    EXPECT_TRUE(Dialog(1).IsClosing()) << "the next Enter presses the newest";
    EXPECT_EQ(older, 0);
}

TEST_F(PopupTest, WhileADialogIsPresentTheMenusBelowTakeNoKeys) {
    StartApp();  // the main scene on a first run: the recommendation is up over the kit screen's buttons
    Step();
    ASSERT_TRUE(engine::App::ModalLayerOpen());
    for (engine::Key k : {engine::Key::Down, engine::Key::Right, engine::Key::Enter}) {
        Key(k);
        Step();
    }
    EXPECT_EQ(App().Focus().Focused(), nullptr) << "no focus shows or moves behind the dialog";
    EXPECT_EQ(StateOf("MainMenu"), "OffScreen") << "Enter pressed the dialog's OK, not a menu button";
    // The frame of the press counts towards the 0.2 s.
    Frames(10);
    EXPECT_TRUE(engine::App::ModalLayerOpen()) << "the closing dialog still covers the screen";
    Frames(1);
    EXPECT_FALSE(Vantix::IsActive());
    EXPECT_FALSE(engine::App::ModalLayerOpen());
    Key(engine::Key::Down);
    Step();
    EXPECT_NE(App().Focus().Focused(), nullptr) << "then the keys reach the kit screen again";
}

TEST_F(PopupTest, EscapeIsLeftToTheApplication) {
    StartPopups();
    Vantix::Show("T", "m", "OK", [] {});
    Step();
    Key(engine::Key::Escape);
    Step();
    EXPECT_FALSE(Dialog().IsClosing());
}

}  // namespace
