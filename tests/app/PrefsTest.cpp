// The settings the app keeps between runs: what a store left by an earlier run (or none) loads into
// Globals, what a save writes, and the boolean helpers' 1/0 encoding.
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestSupport.h"
#include "core/Globals.h"
#include "core/Prefs.h"
#include "platform/runtime/UserSettings.h"

using apptest::Stored;
using DrumSet = Globals::DrumSet;

namespace {

// A scene with nothing in it: Prefs needs only the engine's settings store.
class PrefsTest : public apptest::AppTest {
protected:
    // Writes the values before the app starts, so the app opens a store that already holds them.
    // An empty list leaves in place what an earlier run in the same test saved; the tests that
    // start the app more than once rely on this.
    void StartWithStore(const std::vector<Stored>& values) {
        Store(values);
        auto scene = Scratch() / "Empty.json";
        // The temporary stream closes at the end of this statement, so the scene file is complete
        // before StartApp reads it.
        std::ofstream(scene)
            << R"({"objects": [{"name": "EventSystem", "components": [{"type": "EventSystem"}]}]})";
        StartApp(scene.string());
    }
};

// One store as an earlier run might have left it, the kit held in memory before loading, and the
// three values expected in Globals afterwards.
struct LoadCase {
    const char* name;
    std::vector<Stored> stored;
    DrumSet before;  // Globals::drumset when LoadPrefs runs (ROCK at start-up)
    DrumSet drumset;
    bool showEarphones;
    bool lagOpt;
};

// Failures name the case.
void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class LoadPrefsTest : public PrefsTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoadPrefsTest, ReadsTheStoreIntoGlobals) {
    const LoadCase& c = GetParam();
    StartWithStore(c.stored);
    // Set after the start and just before the load, because an unrecognised name must leave this
    // value alone. With JAZZ here and "Metal " stored, the trailing space makes the name unknown
    // and JAZZ stays; a load that fell back to ROCK would fail that case.
    Globals::drumset = c.before;
    Globals::ReverbOn = true;  // as some earlier code may have left it; loading never touches it
    Prefs::LoadPrefs();
    EXPECT_EQ(Globals::drumset, c.drumset);
    EXPECT_EQ(Globals::ShowEarphonesMsg, c.showEarphones);
    // True only for a missing key or the integer 1: the cases with 2, 0, -1 and the text "1" all
    // expect false.
    EXPECT_EQ(Globals::LagOpt, c.lagOpt);
    EXPECT_TRUE(Globals::ReverbOn);
}

// clang-format off
const LoadCase kLoadCases[] = {
    {"EmptyStoreIsAFirstRun", {}, DrumSet::ROCK, DrumSet::ROCK, true, true},
    {"Jazz", {Stored::Text("drumset", "JAZZ")}, DrumSet::ROCK, DrumSet::JAZZ, true, true},
    {"Metal", {Stored::Text("drumset", "METAL")}, DrumSet::ROCK, DrumSet::METAL, true, true},
    {"RockOverAnotherKit", {Stored::Text("drumset", "ROCK")}, DrumSet::METAL, DrumSet::ROCK, true, true},
    {"LowerCaseJazzIsNoKit", {Stored::Text("drumset", "jazz")}, DrumSet::ROCK, DrumSet::ROCK, true, true},
    {"UnknownNameKeepsTheKitItHad", {Stored::Text("drumset", "Metal ")}, DrumSet::JAZZ, DrumSet::JAZZ, true,
     true},
    {"KitStoredAsAnIntIsNoName", {Stored::Int("drumset", 2)}, DrumSet::ROCK, DrumSet::ROCK, true, true},
    {"LagOptTwoIsOff", {Stored::Int("LagOpt", 2)}, DrumSet::ROCK, DrumSet::ROCK, true, false},
    {"LagOptZeroIsOff", {Stored::Int("LagOpt", 0)}, DrumSet::ROCK, DrumSet::ROCK, true, false},
    {"LagOptMinusOneIsOff", {Stored::Int("LagOpt", -1)}, DrumSet::ROCK, DrumSet::ROCK, true, false},
    {"LagOptAsTextIsOff", {Stored::Text("LagOpt", "1")}, DrumSet::ROCK, DrumSet::ROCK, true, false},
    {"EarphonesAcknowledged", {Stored::Int("ShowearphonesMSG", 0)}, DrumSet::ROCK, DrumSet::ROCK, false,
     true},
    {"EarphonesStillDue", {Stored::Int("ShowearphonesMSG", 1)}, DrumSet::ROCK, DrumSet::ROCK, true, true},
    // Keys are case-sensitive: a key spelt like the field is not the app's key.
    {"KeySpeltLikeTheFieldIsMissing", {Stored::Int("ShowEarphonesMsg", 0)}, DrumSet::ROCK, DrumSet::ROCK,
     true, true},
    {"AllThree",
     {Stored::Text("drumset", "METAL"), Stored::Int("ShowearphonesMSG", 0), Stored::Int("LagOpt", 1)},
     DrumSet::ROCK, DrumSet::METAL, false, true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Stores, LoadPrefsTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Follows one save through three stages: the running app, the settings file opened on its own, and
// a second run that loads it.
TEST_F(PrefsTest, PickingTheMetalKitStoresItsNameAndBothFlags) {
    StartWithStore({});
    Prefs::LoadPrefs();
    Globals::drumset = DrumSet::METAL;
    Globals::ReverbOn = true;
    Prefs::SavePrefs();
    EXPECT_FALSE(App().Settings()->HasUnsavedChanges()) << "a save commits everything";
    app.reset();

    // What the next run finds in the file.
    auto store = engine::SettingsStore::Open(SettingsFile());
    ASSERT_TRUE(store);
    EXPECT_EQ(store->GetString("drumset"), "METAL");
    // The fallback of -1 is neither 0 nor 1, so a key that was never written fails the check
    // instead of passing for a stored flag.
    EXPECT_EQ(store->GetInt("ShowearphonesMSG", -1), 1);
    EXPECT_EQ(store->GetInt("LagOpt", -1), 1);
    store.reset();

    // Globals are static and outlive the app object. Without this reset, the METAL and the reverb
    // flag set above would still be in memory, and the checks below would say nothing about what
    // was loaded.
    apptest::ResetGlobals();
    StartWithStore({});
    Prefs::LoadPrefs();
    EXPECT_EQ(Globals::drumset, DrumSet::METAL);
    EXPECT_TRUE(Globals::ShowEarphonesMsg);
    EXPECT_TRUE(Globals::LagOpt);
    EXPECT_FALSE(Globals::ReverbOn) << "reverb is never stored: every run starts with it off";
}

TEST_F(PrefsTest, ASaveWritesTheValuesGlobalsHoldNotTheOddOnesStored) {
    StartWithStore({Stored::Int("ShowearphonesMSG", 0), Stored::Int("LagOpt", 2)});
    Prefs::LoadPrefs();
    Prefs::SavePrefs();
    // No kit was in the store, so this name comes from the ROCK that Globals held at start-up: a
    // save writes the kit even when none was stored before.
    EXPECT_EQ(engine::UserSettings::GetString("drumset"), "ROCK");
    EXPECT_EQ(engine::UserSettings::GetInt("ShowearphonesMSG", -1), 0);
    EXPECT_EQ(engine::UserSettings::GetInt("LagOpt", -1), 0) << "the 2 that read as off is written as 0";
}

TEST_F(PrefsTest, EverySavedKitReadsBackAsItself) {
    // The order matters, since each pass finds the kit saved by the one before. In the ROCK pass
    // the store still holds JAZZ, so a save that wrote nothing would load JAZZ and fail.
    for (DrumSet set : {DrumSet::JAZZ, DrumSet::ROCK, DrumSet::METAL}) {
        StartWithStore({});
        Globals::drumset = set;
        Prefs::SavePrefs();
        // Overwrites the kit in memory so that JAZZ and METAL can only come back from the store.
        Globals::drumset = DrumSet::ROCK;
        Prefs::LoadPrefs();
        EXPECT_EQ(Globals::drumset, set) << Globals::StoredName(set);
        app.reset();
    }
}

// One stored value and the answer expected from each of the three ways to call GetBool. Only the
// "Missing" row has differing answers, because a fallback counts only when the key is absent.
struct BoolCase {
    const char* name;
    std::vector<Stored> stored;
    bool plain;      // GetBool(name)
    bool withTrue;   // GetBool(name, true)
    bool withFalse;  // GetBool(name, false)
};

// Failures name the case.
void PrintTo(const BoolCase& c, std::ostream* os) {
    *os << c.name;
}

class GetBoolTest : public PrefsTest, public ::testing::WithParamInterface<BoolCase> {};

TEST_P(GetBoolTest, ReadsOneAsTrueAndFallsBackOnlyWhenMissing) {
    const BoolCase& c = GetParam();
    StartWithStore(c.stored);
    // Without a second argument a missing key reads as false. The text "1" also reads as false,
    // but as a present key of the wrong type, so even a fallback of true does not apply to it.
    EXPECT_EQ(Prefs::GetBool("flag"), c.plain);
    EXPECT_EQ(Prefs::GetBool("flag", true), c.withTrue);
    EXPECT_EQ(Prefs::GetBool("flag", false), c.withFalse);
}

// clang-format off
const BoolCase kBoolCases[] = {
    {"Missing", {}, false, true, false},
    {"One", {Stored::Int("flag", 1)}, true, true, true},
    {"Zero", {Stored::Int("flag", 0)}, false, false, false},
    {"Two", {Stored::Int("flag", 2)}, false, false, false},
    {"Text", {Stored::Text("flag", "1")}, false, false, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Stores, GetBoolTest, ::testing::ValuesIn(kBoolCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PrefsTest, SetBoolStoresOneOrZeroWithoutCommitting) {
    StartWithStore({});
    Prefs::SetBool("flag", true);
    EXPECT_EQ(engine::UserSettings::GetInt("flag", -1), 1);
    EXPECT_TRUE(Prefs::GetBool("flag"));
    // SetBool changes only the value the running app sees; committing is left to a later step,
    // such as SavePrefs, after which the kit test above expects no unsaved changes.
    EXPECT_TRUE(App().Settings()->HasUnsavedChanges());
    Prefs::SetBool("flag", false);
    EXPECT_EQ(engine::UserSettings::GetInt("flag", -1), 0);
    // The fallback is true on purpose: a missing key would give true, so false shows that the
    // stored 0 was found and read.
    EXPECT_FALSE(Prefs::GetBool("flag", true));
}

}  // namespace
