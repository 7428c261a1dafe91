/*
 * Runs a real engine around each test, so that the static UserSettings calls in Put and Stored
 * work on that test's own database. SetUp writes the scene file before Start, since the options
 * name it, and attaches the log capture only once Start has succeeded. TakeLog empties that
 * capture as it reads it, so each call returns just the newer lines.
 */
#include "PrefshelperFixture.h"

#include <cstdlib>
#include <fstream>

#include "platform/backend/sdl/SdlBackends.h"
#include "platform/runtime/UserSettings.h"
#include "tests/support/ScratchFolder.h"

namespace prefstest {

void PrefshelperTest::SetUp() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    scratch = testsupport::FreshScratchFolder("prefshelper",
                                              std::string(info->test_suite_name()) + "." + info->name());
    std::ofstream(scratch / "Empty.json") << R"({"objects": []})";

    engine::EngineOptions options;
    options.headless = true;
    options.fixedFps = 60;
    options.screen = {64, 64};
    options.settingsPath = scratch / "settings.db";
    options.scene = (scratch / "Empty.json").string();
    app = std::make_unique<engine::Engine>(options, engine::CreateHeadlessBackend(options.screen));
    auto started = app->Start();
    ASSERT_TRUE(started) << started.ErrorText();
    log = std::make_unique<engine::LogCapture>();
}

void PrefshelperTest::TearDown() {
    // The capture goes before the engine, so it hears nothing of the shutdown. GoogleTest also
    // calls this after a failed SetUp, when log may still be null; resetting it is then harmless.
    log.reset();
    app.reset();
}

void PrefshelperTest::Put(std::string_view key, std::string_view text) {
    ASSERT_TRUE(engine::UserSettings::SetString(key, text)) << key;
}

std::string PrefshelperTest::Stored(std::string_view key) const {
    // Asked first so that an empty stored text comes back as "" and not as a missing key.
    if (!engine::UserSettings::HasKey(key)) return "(missing)";
    return engine::UserSettings::GetString(key);
}

std::vector<std::string> PrefshelperTest::TakeLog() {
    std::vector<std::string> lines;
    for (const auto& line : log->Lines())
        lines.push_back((line.level == engine::LogLevel::Info ? "info: " : "error: ") + line.text);
    log->Clear();
    return lines;
}

}  // namespace prefstest
