// The privacy/terms controller and its two layouts on the real main scene: the layout and viewer that
// suit the screen's shape, the texts and rows a show fills in, the consent record, the ways out of the
// panel with their callbacks in order, and the landscape layout's remote navigation.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "PrivacyTOSTestSupport.h"
#include "apptools/popup/Vantix.h"
#include "apptools/privacytos/PrivacyTOSPanelL.h"
#include "apptools/privacytos/PrivacyTOSPanelP.h"
#include "platform/base/Paths.h"
#include "platform/settings/SettingsStore.h"
#include "platform/ui/Canvas.h"

using apptest::kLandscape;
using apptest::kPanel;
using apptest::kPortrait;
using apptest::kToolkit;
using apptest::kViewerL;
using apptest::kViewerP;
using apptest::Stored;

namespace {

constexpr const char* kConsentKey = "PrivacyTOSAccepted";

class PrivacyTOSTest : public apptest::PrivacyTest {
protected:
    PrivacyTOSPanelL& Landscape() { return *Object(kLandscape)->GetComponent<PrivacyTOSPanelL>(); }
    std::int32_t StoredConsent() { return App().Settings()->GetInt(kConsentKey, -1); }
};

TEST_F(PrivacyTOSTest, SetUpRegistersTheControllerOrdersTheCanvasesAndHidesThePanel) {
    Start();
    EXPECT_EQ(PrivacyTOS::Instance, Object(kToolkit + "/PrivacyTOS")->GetComponent<PrivacyTOS>());
    EXPECT_FALSE(PrivacyTOS::IsActive());
    EXPECT_FALSE(ActiveSelf(kPanel));
    const int order = Tos().sortOrder;
    EXPECT_EQ(Object(kLandscape)->GetComponent<engine::Canvas>()->sortOrder, order);
    EXPECT_EQ(Object(kPortrait)->GetComponent<engine::Canvas>()->sortOrder, order);
    EXPECT_EQ(Object(kViewerL)->GetComponent<engine::Canvas>()->sortOrder, order + 1);
    EXPECT_EQ(Object(kViewerP)->GetComponent<engine::Canvas>()->sortOrder, order + 1);
    EXPECT_FALSE(PrivacyTOS::IsPrivacyTOSViewerActive());
}

TEST_F(PrivacyTOSTest, TheSettingsPrivacyButtonShowsInformationWithoutAClick) {
    Start();
    ASSERT_FALSE(Tos().description.empty()) << "the scene holds a description the button must blank";
    OpenSettings();
    const auto before = Clicks();
    Click("Settings/Panel/PrivacyButton");
    EXPECT_EQ(Clicks(), before) << "the privacy button plays no click";
    EXPECT_TRUE(PrivacyTOS::IsActive());
    EXPECT_TRUE(ActiveSelf(kLandscape + "/panelMain/closeButton"))
        << "information, not a request for consent";
    EXPECT_FALSE(ActiveSelf(kLandscape + "/panelMain/acceptButton"));
    EXPECT_EQ(TextOf(kLandscape + "/panelMain/title"), "Privacy");
    EXPECT_EQ(TextOf(kLandscape + "/panelMain/description"), "");
    // The panel's close button takes it away again; the settings stay where they were.
    Click(kLandscape + "/panelMain/closeButton/button");
    EXPECT_FALSE(PrivacyTOS::IsActive());
    EXPECT_TRUE(OnScreen("Settings/Panel/PrivacyButton"));
}

TEST_F(PrivacyTOSTest, APopupOverThePanelTakesTheKeysUntilItIsGone) {
    Start();
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    Step();
    Vantix::Show("Hello", "A popup over the panel");
    Step();
    Key(engine::Key::Down);
    Step();
    EXPECT_EQ(Landscape().SelectedRow(), 1) << "the popup has the keys";
    Key(engine::Key::Enter);  // presses the popup's OK
    Wait(0.5f);
    ASSERT_FALSE(Vantix::IsActive());
    EXPECT_FALSE(PrivacyTOS::IsPrivacyTOSViewerActive()) << "the Enter that closed the popup opens nothing";
    Key(engine::Key::Down);
    Step();
    EXPECT_EQ(Landscape().SelectedRow(), 2);
}

TEST_F(PrivacyTOSTest, TheSettingsFocusStandsStillWhileThePanelIsShown) {
    Start();
    OpenSettings();
    Key(engine::Key::Down);  // the settings take the keys and show their focus
    Step();
    engine::SceneObject* focused = App().Focus().Focused();
    ASSERT_NE(focused, nullptr);
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    Step();
    for (engine::Key key : {engine::Key::Down, engine::Key::Down, engine::Key::Up}) {
        Key(key);
        Step();
    }
    EXPECT_EQ(Landscape().SelectedRow(), 2);
    EXPECT_EQ(App().Focus().Focused(), nullptr) << "no settings focus is shown over the panel";
    PrivacyTOS::ClosePrivacyTOSPanel();
    Step();
    Key(engine::Key::Down);
    Step();
    EXPECT_NE(App().Focus().Focused(), nullptr) << "the settings take the keys back";
}

TEST_F(PrivacyTOSTest, AShowFillsTheLayoutThatSuitsTheScreen) {
    struct Case {
        engine::Size screen;
        std::string shown, other;
    };
    const Case cases[] = {{{800, 450}, kLandscape, kPortrait},
                          {{450, 800}, kPortrait, kLandscape},
                          {{600, 600}, kPortrait, kLandscape}};  // a square screen is portrait
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screen.w) + "x" + std::to_string(c.screen.h));
        Start(c.screen);
        ASSERT_FALSE(Tos().description.empty()) << "the scene holds a description the show must replace";
        PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
        Step();
        EXPECT_TRUE(PrivacyTOS::IsActive());
        EXPECT_TRUE(Object(c.shown)->ActiveInHierarchy());
        EXPECT_FALSE(ActiveSelf(c.other));
        EXPECT_EQ(TextOf(c.shown + "/panelMain/title"), "Privacy");
        EXPECT_EQ(TextOf(c.shown + "/panelMain/description"), "");
        EXPECT_EQ(TextOf(c.shown + "/panelMain/appName"), "Pulvano");
        EXPECT_EQ(Tos().title, "Privacy");
        EXPECT_EQ(Tos().description, "");
        EXPECT_EQ(ColorOf(c.shown + "/panelMain"), Tos().colorBackground);
        EXPECT_TRUE(ActiveSelf(c.shown + "/panelMain/closeButton"));
        EXPECT_FALSE(ActiveSelf(c.shown + "/panelMain/acceptButton"));
        EXPECT_EQ(Object(c.shown + "/panelMain/contactUs/text")->ActiveInHierarchy(), true);

        // The viewer of the same shape opens over it.
        PrivacyTOS::ShowPrivacyTOSViewer("policies/privacy-policy.txt");
        const std::string viewer = c.shown == kLandscape ? kViewerL : kViewerP;
        const std::string otherViewer = c.shown == kLandscape ? kViewerP : kViewerL;
        EXPECT_TRUE(ActiveSelf(viewer));
        EXPECT_FALSE(ActiveSelf(otherViewer));
        EXPECT_TRUE(PrivacyTOS::IsPrivacyTOSViewerActive());
        app.reset();
    }
}

TEST_F(PrivacyTOSTest, ConsentModeShowsOnlyAcceptAndInformationModeOnlyClose) {
    Start();
    PrivacyTOS::ShowPrivacyTOSPanel(true, "Before you play", "Please accept");
    EXPECT_TRUE(ActiveSelf(kLandscape + "/panelMain/acceptButton"));
    EXPECT_FALSE(ActiveSelf(kLandscape + "/panelMain/closeButton"));
    EXPECT_EQ(TextOf(kLandscape + "/panelMain/description"), "Please accept");
    // A show over a shown panel re-applies texts and mode without hiding it first.
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    EXPECT_TRUE(PrivacyTOS::IsActive());
    EXPECT_FALSE(ActiveSelf(kLandscape + "/panelMain/acceptButton"));
    EXPECT_TRUE(ActiveSelf(kLandscape + "/panelMain/closeButton"));
}

TEST_F(PrivacyTOSTest, RowsAndContactSectionFollowTheControllersSwitches) {
    struct Case {
        bool showPrivacy, showTOS;
        std::string contact;
        bool contactShown;
    };
    const Case cases[] = {{true, true, "", false}, {false, true, " ", true}, {true, false, "mail us", true}};
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE("contact \"" + c.contact + "\"");
        Tos().showPrivacy = c.showPrivacy;
        Tos().showTOS = c.showTOS;
        Tos().contactUsDetails = c.contact;
        const std::string before = TextOf(kLandscape + "/panelMain/contactUs/text");
        PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
        EXPECT_EQ(ActiveSelf(kLandscape + "/panelMain/privacyRow"), c.showPrivacy);
        EXPECT_EQ(ActiveSelf(kLandscape + "/panelMain/tosRow"), c.showTOS);
        EXPECT_EQ(PrivacyTOS::IsShowPrivacyChecked(), c.showPrivacy);
        EXPECT_EQ(PrivacyTOS::IsTOSChecked(), c.showTOS);
        EXPECT_EQ(ActiveSelf(kLandscape + "/panelMain/contactUs"), c.contactShown);
        // An empty contact text leaves the label as it was; any other text is shown.
        EXPECT_EQ(TextOf(kLandscape + "/panelMain/contactUs/text"), c.contactShown ? c.contact : before);
    }
}

TEST_F(PrivacyTOSTest, AcceptingRecordsConsentEachTimeAndCallsBackEachTime) {
    Start();
    RecordCallbacks();
    EXPECT_FALSE(PrivacyTOS::WasConsentAccpeted());
    PrivacyTOS::ShowPrivacyTOSPanel(true, "Terms", "");
    Landscape().AcceptTOSPrivacy();
    EXPECT_EQ(calls, (std::vector<std::string>{"accepted (shown)", "closed (shown)"}));
    EXPECT_FALSE(PrivacyTOS::IsActive());
    EXPECT_EQ(StoredConsent(), 1);
    EXPECT_TRUE(PrivacyTOS::WasConsentAccpeted());

    // A later consent-mode show: accepting again writes 1 again and calls back again.
    ASSERT_TRUE(App().Settings()->SetInt(kConsentKey, 7));
    EXPECT_FALSE(PrivacyTOS::WasConsentAccpeted()) << "only exactly 1 means accepted";
    calls.clear();
    PrivacyTOS::ShowPrivacyTOSPanel(true, "Terms", "");
    Landscape().AcceptTOSPrivacy();
    EXPECT_EQ(calls, (std::vector<std::string>{"accepted (shown)", "closed (shown)"}));
    EXPECT_EQ(StoredConsent(), 1);

    // Nothing saved explicitly: the store commits it on its own, here when the app ends.
    app.reset();
    auto store = engine::SettingsStore::Open(SettingsFile());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetInt(kConsentKey, -1), 1);
}

TEST_F(PrivacyTOSTest, AStoredConsentIsReadAsAccepted) {
    Store({Stored::Int(kConsentKey, 1)});
    Start();
    EXPECT_TRUE(PrivacyTOS::WasConsentAccpeted());
}

TEST_F(PrivacyTOSTest, TheWaysOutCallTheirCallbacksInOrder) {
    enum class Way { CloseButton, Back };
    struct Case {
        const char* name;
        bool consent;
        Way way;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"close button", false, Way::CloseButton, {"closed (shown)"}},
        {"back, consent", true, Way::Back, {"declined (shown)", "closed (shown)"}},
        {"back, information", false, Way::Back, {"closed (shown)"}},
    };
    Start();
    RecordCallbacks();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        PrivacyTOS::ShowPrivacyTOSPanel(c.consent, "Privacy", "");
        if (c.way == Way::CloseButton)
            Landscape()._Close();
        else
            PrivacyTOSTestAccess::Back(Tos());
        EXPECT_EQ(calls, c.calls) << "IsActive() is still true inside the callbacks";
        EXPECT_FALSE(PrivacyTOS::IsActive());
        EXPECT_EQ(StoredConsent(), -1);
    }
}

TEST_F(PrivacyTOSTest, BackOnAHiddenPanelStillCallsTheCallbacks) {
    Start();
    RecordCallbacks();
    PrivacyTOS::ShowPrivacyTOSPanel(true, "Terms", "");
    PrivacyTOS::ClosePrivacyTOSPanel();
    calls.clear();
    // The mode of the last show outlives the close.
    PrivacyTOSTestAccess::Back(Tos());
    EXPECT_EQ(calls, (std::vector<std::string>{"declined (hidden)", "closed (hidden)"}));
    calls.clear();
    PrivacyTOS::ClosePrivacyTOSPanel();
    EXPECT_EQ(calls, (std::vector<std::string>{"closed (hidden)"}));
    EXPECT_EQ(StoredConsent(), -1) << "a refusal writes nothing";
}

TEST_F(PrivacyTOSTest, BackWithAViewerOpenClosesOnlyTheViewer) {
    Start();
    RecordCallbacks();
    PrivacyTOS::ShowPrivacyTOSPanel(true, "Terms", "");
    Landscape().ShowPrivacyViewer();
    ASSERT_TRUE(PrivacyTOS::IsPrivacyTOSViewerActive());
    PrivacyTOSTestAccess::Back(Tos());
    EXPECT_FALSE(PrivacyTOS::IsPrivacyTOSViewerActive());
    EXPECT_TRUE(PrivacyTOS::IsActive());
    EXPECT_TRUE(calls.empty());
    PrivacyTOSTestAccess::Back(Tos());
    EXPECT_FALSE(PrivacyTOS::IsActive());
    EXPECT_EQ(calls, (std::vector<std::string>{"declined (shown)", "closed (shown)"}));
}

TEST_F(PrivacyTOSTest, AShowInTheOtherOrientationLeavesTheFirstLayoutActive) {
    Start({800, 450});
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    Resize({450, 800});
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "again");
    EXPECT_TRUE(ActiveSelf(kPortrait));
    EXPECT_TRUE(ActiveSelf(kLandscape)) << "the other layout's canvas is not touched";
    EXPECT_EQ(TextOf(kPortrait + "/panelMain/description"), "again");
    // Closing hides the root; the layouts keep their own state under it.
    PrivacyTOS::ClosePrivacyTOSPanel();
    EXPECT_FALSE(Object(kPortrait)->ActiveInHierarchy());
    EXPECT_FALSE(Object(kLandscape)->ActiveInHierarchy());
}

// The landscape layout's three rows, driven through the controller's remote handlers.
enum Move { D, U };

struct NavCase {
    const char* name;
    bool showPrivacy, showTOS;
    std::vector<Move> moves;
    std::vector<std::int32_t> rows;  // the row selected after each move
};

class RemoteNavigationTest : public PrivacyTOSTest, public ::testing::WithParamInterface<NavCase> {};

void PrintTo(const NavCase& c, std::ostream* os) {
    *os << c.name;
}

TEST_P(RemoteNavigationTest, MovesBetweenTheShownRows) {
    const NavCase& c = GetParam();
    Start();
    Tos().showPrivacy = c.showPrivacy;
    Tos().showTOS = c.showTOS;
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    std::vector<std::int32_t> rows;
    for (Move m : c.moves) {
        if (m == D)
            PrivacyTOSTestAccess::Down(Tos());
        else
            PrivacyTOSTestAccess::Up(Tos());
        rows.push_back(Landscape().SelectedRow());
    }
    EXPECT_EQ(rows, c.rows);
}

// clang-format off
const NavCase kNavCases[] = {
    {"AllRows", true, true, {D, D, D, U, U, U}, {2, 3, 1, 3, 2, 1}},
    // The hidden terms row is skipped both ways: down 1 -> 3, up 3 -> 1, down 3 wraps to 1, up 1 wraps to 3.
    {"NoTerms", true, false, {D, U, D, D, U}, {3, 1, 3, 1, 3}},
    // The privacy row stays in the cycle when it is hidden.
    {"NoPrivacy", false, true, {D, D, D, U, U, U}, {2, 3, 1, 3, 2, 1}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Rows, RemoteNavigationTest, ::testing::ValuesIn(kNavCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrivacyTOSTest, TheHighlightLightsTheSelectedRowOnly) {
    Start();
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    const std::string rows[] = {"privacyRow", "tosRow", "closeButton", "acceptButton"};
    const engine::Color sceneColour = ColorOf(kLandscape + "/panelMain/privacyRow");
    EXPECT_GT(sceneColour.a, 0) << "before the first highlight the rows keep the scene's colours";
    PrivacyTOSTestAccess::Down(Tos());  // row 2
    for (const auto& row : rows)
        EXPECT_EQ(ColorOf(kLandscape + "/panelMain/" + row),
                  row == "tosRow" ? engine::Color::White() : engine::Color::Clear())
            << row;
    PrivacyTOSTestAccess::Down(Tos());  // row 3 lights both buttons; only the shown one is seen
    EXPECT_EQ(ColorOf(kLandscape + "/panelMain/closeButton"), engine::Color::White());
    EXPECT_EQ(ColorOf(kLandscape + "/panelMain/acceptButton"), engine::Color::White());
    EXPECT_EQ(ColorOf(kLandscape + "/panelMain/tosRow"), engine::Color::Clear());

    // A show neither resets the row nor redraws the highlight.
    PrivacyTOS::ClosePrivacyTOSPanel();
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    EXPECT_EQ(Landscape().SelectedRow(), 3);
    EXPECT_EQ(ColorOf(kLandscape + "/panelMain/closeButton"), engine::Color::White());
}

TEST_F(PrivacyTOSTest, CentreOnEachRow) {
    Start();
    RecordCallbacks();
    Tos().showPrivacy = false;  // row 1 is still reached and opens the privacy policy
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    PrivacyTOSTestAccess::Center(Tos());
    EXPECT_TRUE(PrivacyTOS::IsPrivacyTOSViewerActive());

    // While a viewer is open, up, down and centre change nothing.
    PrivacyTOSTestAccess::Down(Tos());
    PrivacyTOSTestAccess::Up(Tos());
    PrivacyTOSTestAccess::Up(Tos());
    PrivacyTOSTestAccess::Center(Tos());
    EXPECT_EQ(Landscape().SelectedRow(), 1);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(PrivacyTOS::IsPrivacyTOSViewerActive());
    PrivacyTOSTestAccess::Back(Tos());

    PrivacyTOSTestAccess::Down(Tos());
    PrivacyTOSTestAccess::Center(Tos());
    EXPECT_TRUE(PrivacyTOS::IsPrivacyTOSViewerActive()) << "row 2 opens the terms";
    PrivacyTOSTestAccess::Back(Tos());

    // Row 3 of an information-mode panel records consent when none is recorded, then closes.
    PrivacyTOSTestAccess::Down(Tos());
    PrivacyTOSTestAccess::Center(Tos());
    EXPECT_EQ(calls, (std::vector<std::string>{"accepted (shown)", "closed (shown)"}));
    EXPECT_EQ(StoredConsent(), 1);
    EXPECT_FALSE(PrivacyTOS::IsActive());

    // With consent recorded it only closes.
    calls.clear();
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    PrivacyTOSTestAccess::Center(Tos());
    EXPECT_EQ(calls, (std::vector<std::string>{"closed (shown)"}));
}

TEST_F(PrivacyTOSTest, ThePortraitLayoutsControlsActThroughTheController) {
    Start({450, 800});
    RecordCallbacks();
    PrivacyTOS::ShowPrivacyTOSPanel(true, "Terms", "");
    auto* portrait = Object(kPortrait)->GetComponent<PrivacyTOSPanelP>();
    portrait->ShowTOSText();
    EXPECT_TRUE(ActiveSelf(kViewerP));
    PrivacyTOSTestAccess::Back(Tos());
    portrait->Accept();
    EXPECT_EQ(calls, (std::vector<std::string>{"accepted (shown)", "closed (shown)"}));
    EXPECT_EQ(StoredConsent(), 1);
}

TEST_F(PrivacyTOSTest, TheBootstrapsControllerSurvivesASceneLoad) {
    Start();
    PrivacyTOS* registered = PrivacyTOS::Instance;
    engine::SceneObject* toolkit = Object(kToolkit);
    ASSERT_TRUE(App().LoadScene("Scenes/Main.json"));
    Step();
    EXPECT_EQ(App().GetScene().FindPath(kToolkit), toolkit);
    EXPECT_EQ(PrivacyTOS::Instance, registered) << "the controller registered first stays";
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    EXPECT_TRUE(toolkit->FindPath("PrivacyTOSPanel")->ActiveSelf());
}

TEST_F(PrivacyTOSTest, TheControllerIsSetUpWhateverTheBootstrapsSwitchesHold) {
    // The toolkit's part of the main scene, with both switches off, as a scene of its own.
    std::ifstream in(engine::ResolveAsset("Scenes/PrivacyTOS.json"));
    nlohmann::json part = nlohmann::json::parse(in);
    for (auto& component : part["objects"][0]["components"])
        if (component["type"] == "KestrowAppTools")
            component["enableTVControls"] = component["enablePrivacyTOS"] = false;
    const auto scene = Scratch() / "toolkit only.json";
    std::ofstream(scene) << nlohmann::json{{"reference", {1920, 1080}}, {"objects", part["objects"]}}.dump();
    StartApp(scene.string());
    ASSERT_NE(PrivacyTOS::Instance, nullptr);
    EXPECT_FALSE(PrivacyTOS::IsActive());
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    EXPECT_TRUE(PrivacyTOS::IsActive());
}

TEST_F(PrivacyTOSTest, RemoteKeysDriveTheShownLandscapePanel) {
    Start();
    RecordCallbacks();
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    Key(engine::Key::Enter);  // the press that came with the opening is not taken again here
    Step();
    EXPECT_FALSE(PrivacyTOS::IsPrivacyTOSViewerActive());
    auto press = [this](engine::Key key) {
        Key(key);
        Step();
    };
    press(engine::Key::Down);
    press(engine::Key::Down);
    press(engine::Key::Up);
    EXPECT_EQ(Landscape().SelectedRow(), 2);
    press(engine::Key::Enter);
    ASSERT_TRUE(PrivacyTOS::IsPrivacyTOSViewerActive()) << "Enter on row 2 opens the terms";
    // In the open document the arrows scroll and Enter closes it; the rows stay where they were.
    press(engine::Key::Down);
    EXPECT_EQ(Landscape().SelectedRow(), 2);
    press(engine::Key::Enter);
    EXPECT_FALSE(PrivacyTOS::IsPrivacyTOSViewerActive());
    EXPECT_TRUE(PrivacyTOS::IsActive());
    press(engine::Key::Down);
    press(engine::Key::Enter);
    EXPECT_FALSE(PrivacyTOS::IsActive());
    EXPECT_EQ(calls, (std::vector<std::string>{"accepted (shown)", "closed (shown)"}));

    // Escape stays the application controller's: it quits, the panel takes no part.
    PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
    Step();
    press(engine::Key::Escape);
    EXPECT_TRUE(App().QuitRequested());
    EXPECT_TRUE(PrivacyTOS::IsActive());
}

// On a portrait or square screen the panel's buttons take part in the focus navigation as the menus'
// do: the arrows move between them, Enter presses the focused one; an open document scrolls with the
// arrows and closes with Enter. The landscape layout's rows are left alone.
TEST_F(PrivacyTOSTest, KeysDriveThePortraitPanelThroughTheFocus) {
    RecordCallbacks();  // the callback lists are class-wide: they stay across the runs
    for (engine::Size screen : {engine::Size{450, 800}, engine::Size{600, 600}}) {
        SCOPED_TRACE(std::to_string(screen.w) + "x" + std::to_string(screen.h));
        calls.clear();
        Start(screen);
        OpenSettings();
        PrivacyTOS::ShowPrivacyTOSPanel(false, "Privacy", "");
        Step();
        auto press = [this](engine::Key key) {
            Key(key);
            Step();
        };
        auto focused = [this] {
            engine::SceneObject* f = App().Focus().Focused();
            return f ? f->Path() : std::string("(none)");
        };
        press(engine::Key::Down);  // the first key shows the focus on the panel's first button
        EXPECT_EQ(focused(), kPortrait + "/panelMain/privacyRow");
        press(engine::Key::Down);
        EXPECT_EQ(focused(), kPortrait + "/panelMain/tosRow");
        press(engine::Key::Enter);
        ASSERT_TRUE(PrivacyTOS::IsPrivacyTOSViewerActive()) << "Enter on the terms row opens them";
        EXPECT_TRUE(Object(kViewerP)->ActiveSelf());
        press(engine::Key::Down);
        EXPECT_TRUE(PrivacyTOS::IsPrivacyTOSViewerActive()) << "the arrows scroll the document";
        EXPECT_EQ(App().Focus().Focused(), nullptr) << "no focus moves under the document";
        press(engine::Key::Enter);
        EXPECT_FALSE(PrivacyTOS::IsPrivacyTOSViewerActive()) << "Enter closes the document";
        EXPECT_TRUE(PrivacyTOS::IsActive());
        for (engine::Key key : {engine::Key::Down, engine::Key::Down, engine::Key::Down}) press(key);
        EXPECT_EQ(focused(), kPortrait + "/panelMain/closeButton/button");
        press(engine::Key::Enter);
        EXPECT_FALSE(PrivacyTOS::IsActive()) << "Enter on Close closes the panel";
        EXPECT_EQ(calls, (std::vector<std::string>{"closed (shown)"}));
        EXPECT_EQ(Object(kLandscape)->GetComponent<PrivacyTOSPanelL>()->SelectedRow(), 1);
        press(engine::Key::Down);
        EXPECT_EQ(focused().rfind("Settings/", 0), 0u) << focused() << ": the settings take the keys back";
        app.reset();
    }
}

}  // namespace
