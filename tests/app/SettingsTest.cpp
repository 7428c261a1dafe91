// The settings panel of the real main scene: what it shows when it opens, the lag-optimisation and reverb
// switches (reverb forced off under lag optimisation, lag optimisation stored at once), the version line,
// the store and social links, and the objects it finds by name, which the loader checks.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "MenuTestSupport.h"
#include "apptools/platformhelper/PlatformHelper.h"
#include "core/Globals.h"
#include "menus/Settings.h"
#include "platform/backend/sdl/SdlBackends.h"
#include "platform/base/Log.h"
#include "platform/sceneaudio/ReverbFilter.h"

using apptest::Stored;

namespace {

const std::string kPanel = "Settings/Panel/";

// Runs the main scene with chosen stored settings and reaches the panel's objects by path. Start
// must run before anything else here, because the helpers look into the loaded scene and the
// filter pointer is null until then.
class SettingsTest : public apptest::MenuTest {
protected:
    // The values are stored before the app starts so that it comes up with them; an empty list
    // leaves the defaults of a first run.
    void Start(std::vector<Stored> stored = {}) {
        Store(stored);
        StartApp();
        Step();
        filter = Object("ReverbFilter")->GetComponent<engine::ReverbFilter>();
        ASSERT_TRUE(filter);
    }
    Settings& Panel() { return *Object("Settings")->GetComponent<Settings>(); }
    // Asks for activity in the whole hierarchy, so an object under an inactive parent counts as
    // hidden too. The name must exist, as the result of the lookup is dereferenced unchecked.
    bool Shown(const std::string& name) { return Object(kPanel + name)->ActiveInHierarchy(); }

    engine::ReverbFilter* filter = nullptr;
};

TEST_F(SettingsTest, OpenedWithLagOnReverbIsForcedOffAndItsSwitchHidden) {
    Start();  // a first run: lag optimisation is on
    // Reverb is switched on by hand after the start, otherwise finding it off below would not show
    // that opening the panel forced it off.
    Globals::ReverbOn = true;
    filter->SetEnabled(true);
    OpenSettings();
    EXPECT_EQ(SpriteOf(kPanel + "settingslagopt_img"), "Art/UI/switchon.svg");
    EXPECT_EQ(TextOf(kPanel + "settingslagopt_text"), "Audio Lag Optimization (Reverb disabled)");
    EXPECT_FALSE(Shown("ReverbSwitch"));
    EXPECT_FALSE(Shown("ReverbText"));
    // The flag, the scene's filter and the audio output are checked separately, since one could
    // change without the others.
    EXPECT_FALSE(Globals::ReverbOn);
    EXPECT_FALSE(filter->Enabled());
    EXPECT_FALSE(Audio().ReverbEnabled());
}

TEST_F(SettingsTest, OpenedWithLagOffAndReverbOnBothSwitchesShowTheirState) {
    Start({Stored::Int("LagOpt", 0)});
    Globals::ReverbOn = true;
    OpenSettings();
    EXPECT_EQ(SpriteOf(kPanel + "settingslagopt_img"), "Art/UI/switchoff.svg");
    EXPECT_EQ(TextOf(kPanel + "settingslagopt_text"), "Audio Lag Optimization");
    EXPECT_TRUE(Shown("ReverbSwitch"));
    EXPECT_EQ(SpriteOf(kPanel + "ReverbSwitch"), "Art/UI/switchon.svg");
    EXPECT_TRUE(Globals::ReverbOn);
}

TEST_F(SettingsTest, TurningLagOffShowsTheReverbSwitchOffAndIsStoredAtOnce) {
    Start();
    OpenSettings();
    auto before = Clicks();
    Click(kPanel + "settingslagopt_img");
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_FALSE(Globals::LagOpt);
    // Read while the panel is still open, which shows that the value does not wait for the panel
    // to close.
    EXPECT_EQ(StoredInt("LagOpt"), 0);
    EXPECT_EQ(SpriteOf(kPanel + "settingslagopt_img"), "Art/UI/switchoff.svg");
    EXPECT_EQ(TextOf(kPanel + "settingslagopt_text"), "Audio Lag Optimization");
    EXPECT_TRUE(Shown("ReverbSwitch"));
    EXPECT_TRUE(Shown("ReverbText"));
    EXPECT_EQ(SpriteOf(kPanel + "ReverbSwitch"), "Art/UI/switchoff.svg");
    EXPECT_FALSE(Globals::ReverbOn) << "turning lag off does not turn reverb on";

    // And on again: reverb is forced off, its switch hidden, and that too is stored.
    Click(kPanel + "ReverbSwitch");
    // Stops here if reverb did not come on, because the forced switch-off below would then prove
    // nothing.
    ASSERT_TRUE(Globals::ReverbOn);
    Click(kPanel + "settingslagopt_img");
    EXPECT_TRUE(Globals::LagOpt);
    EXPECT_EQ(StoredInt("LagOpt"), 1);
    EXPECT_FALSE(Globals::ReverbOn);
    EXPECT_FALSE(filter->Enabled());
    EXPECT_FALSE(Shown("ReverbSwitch"));
    // The hidden switch must also have its picture reset, or it would show the old state when it
    // appears again.
    EXPECT_EQ(SpriteOf(kPanel + "ReverbSwitch"), "Art/UI/switchoff.svg");
}

TEST_F(SettingsTest, TheReverbSwitchTurnsTheFilterOnAndOffAndIsNeverStored) {
    Start({Stored::Int("LagOpt", 0)});
    OpenSettings();
    auto before = Clicks();
    Click(kPanel + "ReverbSwitch");
    EXPECT_TRUE(Globals::ReverbOn);
    EXPECT_TRUE(filter->Enabled());
    EXPECT_TRUE(Audio().ReverbEnabled());
    EXPECT_EQ(SpriteOf(kPanel + "ReverbSwitch"), "Art/UI/switchon.svg");
    Click(kPanel + "ReverbSwitch");
    EXPECT_FALSE(Globals::ReverbOn);
    EXPECT_FALSE(filter->Enabled());
    // The click has a delayed part, so the filter is checked right away and again once that pause
    // has passed.
    Wait(0.6f);
    EXPECT_FALSE(filter->Enabled()) << "the click's pause ends with reverb off";
    EXPECT_EQ(Clicks(), before + 2);
    // Opens the settings file afresh instead of asking the app, so only what was really written
    // counts.
    auto store = engine::SettingsStore::Open(SettingsFile());
    ASSERT_TRUE(store);
    for (const char* key : {"ReverbOn", "reverb", "Reverb"}) EXPECT_FALSE(store->HasKey(key));
}

struct VersionCase {
    PlatformHelper::Platform platform;
    const char* line;
};

TEST_F(SettingsTest, TheVersionLineNamesTheVersionOfTheStoreInUse) {
    Start();
    const VersionCase cases[] = {
        {PlatformHelper::Platform::GOOGLE, "Pulvano Version 1.0"},
        {PlatformHelper::Platform::NOTSPECIFIED, "Pulvano Version "},
    };
    for (const VersionCase& c : cases) {
        // The platform is set first because SetComponents builds the line from it; the panel need
        // not be opened for this. With NOTSPECIFIED the line ends after the space, with no number.
        PlatformHelper::Instance->platform = c.platform;
        Panel().SetComponents();
        EXPECT_EQ(TextOf(kPanel + "SettingsPanel_text"), c.line);
    }
}

// An empty link means that the platform must open nothing.
struct LinkCase {
    PlatformHelper::Platform platform;
    std::optional<std::string> link;
};

TEST_F(SettingsTest, RateOpensTheStorePageBuiltFromTheScenesValues) {
    Start();
    OpenSettings();
    using P = PlatformHelper::Platform;
    // The value 42 stands for a number outside the listed platforms, which must be ignored like
    // those without a store link.
    const LinkCase cases[] = {
        {P::GOOGLE, "https://play.google.com/store/apps/details?id=com.example.pulvano"},
        {P::IOS, "https://apps.apple.com/app/id0000000000"},
        {P::AMAZON, "amzn://apps/android?p=com.example.pulvano"},
        {P::WINDOWS_STORE, "https://apps.microsoft.com/detail/0EXAMPLE0000"},
        {P::APPLETV, std::nullopt},
        {P::MAC, std::nullopt},
        {P::NOTSPECIFIED, std::nullopt},
        {static_cast<P>(42), std::nullopt},
    };
    for (const LinkCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.platform));
        PlatformHelper::Instance->platform = c.platform;
        auto before = Clicks();
        // A new capture for each round keeps the links of earlier platforms out of the count.
        engine::LogCapture log;
        Click(kPanel + "RateButton");
        EXPECT_EQ(Clicks(), before + 1);
        int opened = 0;
        for (auto& line : log.Lines()) {
            // For GOOGLE one line matches and the count is 1. For MAC no line may match; if one
            // did, the comparison with "(none)" would fail and print the unwanted link, and the
            // count would be 1 instead of 0.
            if (!line.text.starts_with("open link: ")) continue;
            ++opened;
            EXPECT_EQ(line.text, "open link: " + c.link.value_or("(none)"));
        }
        EXPECT_EQ(opened, c.link ? 1 : 0);
    }
}

TEST_F(SettingsTest, TheSocialButtonOpensTheAppsPage) {
    Start();
    OpenSettings();
    auto before = Clicks();
    engine::LogCapture log;
    Click(kPanel + "FacebookButton");
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_TRUE(log.Contains("open link: https://social.example.com/pulvano", engine::LogLevel::Info));
}

TEST_F(SettingsTest, ShareDoesNothingAtAll) {
    Start();
    OpenSettings();
    auto before = Clicks();
    engine::LogCapture log;
    // Called directly rather than by a click, so the unchanged click count speaks for the method
    // itself. The step after it gives a deferred effect one frame to show.
    Panel().ShareApp();
    Step();
    EXPECT_EQ(Clicks(), before);
    EXPECT_TRUE(log.Lines().empty());
    EXPECT_EQ(StateOf("Settings"), "SlideIn");
}

TEST_F(SettingsTest, ClosingSlidesThePanelOffScreenButLeavesItActive) {
    Start();
    OpenSettings();
    auto before = Clicks();
    Click(kPanel + "CloseButton");
    EXPECT_EQ(Clicks(), before + 1);
    EXPECT_EQ(StateOf("Settings"), "SlideOut");
    // Sliding out moves the panel without deactivating it, so being off screen and being active
    // are checked as two separate things.
    EXPECT_FALSE(OnScreen("Settings/Panel"));
    EXPECT_TRUE(Object(kPanel + "SettingsPanel_text")->ActiveInHierarchy())
        << "the objects found by name stay findable";
    EXPECT_EQ(StateOf("MainMenu"), "SlideIn") << "the menu is still open under it";
}

TEST_F(SettingsTest, AMissingNamedObjectStopsTheLoadWithItsName) {
    for (const char* name : {"settingslagopt_img", "settingslagopt_text", "SettingsPanel_text"}) {
        SCOPED_TRACE(name);
        // The main scene's panel with one of its named objects renamed.
        std::ifstream in(std::string(PULVANO_DEFAULT_ASSET_DIR) + "/Scenes/Menus.json");
        std::stringstream text;
        text << in.rdbuf();
        std::string menus = text.str();
        // The quotes make the search match a whole JSON string and not part of a longer name. Only
        // the first match is edited: "settingslagopt_img" becomes "renamed", while
        // "settingslagopt_text" keeps its name and gains "active": false after it.
        std::string quoted = std::string("\"") + name + "\"";
        auto at = menus.find(quoted);
        ASSERT_NE(at, std::string::npos);
        // Renamed, or there but inactive: either way the panel could not find it.
        if (std::string(name) == "settingslagopt_text")
            menus.replace(at, quoted.size(), quoted + ", \"active\": false");
        else
            menus.replace(at, quoted.size(), "\"renamed\"");
        // The part's objects written in place, beside the kits and a platform helper.
        auto objects = nlohmann::json::parse(menus)["objects"];
        objects.insert(objects.begin(),
                       nlohmann::json::parse(
                           R"({"name": "PlatformHelper", "components": [{"type": "PlatformHelper"}]})"));
        // Each insertion goes to the front, so the final order is Main with the kits, then
        // PlatformHelper, then the menu objects.
        objects.insert(
            objects.begin(),
            nlohmann::json::parse(R"({"name": "Main", "children": [{"include": "Scenes/Kits.json"}]})"));
        auto scene = Scratch() / "Scene.json";
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before the engine reads it.
        std::ofstream(scene) << nlohmann::json{{"objects", objects}}.dump();
        engine::EngineOptions options;
        options.headless = true;
        options.settingsPath = SettingsFile();
        options.scene = scene.string();
        // The engine is built here and not through the fixture's Start, because this start has to
        // fail and its error text is what the test examines.
        app = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend({64, 64}));
        auto started = app->Start();
        ASSERT_FALSE(started);
        EXPECT_NE(
            started.ErrorText().find(std::string("Settings needs an active object named \"") + name + "\""),
            std::string::npos)
            << started.ErrorText();
        // Destroys this engine before the next round; a plain reassignment would construct the new
        // one while the old one still existed.
        app.reset();
    }
}

}  // namespace
