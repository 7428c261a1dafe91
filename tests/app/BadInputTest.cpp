// What the app does with bad input from outside: a sample file missing from the packaged assets, a
// settings file that is not a settings store, and a settings path that cannot be used. It starts and plays.
#include <gtest/gtest.h>

#include <fstream>

#include "AppTestSupport.h"
#include "apptools/popup/Vantix.h"
#include "core/Globals.h"
#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "platform/mixer/SamplePool.h"

using apptest::Stored;

namespace {

namespace fs = std::filesystem;

class BadInputTest : public apptest::AppTest {
protected:
    void TearDown() override {
        AppTest::TearDown();
        if (!previousRoot.empty()) engine::SetAssetRoot(previousRoot);
    }

    // An asset folder like the packaged one without `missing`: its own copy of the tree, made of hard
    // links to the real files where the file system allows (links to another folder would lead out of
    // the asset folder, which the app refuses).
    void UseAssetsWithout(const std::string& missing) {
        const fs::path real = engine::AssetRoot();
        const fs::path copy = Scratch() / "assets";
        for (const auto& entry : fs::recursive_directory_iterator(real)) {
            const fs::path relative = fs::relative(entry.path(), real);
            if (entry.is_directory()) {
                fs::create_directories(copy / relative);
            } else if (relative.generic_string() != missing) {
                std::error_code linked;
                fs::create_hard_link(entry.path(), copy / relative, linked);
                if (linked) fs::copy_file(entry.path(), copy / relative);
            }
        }
        previousRoot = real;
        engine::SetAssetRoot(copy);
    }

    fs::path previousRoot;
};

TEST_F(BadInputTest, AMissingSampleIsLoggedWithItsPathAndTheOtherPadsPlay) {
    UseAssetsWithout("Audio/Jazz/jazz_ride.wav");
    Store({Stored::Text("drumset", "JAZZ"), apptest::RecommendationAcknowledged()});
    engine::LogCapture log;
    StartApp();
    Step();
    EXPECT_TRUE(log.Contains("Audio/Jazz/jazz_ride.wav", engine::LogLevel::Error));
    // The ride's clip is named too, with its place in the scene.
    EXPECT_TRUE(log.Contains("Jazzset.ride_clip: clip \"Audio/Jazz/jazz_ride.wav\" not found",
                             engine::LogLevel::Error));
    EXPECT_EQ(Stats().poolLoads, 38u);
    EXPECT_EQ(StateOf("Main/Jazzset"), "InScreen");

    // The ride shows it is struck, and its id 0 is refused by the pool without a sound.
    const engine::AudioStats before = Stats();
    TouchDown(1, Centre("Main/Jazzset/ride"));
    EXPECT_EQ(SpriteOf("Main/Jazzset/ride"), "Art/Jazz/ride_hit.svg");
    EXPECT_EQ(Stats().lastPoolPlay.sampleId, 0);
    EXPECT_EQ(Stats().poolPlaysRefused, before.poolPlaysRefused + 1);
    TouchUp(1, Centre("Main/Jazzset/ride"));
    Step();

    // Every other pad plays as always, through both paths.
    TouchDown(2, Centre("Main/Jazzset/snare"));
    EXPECT_EQ(Stats().poolPlaysAccepted, before.poolPlaysAccepted + 1);
    EXPECT_EQ(Audio().Pool()->Sample(Stats().lastPoolPlay.sampleId)->Name(), "Audio/Jazz/jazz_snare.wav");
    TouchUp(2, Centre("Main/Jazzset/snare"));
    Step();
    MouseMove(Centre("Main/Jazzset/crash1"));
    MouseDown(Centre("Main/Jazzset/crash1"));
    EXPECT_EQ(Stats().oneShotsStarted, before.oneShotsStarted + 1);
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_FALSE(App().QuitRequested());
}

TEST_F(BadInputTest, ACorruptSettingsStoreIsMovedAsideAndTheAppStartsAsOnAFirstRun) {
    {
        std::ofstream bad(SettingsFile(), std::ios::binary);
        for (int i = 0; i < 200; ++i) bad << "drumset=METAL LagOpt=0 \x01\x02\x03 not a settings store\n";
    }
    engine::LogCapture log;
    StartApp();
    Step();
    EXPECT_TRUE(log.Contains("is not a readable store", engine::LogLevel::Error));
    bool movedAside = false;
    for (const auto& entry : fs::directory_iterator(Scratch()))
        if (entry.path().filename().string().starts_with("settings.db.corrupt-")) movedAside = true;
    EXPECT_TRUE(movedAside) << "the damaged file is kept beside the new store";

    EXPECT_EQ(Globals::drumset, Globals::DrumSet::ROCK);
    EXPECT_TRUE(Globals::ShowEarphonesMsg);
    EXPECT_TRUE(Globals::LagOpt);
    EXPECT_EQ(StateOf("Main/Rockset"), "InScreen");
    EXPECT_TRUE(Vantix::IsActive()) << "a first run recommends speakers or earphones";
    // Its "OK", then the kit plays.
    Key(engine::Key::Enter);
    for (int i = 0; i < 15; ++i) Step();
    EXPECT_FALSE(Vantix::IsActive());
    TouchDown(1, Centre("Main/Rockset/snare1"));
    EXPECT_EQ(Stats().poolPlaysAccepted, 1u);
}

// A settings path that cannot hold a store: the app starts on the first-run settings with one error that
// names the file, plays, and leaves what is at the path alone.
TEST_F(BadInputTest, AnUnusableSettingsFileIsLoggedOnceAndTheAppPlaysOnDefaults) {
    fs::create_directories(SettingsFile() / "inside");
    engine::LogCapture log;
    StartApp();
    Step();
    std::size_t errors = 0;
    for (const auto& line : log.Lines())
        if (line.level == engine::LogLevel::Error &&
            line.text.find(SettingsFile().string()) != std::string::npos)
            ++errors;
    EXPECT_EQ(errors, 1u);
    EXPECT_EQ(Globals::drumset, Globals::DrumSet::ROCK);
    EXPECT_EQ(StateOf("Main/Rockset"), "InScreen");
    // The first-run recommendation's "OK" first: the kit is under its dimmer until then.
    EXPECT_TRUE(Vantix::IsActive());
    Key(engine::Key::Enter);
    for (int i = 0; i < 15; ++i) Step();
    TouchDown(1, Centre("Main/Rockset/snare1"));
    EXPECT_EQ(Stats().poolPlaysAccepted, 1u);
    TouchUp(1, Centre("Main/Rockset/snare1"));
    Step();
    app.reset();
    EXPECT_TRUE(fs::is_directory(SettingsFile() / "inside"));
}

}  // namespace
