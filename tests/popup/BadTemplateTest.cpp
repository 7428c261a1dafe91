// Dialog templates that cannot be used: the log names the template's resource path and the reason, no
// dialog is left behind, and the app goes on.
#include <gtest/gtest.h>

#include <fstream>

#include "platform/base/Log.h"
#include "platform/base/Paths.h"
#include "tests/popup/PopupTestSupport.h"

namespace {

// The fixture keeps both asset roots: the scratch one each test fills, and the earlier one that
// has to be put back afterwards.
class BadTemplateTest : public popuptest::PopupTest {
protected:
    // The new root holds nothing but this scene, so a template exists there just when a case
    // writes one.
    void SetUp() override {
        PopupTest::SetUp();
        previousRoot = engine::AssetRoot();
        assets = Scratch() / "assets";
        Write("Scenes/Service.json",
              R"({"objects": [{"name": "EventSystem", "components": [{"type": "EventSystem"}]},
                             {"name": "Vantix", "components": [{"type": "Vantix"}]}]})");
        engine::SetAssetRoot(assets);
    }
    // The root goes back after the base teardown, so whatever that still does sees the root the
    // test ran with.
    void TearDown() override {
        PopupTest::TearDown();
        engine::SetAssetRoot(previousRoot);
    }
    // The stream is a temporary that closes at the end of its statement, so the text is on disk
    // before the app starts. Opening it also empties the file an earlier case wrote.
    void Write(const std::string& relative, const std::string& text) {
        std::filesystem::create_directories((assets / relative).parent_path());
        std::ofstream(assets / relative) << text;
    }

    std::filesystem::path assets, previousRoot;
};

TEST_F(BadTemplateTest, ATemplateThatCannotBeLoadedIsLoggedWithItsResourcePath) {
    struct Case {
        engine::Size screen;
        const char* file;  // under Templates/KestrowKit/Vantix/, or null for none
        const char* text;
        const char* logged;
    };
    // The landscape case writes no file at all. The portrait cases get further one by one: an
    // object that is a number, an unknown component type, and a VantixStd whose fields were never
    // set.
    const Case cases[] = {
        {{1280, 720}, nullptr, "", "\"KestrowKit/Vantix/VantixStdL\" cannot be loaded"},
        {{720, 1280},
         "VantixStdP.json",
         "{\"object\": 5}",
         "\"KestrowKit/Vantix/VantixStdP\" cannot be loaded"},
        {{720, 1280},
         "VantixStdP.json",
         R"({"object": {"name": "VantixStdP", "components": [{"type": "Nope"}]}})",
         "unknown component type \"Nope\""},
        {{720, 1280},
         "VantixStdP.json",
         R"({"object": {"name": "VantixStdP", "components": [{"type": "VantixStd"}]}})",
         "\"KestrowKit/Vantix/VantixStdP\" lacks textTitle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logged);
        if (c.file) Write(std::string("Templates/KestrowKit/Vantix/") + c.file, c.text);
        StartApp("Scenes/Service.json", c.screen);
        Step();
        engine::LogCapture log;
        Vantix::Show("Broken", "m", "OK", [] { FAIL() << "no button to press"; });
        // Checked before the next frame, so the error has to come from Show itself.
        EXPECT_TRUE(log.Contains(c.logged, engine::LogLevel::Error)) << "logged instead";
        Step();
        EXPECT_FALSE(Vantix::IsActive()) << "nothing half-built stays";
        app.reset();
    }
}

}  // namespace
