// The popup service: which template a screen gets, what each Show form builds, how dialogs are counted
// while they open, close and go, and the service's registration across scene loads.
#include <gtest/gtest.h>

#include "platform/anim/Animator.h"
#include "platform/base/Log.h"
#include "platform/scene/Scene.h"
#include "platform/scene/SceneLoader.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/TextLabel.h"
#include "tests/popup/PopupTestSupport.h"

namespace {

using popuptest::PopupTest;

TEST_F(PopupTest, TheScreensShapePicksTheTemplate) {
    struct Case {
        engine::Size screen;
        const char* dialog;
    };
    // The square screen is the boundary: landscape needs a width greater than the height, so
    // 800x800 takes the portrait template.
    const Case cases[] = {
        {{1280, 720}, "VantixStdL"}, {{720, 1280}, "VantixStdP"}, {{800, 800}, "VantixStdP"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.w) + "x" + std::to_string(c.screen.h));
        StartPopups(c.screen);
        Vantix::Show("Title", "Message");
        ASSERT_EQ(DialogCount(), 1);
        EXPECT_EQ(Service().Child(0)->Name(), c.dialog);
        // Ends this app so that the next case starts with no dialog and its own screen size.
        app.reset();
    }
}

TEST_F(PopupTest, TitleAndMessageOnlyShowOneOKButtonThatClosesWithoutACallback) {
    StartPopups();
    Vantix::Show("Saved", "Your kit is stored");
    VantixStd& dialog = Dialog();
    EXPECT_EQ(dialog.textTitle->text, "Saved");
    EXPECT_EQ(dialog.textMessage->text, "Your kit is stored");
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 1);
    EXPECT_TRUE(dialog.button1->ActiveSelf());
    EXPECT_FALSE(dialog.button2->ActiveSelf());
    EXPECT_FALSE(dialog.button3->ActiveSelf());
    EXPECT_EQ(LabelOf(dialog, 1), "OK");
    // The button has no callback at all, so the tap below exercises a press that has nothing to
    // run and must still close the dialog.
    EXPECT_FALSE(dialog.actionButton1);
    Step();
    Tap(dialog, 1);
    EXPECT_TRUE(dialog.IsClosing());
    Seconds(0.2f);
    EXPECT_FALSE(Vantix::IsActive());
}

TEST_F(PopupTest, EachFormShowsItsButtonsWithTheirNamesCallbacksAndDefault) {
    StartPopups();
    std::vector<std::string> pressed;
    // Each callback keeps its own copy of the word but shares the list, so the list records which
    // buttons ran and in what order.
    auto note = [&](std::string what) { return [&pressed, what] { pressed.push_back(what); }; };

    Vantix::Show("One", "m", "Go", note("go"));
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 1);
    EXPECT_EQ(LabelOf(Dialog(), 1), "Go");
    EXPECT_EQ(Dialog().SelectedBtnIndex(), 1);

    // The earlier dialogs are left open on purpose. After the three calls Dialog(0), Dialog(1) and
    // Dialog(2) are One, Two and Three, while Dialog() moves on to the latest each time.
    Vantix::Show("Two", "m", "Yes", "No", note("yes"), note("no"), 2);
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 2);
    EXPECT_EQ(LabelOf(Dialog(), 1) + "/" + LabelOf(Dialog(), 2), "Yes/No");
    EXPECT_EQ(Dialog().SelectedBtnIndex(), 2);

    Vantix::Show("Three", "m", "A", "B", "C", note("a"), note("b"), note("c"), 3);
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 3);
    EXPECT_EQ(LabelOf(Dialog(), 3), "C");
    EXPECT_EQ(Dialog().SelectedBtnIndex(), 3);

    // Every button runs its own callback once, the newest dialog's first.
    // The newest dialog's dimmer covers the older ones until it is gone.
    Step();
    Tap(Dialog(2), 2);
    // This tap lands while the third dialog is still fading out, and its dimmer takes it. That is
    // why "yes" appears once in the list although its button is tapped twice.
    Tap(Dialog(1), 1);
    Seconds(0.2f);
    Tap(Dialog(1), 1);
    Seconds(0.2f);
    Tap(Dialog(0), 1);
    EXPECT_EQ(pressed, (std::vector<std::string>{"b", "yes", "go"}));
}

TEST_F(PopupTest, TwoDialogsCountUntilBothAreGoneAndTheNewestAnswers) {
    StartPopups();
    EXPECT_FALSE(Vantix::IsActive());
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 0);
    Vantix::Show(
        "First", "m", "A", "B", "C", [] {}, [] {}, [] {}, 1);
    Vantix::Show("Second", "m");
    EXPECT_EQ(DialogCount(), 2);
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 1) << "the newest dialog answers";
    // With equal sort orders, the newest dialog cannot be told by that number; its place among the
    // service's children decides.
    EXPECT_EQ(Dialog(0).canvas->sortOrder, Dialog(1).canvas->sortOrder);

    Dialog().ExitDialog();
    // 0.2 s is 12 frames of 1/60 s, just enough for the closing dialog to be removed.
    Seconds(0.2f);
    EXPECT_TRUE(Vantix::IsActive()) << "closing one leaves the other open";
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 3);

    Dialog().ExitDialog();
    EXPECT_TRUE(Vantix::IsActive()) << "a closing dialog still counts";
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 3) << "also while it fades out";
    // 11 frames make about 0.183 s, so the dialog must still be there; the twelfth reaches 0.2 s
    // and removes it.
    Frames(11);
    EXPECT_TRUE(Vantix::IsActive()) << "until 0.2 s have passed";
    Frames(1);
    EXPECT_FALSE(Vantix::IsActive());
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 0);
}

TEST_F(PopupTest, CallbackListsOfNoneOrMoreThanThreeShowNoButton) {
    StartPopups();
    const std::vector<std::string> names = {"a", "b", "c", "d"};
    // Four names are passed both times. With no callbacks the names alone must not produce
    // buttons, and with four callbacks the dialog must not fall back to the first three.
    for (size_t n : {0u, 4u}) {
        SCOPED_TRACE(n);
        VantixAccess::ShowList(names, std::vector<Vantix::Callback>(n, [] {}), 1);
        EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 0);
        // Dialog() throws when there is none, so this also shows that a dialog without buttons was
        // still built.
        EXPECT_EQ(Dialog().NoOfCustomButtons(), 0);
    }
    // The list form with one entry is the one-button dialog.
    VantixAccess::ShowList({"Only"}, {[] {}}, 1);
    EXPECT_EQ(LabelOf(Dialog(), 1), "Only");
}

TEST_F(PopupTest, TheServicePaintsTheDialogWithTheScenesColours) {
    StartPopups();
    const Vantix& service = *Vantix::Instance();
    const engine::Color colours[] = {service.popUpBackgroundColor, service.popUpDimmerColor,
                                     service.popUpTitleColor,      service.popUpDescColor,
                                     service.popUpButtonColor,     service.popUpButtonHiliteColor,
                                     service.popUpButtonTextColor};
    // Expected colours are read from the service instead of written out here, so the scene can be
    // recoloured without touching the test. This check keeps the comparisons from passing on fully
    // transparent values.
    for (const engine::Color& c : colours) EXPECT_GT(c.a, 0) << "the scene sets every colour of the service";
    EXPECT_EQ(service.sortOrder, 999);

    Vantix::Show(
        "A", "m", "x", "y", [] {}, [] {}, 1);
    VantixStd& d = Dialog();
    EXPECT_EQ(d.panelBox->GetComponent<engine::Image>()->color, service.popUpBackgroundColor);
    EXPECT_EQ(d.imageDimmer->GetComponent<engine::Image>()->color, service.popUpDimmerColor);
    EXPECT_EQ(d.title->GetComponent<engine::TextLabel>()->color, service.popUpTitleColor);
    EXPECT_EQ(d.desc->GetComponent<engine::TextLabel>()->color, service.popUpDescColor);
    EXPECT_EQ(d.btnColor, service.popUpButtonColor);
    EXPECT_EQ(d.btnColorHilite, service.popUpButtonHiliteColor);
    EXPECT_EQ(d.canvas->sortOrder, 999);
    // The three buttons share button 1's state colours from the template, with the service's normal one.
    const engine::ColorBlock block = d.button1->GetComponent<engine::Button>()->Colors();
    EXPECT_EQ(block.normalColor, service.popUpButtonColor);
    // The highlighted colour comes from the template. If it equalled the service's colour, the
    // test could not tell replacing the normal colour from overwriting the whole block.
    EXPECT_NE(block.highlightedColor, service.popUpButtonColor);
    // The dialog shows two buttons, so the loop also covers the hidden third one.
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(ButtonOf(d, k).GetComponent<engine::Button>()->Colors(), block) << k;
        EXPECT_EQ(ButtonOf(d, k).GetComponentInChildren<engine::TextLabel>()->color,
                  service.popUpButtonTextColor);
    }
    EXPECT_EQ(d.animator->CurrentState(), "FadeIn");
    EXPECT_EQ(d.animator->speed, 2);
}

TEST_F(PopupTest, TheDialogsOwnEventSystemWakesOnlyInASceneWithoutOne) {
    for (bool sceneHasOne : {true, false}) {
        SCOPED_TRACE(sceneHasOne);
        StartPopups({1280, 720}, sceneHasOne);
        Vantix::Show("A", "m");
        // Exactly one of the two event systems is awake in each round: the scene's if it has one,
        // otherwise the dialog's.
        EXPECT_EQ(Dialog().eventSystem->ActiveSelf(), !sceneHasOne);
        // Either way a tap reaches the button.
        Step();
        Tap(Dialog(), 1);
        EXPECT_TRUE(Dialog().IsClosing());
        app.reset();
    }
}

TEST_F(PopupTest, ACallbackThatShowsAnotherDialogMakesItTheNewest) {
    StartPopups();
    Vantix::Show("Update", "m", "Later", [] {
        Vantix::Show(
            "Sure?", "m", "Yes", "No", [] {}, [] {}, 1);
    });
    Step();
    Tap(Dialog(), 1);
    // No frame runs between the tap and this check, so the callback ran, and its dialog was added,
    // within the touch itself.
    ASSERT_EQ(DialogCount(), 2) << "the second dialog comes while the first is still present";
    EXPECT_EQ(Dialog().textTitle->text, "Sure?");
    EXPECT_TRUE(Dialog(0).IsClosing());
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 2);
    // The first dialog's time runs out while the second, which nobody closed, stays and becomes
    // the sole child.
    Seconds(0.2f);
    ASSERT_EQ(DialogCount(), 1);
    EXPECT_EQ(Dialog().textTitle->text, "Sure?");
}

TEST_F(PopupTest, APressFadesOutWithinTheTimeBeforeTheDialogIsRemoved) {
    StartPopups();
    // Both templates are checked here because the dialog shown further down uses just the
    // landscape one.
    for (const char* templ : {Vantix::kLandscapeTemplate, Vantix::kPortraitTemplate}) {
        auto built = App().GetScene().Loader().BuildTemplate({templ});
        ASSERT_TRUE(built) << built.ErrorText();
        auto* animator = built.Value()->GetComponent<engine::Animator>();
        ASSERT_TRUE(animator);
        const auto& states = animator->Controller().states;
        ASSERT_TRUE(states.count("FadeIn") && states.count("FadeOut")) << templ;
        // The dialog goes 0.2 s after the press and the fade plays at speed 3, so 0.6 s is the
        // longest clip that can finish.
        EXPECT_LE(states.at("FadeOut").length, 0.6f) << templ << ": 0.2 s at speed 3";
    }
    Vantix::Show("A", "m");
    Seconds(0.5f);
    // This reference is good only while the dialog exists, so its last use comes before the frame
    // that removes it.
    engine::SceneObject& root = Dialog().Object();
    EXPECT_FLOAT_EQ(root.Alpha(), 1) << "faded in";
    Tap(Dialog(), 1);
    EXPECT_EQ(Dialog().animator->CurrentState(), "FadeOut");
    EXPECT_EQ(Dialog().animator->speed, 3);
    // 11 frames at speed 3 play about 0.55 s of the clip, and the dialog must already be invisible
    // by then, one frame before it is removed.
    Frames(11);
    ASSERT_EQ(DialogCount(), 1);
    EXPECT_FLOAT_EQ(root.Alpha(), 0) << "out of sight before it goes";
    Frames(1);
    EXPECT_EQ(DialogCount(), 0);
}

TEST_F(PopupTest, TheDimmerCoversTheKitAndTakesItsTouches) {
    StartApp();  // the main scene on a first run: the recommendation is up
    Step();
    ASSERT_TRUE(Vantix::IsActive());
    Step();
    const engine::RectF screen =
        Object("Vantix")->GetComponentInChildren<VantixStd>()->imageDimmer->ScreenRect();
    EXPECT_EQ(screen.w, 800);
    EXPECT_EQ(screen.h, 450);
    // The crash cymbal lies outside the panel, under the dimmer only.
    const engine::Vec2 crash = Centre("Main/Rockset/crash2");
    // If the panel covered the cymbal, the touch would say nothing about the dimmer, so the test
    // stops here in that case.
    ASSERT_FALSE(
        Object("Vantix")->GetComponentInChildren<VantixStd>()->panelBox->ScreenRect().Contains(crash));
    const auto plays = Stats().poolPlaysAccepted;
    TouchDown(1, crash);
    // Checked while the finger is still down: neither the picture nor the play count may react to
    // the touch.
    EXPECT_EQ(SpriteOf("Main/Rockset/crash2"), "Art/Rock/crash2_normal.svg");
    EXPECT_EQ(Stats().poolPlaysAccepted, plays);
    TouchUp(1, crash);
}

TEST_F(PopupTest, ASecondServiceRemovesItselfAndTheFirstStaysAcrossSceneLoads) {
    StartPopups();
    Vantix* first = Vantix::Instance();
    ASSERT_TRUE(first);
    Vantix::Show("Kept", "m");
    // Loading the same file again brings in a second service while the first is registered and has
    // a dialog open.
    ASSERT_TRUE(App().LoadScene((Scratch() / "Popups.json").string()));
    Step();
    EXPECT_EQ(Vantix::Instance(), first);
    int services = 0;
    // Counts the services directly under the scene root, since comparing Instance() alone would
    // not reveal a leftover second object.
    for (int i = 0; i < App().GetScene().Root().ChildCount(); ++i)
        if (App().GetScene().Root().Child(i)->GetComponent<Vantix>()) ++services;
    EXPECT_EQ(services, 1) << "the loaded scene's own service destroyed its object";
    EXPECT_EQ(DialogCount(), 1) << "the open dialog lives on under the kept service";
    EXPECT_EQ(Dialog().textTitle->text, "Kept");
}

TEST_F(PopupTest, WithoutAServiceShowLogsAndNothingBreaks) {
    engine::LogCapture log;
    // No app is started in this test, so nothing has registered a service. The check also fails if
    // an earlier test left its service registered.
    ASSERT_EQ(Vantix::Instance(), nullptr);
    Vantix::Show("Nobody", "listens");
    Vantix::Show("Nobody", "m", "OK", [] { FAIL() << "never shown, never pressed"; });
    EXPECT_TRUE(log.Contains("no popup service is registered; the dialog \"Nobody\" is not shown",
                             engine::LogLevel::Error));
    // The static queries have to answer without an instance too: no dialog and no buttons.
    EXPECT_FALSE(Vantix::IsActive());
    EXPECT_EQ(Vantix::GetNoOfButtonsActive(), 0);
}

}  // namespace
